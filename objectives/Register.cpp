#include "gameplay/GameRegistry.h"

namespace sc {

void registerObjectiveBehaviours(BehaviourRegistry& r) { (void)r; }

void resetObjectiveStatics() {}

}  // namespace sc
