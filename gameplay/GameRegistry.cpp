/*
 * Fans out to one registration function and one static reset per subsystem, so a new subsystem
 * needs its calls added in these lists.
 */
#include "gameplay/GameRegistry.h"

namespace sc {

void registerGameBehaviours(BehaviourRegistry& r) {
  registerVehicleBehaviours(r);
  registerGameplayBehaviours(r);
  registerLevelBehaviours(r);
  registerObjectiveBehaviours(r);
  registerMachineBehaviours(r);
  registerFrontendBehaviours(r);
}

void resetGameStatics() {
  resetGameplayStatics();
  resetLevelStatics();
  resetObjectiveStatics();
  resetMachineStatics();
  resetFrontendStatics();
  resetVehicleStatics();
}

}  // namespace sc
