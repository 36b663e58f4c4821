#include "gameplay/GameRegistry.h"

namespace sc {

void registerFrontendBehaviours(BehaviourRegistry& r) { (void)r; }

void resetFrontendStatics() {}

}  // namespace sc
