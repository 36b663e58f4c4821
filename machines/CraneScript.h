#pragma once
// Raises and lowers the crane from its HUD buttons by playing the animator states of the boom,
// the part at child path 0/1 of the crane. No sound.
#include "platform/Animation.h"
#include "platform/Behaviour.h"

namespace sc {

class CraneScript : public Behaviour {
  SC_BEHAVIOUR(CraneScript)

 public:
  static void describe(Describe<CraneScript>& d);

  Ref<GameObject> crane;

  void start() override;
  void upCrane();
  void downCrane();

 private:
  Ref<Animator> animm;
};

}  // namespace sc
