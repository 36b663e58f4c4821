#pragma once
// Second stage of the first level: the excavator reaching this point completes the level.
#include "platform/Behaviour.h"

namespace sc {

class DL1Final : public Behaviour {
  SC_BEHAVIOUR(DL1Final)

 public:
  static void describe(Describe<DL1Final>& d);

  void onTriggerEnter(Collider& other) override;
  void LvlComplete();
};

}  // namespace sc
