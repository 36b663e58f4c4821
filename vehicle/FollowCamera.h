#pragma once
// A camera that follows a target from behind and above, smoothly, looking at it. A new target is
// joined at once; with no target the camera stays where it is.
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

  void lateUpdate() override;

 private:
  Ref<Transform> followed_;
  Vec3 heading_{0, 0, 1};
};

}  // namespace sc
