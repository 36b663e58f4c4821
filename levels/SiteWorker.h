#pragma once
// A worker by a crane bay: turns to face the machine when it is near, and now and then raises an
// arm (`wave`, optional) and waves it over the head. Scenery on game time: no collider, nothing
// but its own transforms move.
#include "platform/Behaviour.h"

namespace sc {

class SiteWorker : public Behaviour {
  SC_BEHAVIOUR(SiteWorker)

 public:
  static void describe(Describe<SiteWorker>& d);

  Ref<Transform> wave;     // the arm's pivot; its rest is its authored angles
  float phase = 0;         // 0..1 of the wave's cycle at the start, so two workers differ
  float cycle = 5;         // seconds from one wave to the next
  float waving = 1.8f;     // seconds of each wave
  float watchWithin = 45;  // metres: nearer than this the machine is watched
  float turnSpeed = 90;    // degrees a second

  void start() override;
  void update() override;

 private:
  float t_ = 0;
  Vec3 rest_{0};
  float lift_ = 0;  // 0 down .. 1 up
};

}  // namespace sc
