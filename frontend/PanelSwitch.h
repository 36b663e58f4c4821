#pragma once
// A button's way back between menu panels: hides some objects, then shows others. The menu
// controllers only ever open panels forward; this closes the level selection again.
#include "platform/Behaviour.h"

namespace sc {

class PanelSwitch : public Behaviour {
  SC_BEHAVIOUR(PanelSwitch)

 public:
  static void describe(Describe<PanelSwitch>& d);

  List<Ref<GameObject>> hide;
  List<Ref<GameObject>> show;

  void Switch();
};

}  // namespace sc
