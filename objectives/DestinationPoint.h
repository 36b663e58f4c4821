#pragma once
// Arrival goal that also shows the crane's load when it starts and hides the guide arrow on arrival.
#include "platform/Behaviour.h"

namespace sc {

class DestinationPoint : public Behaviour {
  SC_BEHAVIOUR(DestinationPoint)

 public:
  static void describe(Describe<DestinationPoint>& d);

  Ref<GameObject> craneLuggage;
  Ref<GameObject> offArrow;

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void LvlComplete();
};

}  // namespace sc
