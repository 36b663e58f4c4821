#pragma once
// First stage of the first level: when the truck reaches the site, the player is handed over from
// the truck to the excavator, with the operator HUD.
#include "platform/Behaviour.h"

namespace sc {

class DL1 : public Behaviour {
  SC_BEHAVIOUR(DL1)

 public:
  static void describe(Describe<DL1>& d);

  Ref<GameObject> dummyTruck;
  Ref<GameObject> excavator;
  Ref<Transform> excavatorPosition;
  Ref<GameObject> realTruck;
  Ref<GameObject> Cameramain;
  Ref<GameObject> destinationPointFinal;
  Ref<GameObject> driveCanvas;
  Ref<GameObject> operatorCanvas;
  Ref<GameObject> operatorPad;

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sc
