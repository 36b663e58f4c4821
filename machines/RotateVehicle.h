#pragma once
// Spins its object about its own up axis by a fixed step per frame (the showroom turntable). The
// step ignores the clock, so it keeps turning while the game is paused.
#include "platform/Behaviour.h"

namespace sc {

class RotateVehicle : public Behaviour {
  SC_BEHAVIOUR(RotateVehicle)

 public:
  static void describe(Describe<RotateVehicle>& d) { (void)d; }

  static constexpr float kDegreesPerFrame = 2.0f;

  void update() override;
};

}  // namespace sc
