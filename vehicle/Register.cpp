#include "engine/BehaviourRegistry.h"

namespace sc {

void registerVehicleBehaviours(BehaviourRegistry& r) { (void)r; }

}  // namespace sc
