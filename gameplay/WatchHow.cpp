/*
 * Settles on one demo number from the button's own settings or else the game in play, hides the
 * button at start if that demo cannot be offered, and works the number out afresh on a press.
 */
#include "gameplay/WatchHow.h"

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Prefs.h"

namespace sc {

void WatchHow::describe(Describe<WatchHow>& d) {
  d.field("level", &WatchHow::level);
  d.field("bonus", &WatchHow::bonus);
  d.handler("Watch", &WatchHow::Watch);
}

// The demo's number: a level's, or a bonus job's (BonusJobs::demoId).
int WatchHow::levelShown() const {
  if (bonus > 0) return BonusJobs::demoId(bonus);
  if (level > 0) return level;
  if (const int b = BonusJobs::played(engine()); b > 0) return BonusJobs::demoId(b);
  return prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
}

void WatchHow::start() {
  Demos* demos = engine().services().demos;
  const int open = prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
  // With level and bonus both 0 nothing counts as locked. With `open` at 4, level 4 is offered and
  // level 5 is not.
  const bool locked = bonus > 0 ? !BonusJobs::isOpen(bonus, open) : level > 0 && level > open;
  if (!demos || locked || !demos->has(levelShown())) gameObject().setActive(false);
}

void WatchHow::Watch() {
  if (Demos* demos = engine().services().demos) demos->watch(levelShown());
}

}  // namespace sc
