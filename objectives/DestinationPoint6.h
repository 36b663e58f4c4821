#pragma once
// Arrival goal of a delivery drive: shows the truck's load when it starts.
#include "platform/Behaviour.h"

namespace sc {

class DestinationPoint6 : public Behaviour {
  SC_BEHAVIOUR(DestinationPoint6)

 public:
  static void describe(Describe<DestinationPoint6>& d);

  Ref<GameObject> Truck_Luggage;

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void LvlComplete();
};

}  // namespace sc
