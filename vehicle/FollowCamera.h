#pragma once
// A camera that follows a target from behind and above, smoothly.
#include "platform/Behaviour.h"

namespace sc {

class FollowCamera : public Behaviour {
  SC_BEHAVIOUR(FollowCamera)

 public:
  static void describe(Describe<FollowCamera>& d);
  Ref<Transform> target;
  float distance = 30;
  float height = 15;
  float smoothing = 4;  // 1/s; 0 snaps
};

}  // namespace sc
