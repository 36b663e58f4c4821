#pragma once
// A land mine placed in a scene; it keeps its references but does nothing yet.
#include "platform/Behaviour.h"

namespace sc {

class LandMineScript : public Behaviour {
  SC_BEHAVIOUR(LandMineScript)

 public:
  static void describe(Describe<LandMineScript>& d);

  Ref<GameObject> blast;
  List<Ref<GameObject>> temp;

  void update() override {}
};

}  // namespace sc
