/*
 * Shows the current controller's speed and gear in two text widgets, rewriting them while it is
 * active only when they would change, and shows 0 km/h and N without an active one.
 */
#include "vehicle/DriveReadout.h"

#include <cmath>

#include "vehicle/DrivingController.h"

namespace sc {

void DriveReadout::describe(Describe<DriveReadout>& d) {
  d.field("speedText", &DriveReadout::speedText);
  d.field("gearText", &DriveReadout::gearText);
  d.field("gearPrefix", &DriveReadout::gearPrefix);
}

void DriveReadout::lateUpdate() {
  DrivingController* c = DrivingController::current().tryGet();
  if (!c || !c->isActiveAndEnabled()) {
    speedText->text = "0 km/h";
    gearText->text = gearPrefix + "N";
    return;
  }
  const float kmh = c->speedKmh();
  // Written only when they read differently: most frames round to what is shown.
  const long shown = std::isfinite(kmh) ? static_cast<long>(std::lround(kmh)) : 0L;
  // The widget's own text is compared too, so the speed returns after the fallback above has
  // overwritten it.
  if (shown != shownKmh_ || speedText->text != shownSpeed_) {
    shownKmh_ = shown;
    shownSpeed_ = std::to_string(shown) + " km/h";
    speedText->text = shownSpeed_;
  }
  const std::string gear = c->gearLabel();
  std::string& text = gearText->text;
  // Length, prefix and suffix together prove equality without building the joined string.
  if (text.size() != gearPrefix.size() + gear.size() || !text.starts_with(gearPrefix) || !text.ends_with(gear))
    text = gearPrefix + gear;
}

}  // namespace sc
