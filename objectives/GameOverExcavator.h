#pragma once
// A zone the excavator must not enter: doing so loses the level 4 s later, even if it drives out.
#include "platform/Behaviour.h"

namespace sc {

class GameOverExcavator : public Behaviour {
  SC_BEHAVIOUR(GameOverExcavator)

 public:
  static void describe(Describe<GameOverExcavator>& d);

  void onTriggerEnter(Collider& other) override;
  void GameOverFunc();
};

}  // namespace sc
