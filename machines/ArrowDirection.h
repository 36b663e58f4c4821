#pragma once
// The guide arrow: follows the vehicle's ground position and heading, keeping the height, pitch
// and roll it had when it started.
#include "platform/Behaviour.h"

namespace sc {

class ArrowDirection : public Behaviour {
  SC_BEHAVIOUR(ArrowDirection)

 public:
  static void describe(Describe<ArrowDirection>& d);

  Ref<Transform> target;  // replaced at start by the vehicle being driven

  void start() override;
  void lateUpdate() override;

 private:
  Vec3 temp1{0, 0, 0};  // world position written every frame
  Vec3 temp2{0, 0, 0};  // world Euler angles written every frame
};

}  // namespace sc
