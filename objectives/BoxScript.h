#pragma once
// A box waiting on the ground: 1 s after the forklift's jack reaches it, the jack lifts and the box
// is on the fork.
#include "platform/Behaviour.h"

namespace sc {

class BoxScript : public Behaviour {
  SC_BEHAVIOUR(BoxScript)

 public:
  static void describe(Describe<BoxScript>& d);

  Ref<GameObject> jeckBox;
  Ref<GameObject> forklift;

  void onTriggerEnter(Collider& other) override;
  void Func();
};

}  // namespace sc
