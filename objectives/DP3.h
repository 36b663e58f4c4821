#pragma once
// Drop place of the shelter parts: the placed part is already there in its ghost look and takes
// on `skin`; six finish the level.
#include "objectives/DropPlace.h"
#include "platform/Render.h"

namespace sc {

class DP3 : public DropPlace<DP3> {
  SC_BEHAVIOUR(DP3)

 public:
  static void describe(Describe<DP3>& d);

  static constexpr float kWait = 1.0f;
  static constexpr int kTarget = 6;

  Ref<Material> skin;

  void place();
};

}  // namespace sc
