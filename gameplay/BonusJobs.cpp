/*
 * Turns the stored bonus job number into a checked one and builds each job's keys and label from
 * it.
 */
#include "gameplay/BonusJobs.h"

#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"

namespace sc::BonusJobs {

int stored(Prefs& prefs) {
  const int n = prefs.getInt(PrefKeys::BonusJob, 0);
  // With kCount at 6, a stored 7 or -1 reads as 0, like a missing key.
  return n >= 1 && n <= kCount ? n : 0;
}

int played(Engine& engine) {
  if (!engine.hasActiveScene() || engine.scene().name() != kScene) return 0;
  return stored(engine.prefs());
}

std::string bestTimeKey(int n) { return PrefKeys::BonusBestTimeLeftPrefix + std::to_string(n); }
std::string starsKey(int n) { return PrefKeys::BonusStarsPrefix + std::to_string(n); }
std::string title(int n) { return "BONUS " + std::to_string(n); }

}  // namespace sc::BonusJobs
