#pragma once
// A gate: opens when a vehicle arrives and closes 7 s after it has left, by playing one of two
// clips on the gate's own animation.
#include "platform/Animation.h"
#include "platform/Behaviour.h"

namespace sc {

class Barreier : public Behaviour {
  SC_BEHAVIOUR(Barreier)

 public:
  static void describe(Describe<Barreier>& d);

  // Entry 0: played when a vehicle arrives; entry 1: played after it has left.
  List<Ref<AnimationClip>> barrierAnimation;

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void Delay();

 private:
  void playClip(int entry);
};

}  // namespace sc
