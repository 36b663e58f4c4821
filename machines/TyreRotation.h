#pragma once
// Copies a wheel's world rotation onto this object every frame.
#include "platform/Behaviour.h"

namespace sc {

class TyreRotation : public Behaviour {
  SC_BEHAVIOUR(TyreRotation)

 public:
  static void describe(Describe<TyreRotation>& d);

  Ref<GameObject> Tyre;

  void lateUpdate() override;
};

}  // namespace sc
