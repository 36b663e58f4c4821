#include "vehicle/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/PortableMath.h"
#include "platform/Scene.h"

namespace sc {

void FollowCamera::describe(Describe<FollowCamera>& d) {
  d.field("target", &FollowCamera::target);
  d.field("distance", &FollowCamera::distance);
  d.field("height", &FollowCamera::height);
  d.field("smoothing", &FollowCamera::smoothing);
  d.field("wallMargin", &FollowCamera::wallMargin);
  d.field("easeOut", &FollowCamera::easeOut);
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
    float k = 1.0f - pmath::exp(-smoothing * time().deltaTime());
    pos = me.position() + (wanted - me.position()) * k;
  }
  if (snap) reach_ = -1;
  pos = pullIn(at + Vec3(0, 1.5f, 0), pos);
  me.setPosition(pos);
  if (glm::length(at - pos) > 1e-4f) me.setRotation(lookRotation(at - pos));
  if (followed_.tryGet() != t) followed_ = target;
}

const RigidBody* FollowCamera::ownBody(const Transform& t) {
  RigidBody* rb = own_.tryGet();
  if (!rb || &rb->gameObject() != &t.gameObject()) {
    own_ = t.gameObject().getComponent<RigidBody>();
    rb = own_.tryGet();
  }
  return rb;
}

// Whether c moves with `own` (its attached body is own), asked without a component search when
// the answer is plain: on own's object it is own's; off own's subtree it is another's.
bool FollowCamera::isOwn(const Collider& c, const RigidBody* own) const {
  const Transform& ownT = own->transform();
  if (&c.gameObject() == &own->gameObject()) return true;
  bool below = false;
  for (const Transform* p = c.transform().parent(); p && !below; p = p->parent()) below = p == &ownT;
  return below && c.attachedRigidbody().tryGet() == own;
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
