#pragma once
// Drop place of the hut parts: the placed part is already there in its ghost look and takes on
// `skin`; four finish the level.
#include "objectives/DropPlace.h"
#include "platform/Render.h"

namespace sc {

class DP8 : public DropPlace<DP8> {
  SC_BEHAVIOUR(DP8)

 public:
  static void describe(Describe<DP8>& d);

  static constexpr float kWait = 1.0f;
  static constexpr int kTarget = 4;

  Ref<Material> skin;

  void place();
};

}  // namespace sc
