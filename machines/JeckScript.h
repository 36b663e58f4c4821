#pragma once
// Moves the forklift's jack up and down from its HUD buttons: the sound of this object, then the
// animator state of the part at child path 0/1 of the forklift.
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"

namespace sc {

class JeckScript : public Behaviour {
  SC_BEHAVIOUR(JeckScript)

 public:
  static void describe(Describe<JeckScript>& d);

  Ref<GameObject> forkLift;

  void start() override;
  void UpJeck();
  void DownJeck();

 private:
  Ref<Animator> animm;
  Ref<AudioSource> audio;
};

}  // namespace sc
