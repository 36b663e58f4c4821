#pragma once
// A container waiting to be picked up: the forklift's jack reaching it puts it on the fork at once.
#include "platform/Animation.h"
#include "platform/Behaviour.h"

namespace sc {

class ContainerScript : public Behaviour {
  SC_BEHAVIOUR(ContainerScript)

 public:
  static void describe(Describe<ContainerScript>& d);

  Ref<GameObject> jeckContainer;
  Ref<GameObject> forkLift;
  Ref<GameObject> stop;

  void start() override;
  void onTriggerEnter(Collider& other) override;

 private:
  Ref<Animator> animm;  // the jack's animator inside the forklift
};

}  // namespace sc
