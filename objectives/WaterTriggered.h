#pragma once
// Water: the truck or the forklift driving in loses the level 2 s later.
#include "platform/Behaviour.h"

namespace sc {

class WaterTriggered : public Behaviour {
  SC_BEHAVIOUR(WaterTriggered)

 public:
  static void describe(Describe<WaterTriggered>& d);

  void onTriggerEnter(Collider& other) override;
  void GameOver();
};

}  // namespace sc
