#include "gameplay/GameRegistry.h"
#include "levels/LevelManager.h"

namespace sc {

void registerLevelBehaviours(BehaviourRegistry& r) { r.add<LevelManager>(); }

// LevelManager keeps nothing class-wide; the counters it clears belong to the objectives.
void resetLevelStatics() {}

}  // namespace sc
