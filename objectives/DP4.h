#pragma once
// Drop place that shows the placed load 1 s after it arrives; three finish the level.
#include "objectives/DropPlace.h"

namespace sc {

class DP4 : public DropPlace<DP4> {
  SC_BEHAVIOUR(DP4)

 public:
  static void describe(Describe<DP4>& d);

  static constexpr float kWait = 1.0f;
  static constexpr int kTarget = 3;
};

}  // namespace sc
