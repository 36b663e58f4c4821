#pragma once
// The driving package's behaviours and component types, for the game's registry.
#include "platform/BehaviourRegistry.h"

namespace sc {

void registerVehicleBehaviours(BehaviourRegistry& r);
// Resets the class-wide state of the package's behaviours, as at the start of the process.
void resetVehicleStatics();

}  // namespace sc
