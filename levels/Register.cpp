#include "gameplay/GameRegistry.h"
#include "levels/CityTraffic.h"
#include "levels/CityWalkers.h"
#include "levels/LevelManager.h"
#include "levels/SiteWorker.h"

namespace sc {

void registerLevelBehaviours(BehaviourRegistry& r) {
  r.add<LevelManager>();
  r.add<CityTraffic>();
  r.add<CityWalkers>();
  r.add<SiteWorker>();
}

// LevelManager keeps nothing class-wide; the counters it clears belong to the objectives.
void resetLevelStatics() {}

}  // namespace sc
