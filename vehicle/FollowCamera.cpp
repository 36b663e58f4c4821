#include "vehicle/FollowCamera.h"

#include <cmath>

namespace sc {

namespace {
// The rotation that turns +Z toward `dir` with +Y kept up (left-handed, Y up).
Quat lookRotation(Vec3 dir) {
  Vec3 f = glm::normalize(dir);
  Vec3 up(0, 1, 0);
  if (std::abs(glm::dot(f, up)) > 0.9999f) up = Vec3(0, 0, 1);
  Vec3 r = glm::normalize(glm::cross(up, f));
  Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}
}  // namespace

void FollowCamera::describe(Describe<FollowCamera>& d) {
  d.field("target", &FollowCamera::target);
  d.field("distance", &FollowCamera::distance);
  d.field("height", &FollowCamera::height);
  d.field("smoothing", &FollowCamera::smoothing);
}

void FollowCamera::lateUpdate() {
  Transform* t = target.tryGet();
  if (!t) {
    followed_.reset();
    return;
  }
  Vec3 at = t->position();
  // Behind the target's heading; a target standing on its nose keeps the last heading.
  Vec3 ahead = t->forward();
  ahead.y = 0;
  if (glm::length(ahead) > 1e-4f) heading_ = glm::normalize(ahead);
  Vec3 wanted = at - heading_ * distance + Vec3(0, height, 0);
  Transform& me = transform();
  // A new target is joined at once; a followed one is caught up with smoothly.
  bool snap = smoothing <= 0 || !(followed_ == target);
  Vec3 pos = wanted;
  if (!snap) {
    float k = 1.0f - std::exp(-smoothing * time().deltaTime());
    pos = me.position() + (wanted - me.position()) * k;
  }
  me.setPosition(pos);
  if (glm::length(at - pos) > 1e-4f) me.setRotation(lookRotation(at - pos));
  followed_ = target;
}

}  // namespace sc
