#include "gameplay/GameRegistry.h"

namespace sc {

void registerGameplayBehaviours(BehaviourRegistry& r) { (void)r; }

void resetGameplayStatics() {}

}  // namespace sc
