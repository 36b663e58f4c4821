#pragma once
// A "Watch how" button: shows the demo of a level, played by the level's bot. On a result card
// it shows the level being played; in the level list, its own level, and only once that level is
// open. Where there is no demo to show, the button takes itself away.
#include "platform/Behaviour.h"

namespace sc {

class WatchHow : public Behaviour {
  SC_BEHAVIOUR(WatchHow)

 public:
  static void describe(Describe<WatchHow>& d);

  int level = 0;  // 0: the level being played ("Level")

  void start() override;
  void Watch();

 private:
  int levelShown() const;
};

}  // namespace sc
