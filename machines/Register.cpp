#include "gameplay/GameRegistry.h"

namespace sc {

void registerMachineBehaviours(BehaviourRegistry& r) { (void)r; }

void resetMachineStatics() {}

}  // namespace sc
