#pragma once
// A camera that follows a target from behind and above, smoothly, looking at it. A new target is
// joined at once; with no target the camera stays where it is.
#include "platform/Behaviour.h"
#include "platform/Physics.h"

namespace sc {

class FollowCamera : public Behaviour {
  SC_BEHAVIOUR(FollowCamera)

 public:
  static void describe(Describe<FollowCamera>& d);
  Ref<Transform> target;
  float distance = 30;
  float height = 15;
  float smoothing = 4;  // 1/s; 0 snaps
  // Kept out of walls: a ray from the target to the camera pulls it in in front of whatever
  // stands between (not the target's own parts), and it eases back out at this speed (m/s) once the way is clear.
  float wallMargin = 0.6f;
  float easeOut = 8;

  void lateUpdate() override;

 private:
  Ref<Transform> followed_;
  Vec3 heading_{0, 0, 1};
  float reach_ = -1;  // how far out the camera may be now; < 0: not limited yet
  Vec3 pullIn(Vec3 from, Vec3 pos);
  // The target's own body (the first RigidBody on its object), found again only when the
  // target changed or the body is gone.
  const RigidBody* ownBody(const Transform& target);
  bool isOwn(const Collider& c, const RigidBody* own) const;
  Ref<RigidBody> own_;
};

}  // namespace sc
