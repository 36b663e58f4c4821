#pragma once
// Arrival goal: the truck reaching this volume completes the level after a short pause.
#include "platform/Behaviour.h"

namespace sc {

class DestinationCube : public Behaviour {
  SC_BEHAVIOUR(DestinationCube)

 public:
  static void describe(Describe<DestinationCube>& d);

  void onTriggerEnter(Collider& other) override;
  void LvlComplete();
};

}  // namespace sc
