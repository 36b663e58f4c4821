#include "gameplay/GameRegistry.h"

namespace sc {

void registerLevelBehaviours(BehaviourRegistry& r) { (void)r; }

void resetLevelStatics() {}

}  // namespace sc
