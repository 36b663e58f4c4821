#pragma once
// The marked area of the paving level: tells the trail layer whether the roller is on it.
#include "platform/Behaviour.h"

namespace sc {

class TriggerCheck : public Behaviour {
  SC_BEHAVIOUR(TriggerCheck)

 public:
  static void describe(Describe<TriggerCheck>& d);

  bool PerformFunction = false;

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace sc
