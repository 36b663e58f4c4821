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
  // A close view: with closeDistance > 0, a follow distance at closeAt (or further from wideAt)
  // brings the camera in to closeDistance behind the target's back and closeHeight over its top
  // (metres; its back and top from what it draws, taken when it is joined); from there it goes out
  // to the follow distance and height themselves as the distance moves to wideAt (either side of
  // closeAt). So the two follow distances a driver toggles between can be a close view and a wide
  // one, however near their numbers are, in either order. Without it, distance and height are metres.
  float closeDistance = 0;
  float closeHeight = 0;
  float closeAim = 0;  // the close view looks at this many metres over the target, not at it
  float closeAt = 30;
  float wideAt = 35;
  // Close in, the camera follows more tightly, so the vehicle stays its size on screen at speed:
  // smoothing grows as the placed distance shrinks below the follow distance, up to this factor.
  float closeStiffness = 2.5f;
  // Where the camera is placed behind and above its target now, in metres.
  Vec2 placement() const;
  // How close the view is: 1 at the close view, 0 at the wide one or without a close view.
  float closeness() const;
  // Kept out of walls: a ray from the target to the camera pulls it in in front of whatever
  // stands between (not the target's own parts), and it eases back out at this speed (m/s) once the way is clear.
  float wallMargin = 0.6f;
  float easeOut = 8;

  void lateUpdate() override;

 private:
  Ref<Transform> followed_;
  Vec3 heading_{0, 0, 1};
  Vec2 reachOut_{0, 0};  // the followed target's back (behind its position) and top (above it)
  float reach_ = -1;     // how far out the camera may be now; < 0: not limited yet
  Vec3 pullIn(Vec3 from, Vec3 pos);
  // Takes the target's back and top for the close view.
  void measure(const Transform& target);
  // The target's own body (the first RigidBody on its object), found again only when the
  // target changed or the body is gone.
  const RigidBody* ownBody(const Transform& target);
  bool isOwn(const Collider& c, const RigidBody* own) const;
  Ref<RigidBody> own_;
};

}  // namespace sc
