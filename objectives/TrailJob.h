#pragma once
// The trail-laying job: gates across the marked strip, each passed by the roller while it lays its
// trail. The last gate passed completes the level `delay` seconds later. Stopping or reversing
// leaves the trail where it is (the trail layer's own rule); the gates already passed stay passed.
#include "platform/Behaviour.h"

namespace sc {

class PlougherSection;
class TrailJob;

class TrailGate : public Behaviour {
  SC_BEHAVIOUR(TrailGate)

 public:
  static void describe(Describe<TrailGate>& d);

  Ref<TrailJob> job;
  Ref<GameObject> todo;  // the gate's look until it is passed (and where the goal arrow points)
  Ref<GameObject> done;  // its look once passed

  void onTriggerEnter(Collider& other) override;
  bool passed() const { return passed_; }

 private:
  bool passed_ = false;
};

class TrailJob : public Behaviour {
  SC_BEHAVIOUR(TrailJob)

 public:
  static void describe(Describe<TrailJob>& d);

  Ref<PlougherSection> plough;
  int gates = 6;  // gates to pass
  float delay = 2;

  // A gate the roller has just reached: it counts when a trail is being laid.
  bool reach(TrailGate& gate);
  int passedCount() const { return passed_; }
  void LevelComp();

 private:
  int passed_ = 0;
};

}  // namespace sc
