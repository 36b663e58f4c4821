#pragma once
// Crane pickup of a level whose drop places appear in a fixed order, one per pickup, whichever
// pickup the player takes first.
#include "platform/Behaviour.h"

namespace sc {

class CraneTriggered4 : public Behaviour {
  SC_BEHAVIOUR(CraneTriggered4)

 public:
  static void describe(Describe<CraneTriggered4>& d);

  Ref<GameObject> craneLuggage;
  List<Ref<GameObject>> destinationPoint;

  // Index of the next drop place to show, shared by every pickup; the level setup clears it.
  static int count;
  static void resetStatics() { count = 0; }

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sc
