#pragma once
// Keeps `target` shown exactly while `source` is active in the scene (with `invert`, while it is
// not): a goal that is only a goal while the fork carries something, say.
#include "platform/Behaviour.h"

namespace sc {

class ShowWhile : public Behaviour {
  SC_BEHAVIOUR(ShowWhile)

 public:
  static void describe(Describe<ShowWhile>& d);

  Ref<GameObject> source, target;
  bool invert = false;

  void start() override { update(); }
  void update() override;
};

}  // namespace sc
