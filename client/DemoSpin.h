#pragma once
// Turns its object about its own up axis at a steady rate of game time (the demo's crane
// turntable and the pivot that drives the demo roller round).
#include "platform/Behaviour.h"

namespace sc::client {

class DemoSpin : public Behaviour {
  SC_BEHAVIOUR(DemoSpin)

 public:
  static void describe(Describe<DemoSpin>& d);
  float degreesPerSecond = 20;
  void update() override;
};

}  // namespace sc::client
