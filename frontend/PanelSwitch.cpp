#include "frontend/PanelSwitch.h"

namespace sc {

void PanelSwitch::describe(Describe<PanelSwitch>& d) {
  d.field("hide", &PanelSwitch::hide);
  d.field("show", &PanelSwitch::show);
  d.field("atStart", &PanelSwitch::atStart);
  d.handler("Switch", &PanelSwitch::Switch);
}

void PanelSwitch::start() {
  if (atStart) Switch();
}

void PanelSwitch::Switch() {
  // Hidden first, so an object in both lists ends up shown.
  for (auto& o : hide) o->setActive(false);
  for (auto& o : show) o->setActive(true);
}

}  // namespace sc
