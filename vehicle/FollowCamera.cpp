#include "vehicle/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/PortableMath.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc {

void FollowCamera::describe(Describe<FollowCamera>& d) {
  d.field("target", &FollowCamera::target);
  d.field("distance", &FollowCamera::distance);
  d.field("height", &FollowCamera::height);
  d.field("smoothing", &FollowCamera::smoothing);
  d.field("closeDistance", &FollowCamera::closeDistance);
  d.field("closeHeight", &FollowCamera::closeHeight);
  d.field("closeAim", &FollowCamera::closeAim);
  d.field("closeAt", &FollowCamera::closeAt);
  d.field("wideAt", &FollowCamera::wideAt);
  d.field("closeStiffness", &FollowCamera::closeStiffness);
  d.field("wallMargin", &FollowCamera::wallMargin);
  d.field("easeOut", &FollowCamera::easeOut);
}

float FollowCamera::closeness() const {
  if (!(closeDistance > 0)) return 0;
  // wideAt may lie either side of closeAt: the close view is whichever follow distance the scene says.
  const float span = wideAt - closeAt;
  return 1 - (span != 0 ? std::clamp((distance - closeAt) / span, 0.0f, 1.0f) : (distance > closeAt ? 1.0f : 0.0f));
}

Vec2 FollowCamera::placement() const {
  if (!(closeDistance > 0)) return {distance, height};
  const float t = 1 - closeness();
  const Vec2 close = Vec2(closeDistance, closeHeight) + reachOut_;
  return {close.x + (distance - close.x) * t, close.y + (height - close.y) * t};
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
  if (!(followed_ == target)) measure(*t);
  const Vec2 place = placement();
  Vec3 wanted = at - heading_ * place.x + Vec3(0, place.y, 0);
  Transform& me = transform();
  // A new target is joined at once; a followed one is caught up with smoothly.
  bool snap = smoothing <= 0 || !(followed_ == target);
  Vec3 pos = wanted;
  if (!snap) {
    float stiff = 1;
    if (place.x > 0 && place.x < distance) stiff = std::min(std::max(closeStiffness, 1.0f), distance / place.x);
    float k = 1.0f - pmath::exp(-smoothing * stiff * time().deltaTime());
    pos = me.position() + (wanted - me.position()) * k;
  }
  if (snap) reach_ = -1;
  pos = pullIn(at + Vec3(0, 1.5f, 0), pos);
  me.setPosition(pos);
  const Vec3 aim = at + Vec3(0, closeAim * closeness(), 0);
  if (glm::length(aim - pos) > 1e-4f) me.setRotation(lookRotation(aim - pos));
  if (followed_.tryGet() != t) followed_ = target;
}

void FollowCamera::measure(const Transform& t) {
  reachOut_ = {0, 0};
  Vec3 lo, hi;
  if (!(closeDistance > 0) || !drawnBounds(t.gameObject(), lo, hi)) return;
  const Vec3 at = t.position();
  Vec3 back = -t.forward();
  back.y = 0;
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : Vec3(0, 0, -1);
  for (int i = 0; i < 8; ++i) {
    const Vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    reachOut_.x = std::max(reachOut_.x, glm::dot(c - at, back));
  }
  reachOut_.y = 0;
}

const RigidBody* FollowCamera::ownBody(const Transform& t) {
  RigidBody* rb = own_.tryGet();
  if (!rb || &rb->gameObject() != &t.gameObject()) {
    own_ = t.gameObject().getComponent<RigidBody>();
    rb = own_.tryGet();
  }
  return rb;
}

// Whether c is part of the machine followed: on own's object or anywhere below it, whatever body
// it is attached to (a digger's bucket has a body of its own, and still swings with the machine;
// taking it for a wall pulled the camera in to the cab's back).
bool FollowCamera::isOwn(const Collider& c, const RigidBody* own) const {
  const Transform& ownT = own->transform();
  for (const Transform* p = &c.transform(); p; p = p->parent())
    if (p == &ownT) return true;
  return false;
}

Vec3 FollowCamera::pullIn(Vec3 from, Vec3 pos) {
  const PhysicsWorld* world = gameObject().scene().physics();
  const Vec3 way = pos - from;
  const float full = glm::length(way);
  if (!world || !(full > 0.01f)) return pos;
  const Vec3 dir = way / full;
  // The target's own body is no wall: the world passes through it, and a ray that still meets
  // it (a world that cannot) goes on from just past it.
  const RigidBody* own = nullptr;
  if (Transform* t = target.tryGet()) own = ownBody(*t);
  float free = full;
  Vec3 start = from;
  float gone = 0;
  for (int tries = 0; tries < 4; ++tries) {
    RaycastHit hit;
    if (!world->raycast(start, dir, full - gone, hit, own)) break;
    Collider* c = hit.collider.tryGet();
    const bool mine = c && own && isOwn(*c, own);
    if (!mine) {
      free = std::max(0.5f, gone + hit.distance - wallMargin);
      break;
    }
    gone += hit.distance + 0.05f;
    start = from + dir * gone;
  }
  // In at once, out again smoothly.
  const float dt = time().deltaTime();
  if (reach_ < 0 || free < reach_) reach_ = free;
  else reach_ = std::min(free, reach_ + easeOut * dt);
  return reach_ < full ? from + dir * reach_ : pos;
}

}  // namespace sc
