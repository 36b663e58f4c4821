/*
 * Keeps or hides a demo button once at start, and on a press hands the shown level to the demo
 * service, looked up afresh each time.
 */
#include "gameplay/WatchHow.h"

#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Prefs.h"

namespace sc {

void WatchHow::describe(Describe<WatchHow>& d) {
  d.field("level", &WatchHow::level);
  d.handler("Watch", &WatchHow::Watch);
}

int WatchHow::levelShown() const { return level > 0 ? level : prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel); }

void WatchHow::start() {
  Demos* demos = engine().services().demos;
  const int open = prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
  // Level 0 skips the lock test; with 3 stored, level 3 stays and 4 is hidden.
  const bool locked = level > 0 && level > open;
  if (!demos || locked || !demos->has(levelShown())) gameObject().setActive(false);
}

void WatchHow::Watch() {
  if (Demos* demos = engine().services().demos) demos->watch(levelShown());
}

}  // namespace sc
