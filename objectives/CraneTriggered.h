#pragma once
// Crane pickup: the jack reaching it hangs the load on the crane and shows the load's drop place.
#include "platform/Behaviour.h"

namespace sc {

class CraneTriggered : public Behaviour {
  SC_BEHAVIOUR(CraneTriggered)

 public:
  static void describe(Describe<CraneTriggered>& d);

  Ref<GameObject> craneLuggage;
  Ref<GameObject> destinationPoint;

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sc
