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
  speedText->text = std::to_string(std::isfinite(kmh) ? static_cast<long>(std::lround(kmh)) : 0L) + " km/h";
  gearText->text = gearPrefix + c->gearLabel();
}

}  // namespace sc
