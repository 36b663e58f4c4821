#pragma once
// Drop place of the roof sheets: shows each sheet 2 s after it arrives; three finish the level.
#include "objectives/DropPlace.h"

namespace sc {

class DP2 : public DropPlace<DP2> {
  SC_BEHAVIOUR(DP2)

 public:
  static void describe(Describe<DP2>& d);

  static constexpr float kWait = 2.0f;
  static constexpr int kTarget = 3;
};

}  // namespace sc
