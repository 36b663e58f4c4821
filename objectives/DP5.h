#pragma once
// Drop place that shows the placed load 1 s after it arrives; two finish the level.
#include "objectives/DropPlace.h"

namespace sc {

class DP5 : public DropPlace<DP5> {
  SC_BEHAVIOUR(DP5)

 public:
  static void describe(Describe<DP5>& d);

  static constexpr float kWait = 1.0f;
  static constexpr int kTarget = 2;
};

}  // namespace sc
