/*
 * Adds the driving behaviours and control types to the game's registry, and passes the static
 * reset on to DrivingController.
 */
#include "vehicle/Register.h"

#include "vehicle/DriveControlTypes.h"
#include "vehicle/DriveReadout.h"
#include "vehicle/DrivingController.h"
#include "vehicle/FollowCamera.h"

namespace sc {

void registerVehicleBehaviours(BehaviourRegistry& r) {
  r.add<DrivingController>();
  r.add<FollowCamera>();
  r.add<DriveReadout>();
  registerDriveControlTypes();
}

void resetVehicleStatics() { DrivingController::resetStatics(); }

}  // namespace sc
