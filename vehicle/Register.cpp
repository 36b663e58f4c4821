#include "engine/BehaviourRegistry.h"
#include "vehicle/DrivingController.h"
#include "vehicle/FollowCamera.h"

namespace sc {

void registerVehicleBehaviours(BehaviourRegistry& r) {
  r.add<DrivingController>();
  r.add<FollowCamera>();
}

void resetVehicleStatics() { DrivingController::resetStatics(); }

}  // namespace sc
