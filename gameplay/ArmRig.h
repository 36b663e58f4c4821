#pragma once
// The arm of a machine other than the crane truck the game manager is authored with: its four
// parts the pad moves, its four jacks and its operator camera. When the level's vehicle carries a
// rig, the game manager works that machine instead (a bonus job's digger), with the same pad,
// keys, limits and stand and sit buttons.
#include "platform/Behaviour.h"

namespace sc {

class ArmRig : public Behaviour {
  SC_BEHAVIOUR(ArmRig)

 public:
  static void describe(Describe<ArmRig>& d);

  Ref<GameObject> cockPit, mainPipe, innerPipe, pipeHead;
  List<Ref<GameObject>> jeck;  // the four jacks, each with its stand animator
  Ref<GameObject> camera;      // the operator camera
};

}  // namespace sc
