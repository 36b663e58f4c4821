/*
 * Keeps the scene tree of objects, their components and their transforms. A transform stores only
 * its pose relative to its parent; world values come from walking up the parent chain and are
 * remembered under stamps from a clock the whole scene shares. Each change of pose, parent or
 * enabled and active state first updates the local fields, then tells the scene, physics or engine
 * as needed. Destroying an object only marks it and everything below it.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <charconv>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sc {

// ---- Component ----

Transform& Component::transform() const { return object_->transform(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (object_) object_->transform().noteChanged();
  // Only switching on needs new lists: the engine's per-frame pass drops disabled behaviours by
  // itself but cannot find one that came back.
  if (on && isBehaviour_ && object_) object_->scene().perFrameStale_ = true;
  onEnabledChanged();
  // While a scene is being built no callback goes out; the engine wakes all active objects once
  // the builder is done.
  if (auto* b = dynamic_cast<Behaviour*>(this);
      b && object_ && object_->activeInHierarchy() && !object_->scene().building()) {
    if (on) object_->engine().behaviourActivated(*b);
    else object_->engine().behaviourDeactivated(*b);
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

std::string Component::typeName() const { return demangle(typeid(*this).name()); }

// ---- Transform ----

void Transform::setLocalRotation(Quat q) {
  localRot_ = glm::normalize(q);
  noteMoved();
}

// Takes a new tick of the scene's pose clock for this transform. While changes are watched, the
// epoch check lists it at most once per epoch, however often it moves.
void Transform::stampPose() {
  Scene& s = gameObject().scene();
  poseStamp_ = ++s.poseClock_;
  if (s.watching_ && poseNoted_ != s.changeEpoch_) {
    poseNoted_ = s.changeEpoch_;
    s.poseChanges_.push_back(this);
  }
}

void Transform::noteChanged() {
  Scene& s = gameObject().scene();
  if (!s.watching_ || otherNoted_ == s.changeEpoch_) return;
  otherNoted_ = s.changeEpoch_;
  s.otherChanges_.push_back(this);
}

// Moves a clock still at 0 to 1, so a filled memo never carries the stamp 0.
std::uint64_t Transform::poseNow() const {
  std::uint64_t& clock = gameObject().scene().poseClock_;
  return clock ? clock : (clock = 1);
}

// Physics hears of the move only after the new stamp is set, and not at all while moveReported is
// set.
void Transform::noteMoved() {
  stampPose();
  if (moveReported) return;
  if (PhysicsWorld* w = gameObject().scene().physics()) w->transformMoved(*this);
}

// Scales the rotation's columns and puts the position in the last one, so a point is scaled, then
// turned, then moved. With scale 2, no rotation and position (1,0,0), the point (1,0,0) becomes
// (3,0,0).
Mat4 Transform::localMatrix() const {
  Mat4 m = glm::mat4_cast(localRot_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = Vec4(localPos_, 1);
  return m;
}

Mat4 Transform::makeLocalToWorld() const {
  Mat4 m = localMatrix();
  for (const Transform* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

Mat4 Transform::localToWorld() const {
  WorldMemo& m = memo();
  if (!unchangedSince(m.toWorldAt)) {
    m.toWorld = makeLocalToWorld();
    m.toWorldAt = poseNow();
  }
  return m.toWorld;
}

Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1)); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  WorldMemo& m = memo();
  if (!unchangedSince(m.inverseAt)) {
    m.inverse = glm::inverse(localToWorld());
    m.inverseAt = poseNow();
  }
  return Vec3(m.inverse * Vec4(world, 1));
}

// Goes through the parent's matrix, so the object's own rotation and scale play no part.
Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void Transform::setPosition(Vec3 world) {
  localPos_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  noteMoved();
}

Quat Transform::rotation() const {
  if (!parent_) return localRot_;
  WorldMemo& m = memo();
  if (!unchangedSince(m.rotationAt)) {
    Quat q = localRot_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRot_ * q;
    m.rotation = q;
    m.rotationAt = poseNow();
  }
  return m.rotation;
}

void Transform::setRotation(Quat world) {
  // World rotation is parent times local, so the parent's is taken off on the left: under a parent
  // turned 90 degrees about y, a world turn of 120 about y is stored as 30.
  localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  noteMoved();
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  Quat r = angleAxis(degrees, axis);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) setLocalRotation(localRot_ * r);
  else setRotation(r * rotation());
}

void Transform::rotateEuler(Vec3 degrees, Space space) {
  Quat r = fromEuler(degrees);
  if (space == Space::Self) setLocalRotation(localRot_ * r);
  else setRotation(r * rotation());
}

Vec3 Transform::rotate_(Vec3 v) const { return rotation() * v; }

// Moves this transform under another parent, or to the root for null. A parent that is this
// transform or lies below it is ignored.
void Transform::setParent(Transform* parent, bool worldStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose must be read before the links change, since it is worked out through the old
  // parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  stampPose();
  if (parent_) parent_->children_.push_back(this);
  ++gameObject().scene().hierarchyVersion_;
  gameObject().scene().structureChanged();
  gameObject().refreshActive();
  noteMoved();
  if (worldStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    // Divides the old world scale by the new parent's: 6 under a parent of 2 becomes 3. An axis
    // where the parent is 0 keeps the world value, which avoids dividing by zero.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    noteMoved();
  }
}

Transform& Transform::child(int index) const {
  if (index < 0 || index >= childCount())
    throw MissingReference("child " + std::to_string(index) + " of '" + gameObject().path() + "', which has " +
                           std::to_string(childCount()));
  return *children_[index];
}

// Follows child indices, so "2/0" is the first child of the third child; an empty path gives this
// transform.
Transform& Transform::childAtPath(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    int idx = -1;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), idx);
    // The whole step must be a number: "2x" parses as 2 but stops before the x, and is refused.
    if (ec != std::errc() || ptr != part.data() + part.size())
      throw MissingReference("bad child path step '" + std::string(part) + "'");
    t = &t->child(idx);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform&>(*t);
}

// Takes the first child with a matching name at each step and never goes back to try a namesake,
// so "A/B" gives null if only a second "A" holds "B".
Transform* Transform::find(std::string_view namePath) const {
  const Transform* t = this;
  while (!namePath.empty()) {
    auto slash = namePath.find('/');
    std::string_view part = namePath.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject().name() == part && !c->gameObject().destroyPending()) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    namePath = slash == std::string_view::npos ? std::string_view() : namePath.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  // The transform is linked by hand and not through attach(), so it is the first component and
  // componentAdded is not called for it.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->object_ = this;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // All components are killed before any is freed.
  for (auto& c : components_) c->kill();
  kill();
}

Engine& GameObject::engine() const { return scene_->engine(); }

void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

// Works out the state from the object's own flag and the parent's stored state, so the parent must
// be up to date first; the recursion goes downwards for that reason.
void GameObject::refreshActive() {
  const Transform* p = transform_->parent();
  const bool on = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
  // Below an object whose state did not change nothing changes either.
  if (on == activeInHierarchy_) return;
  activeInHierarchy_ = on;
  if (on) scene_->perFrameStale_ = true;
  for (Transform* c : transform_->children()) c->gameObject().refreshActive();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  transform_->noteChanged();
  bool before = activeInHierarchy();
  activeSelf_ = active;
  refreshActive();
  bool after = activeInHierarchy();
  // Under an inactive parent only the flag changes, and no activation is sent.
  if (before != after && !scene_->building()) scene_->activationChanged(*this, after);
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
  // The owner is set before the scene hears of the component, so the scene can reach its object.
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->componentAdded(ref);
  return ref;
}

// Nothing is freed here, so pointers stay usable until the scene collects garbage at the end of
// the frame.
void GameObject::destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  transform_->noteChanged();  // not drawn from now on
  scene_->anyDestroyPending_ = true;
  for (Transform* c : transform_->children()) c->gameObject().destroy();
}

std::string GameObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
  return p;
}

}  // namespace sc
