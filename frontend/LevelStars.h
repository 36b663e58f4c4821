#pragma once
// The stars a level was completed with, on its button in the level selection: the first k of
// `stars` are shown, k being the best the player earned on that level (none before a completion).
// With `bonus` set, those of that bonus job.
// A level that is not open yet shows no stars at all: its own object goes, so the row's slots do
// not sit under the lock.
#include "platform/Behaviour.h"

namespace sc {

class LevelStars : public Behaviour {
  SC_BEHAVIOUR(LevelStars)

 public:
  static void describe(Describe<LevelStars>& d);

  int level = 1;
  int bonus = 0;
  List<Ref<GameObject>> stars;

  void start() override;
};

}  // namespace sc
