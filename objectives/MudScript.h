#pragma once
// A heap of mud: the front of the arm reaching it takes the heap into the bucket 1 s later.
#include "platform/Behaviour.h"

namespace sc {

class MudScript : public Behaviour {
  SC_BEHAVIOUR(MudScript)

 public:
  static void describe(Describe<MudScript>& d);

  Ref<GameObject> craneMud;

  void onTriggerEnter(Collider& other) override;
  void Func();
};

}  // namespace sc
