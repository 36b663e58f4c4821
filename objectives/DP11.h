#pragma once
// Drop place of the heavy pillars: shows each pillar 1 s after it arrives; four finish the level.
#include "objectives/DropPlace.h"

namespace sc {

class DP11 : public DropPlace<DP11> {
  SC_BEHAVIOUR(DP11)

 public:
  static void describe(Describe<DP11>& d);

  static constexpr float kWait = 1.0f;
  static constexpr int kTarget = 4;
};

}  // namespace sc
