#pragma once
// A "Watch how" button: shows the demo of a level, played by the level's bot. On a result card
// it shows the level (or bonus job) being played; in the level list, its own level or bonus job,
// and only once that one is open. Where there is no demo to show, the button takes itself away.
#include "platform/Behaviour.h"

namespace sc {

class WatchHow : public Behaviour {
  SC_BEHAVIOUR(WatchHow)

 public:
  static void describe(Describe<WatchHow>& d);

  int level = 0;  // 0: the level or bonus job being played
  int bonus = 0;  // a bonus job's tile in the level list: its job, shown once it is open

  void start() override;
  void Watch();

 private:
  int levelShown() const;
};

}  // namespace sc
