/*
 * Passes the events and calls of colliders and rigid bodies on to the physics world of their
 * scene. A scene may have no world: calls then do nothing, and velocities come from the cached
 * values. A vehicle lives in the world under an id, and its handle pairs that id with the scene.
 */
#include "platform/Physics.h"

#include "platform/Engine.h"

namespace sc {

Ref<RigidBody> Collider::attachedRigidbody() const { return gameObject().getComponentInParent<RigidBody>(); }

namespace {
PhysicsWorld* worldOf(const Component& c) { return c.gameObject().scene().physics(); }
}  // namespace

void Collider::onActivated() {
  // A disabled collider is not announced here; onEnabledChanged does it once it is enabled.
  if (auto* w = worldOf(*this); w && enabled()) w->colliderChanged(*this, true);
}
void Collider::onDeactivated() {
  if (auto* w = worldOf(*this)) w->colliderChanged(*this, false);
}
void Collider::onEnabledChanged() {
  // On an inactive object the change can wait, because onActivated looks at enabled() itself.
  if (!gameObject().activeInHierarchy()) return;
  if (auto* w = worldOf(*this)) w->colliderChanged(*this, enabled());
}
void Collider::onDestroyed() {
  if (auto* w = worldOf(*this)) w->colliderChanged(*this, false);
}

void RigidBody::onActivated() {
  if (auto* w = worldOf(*this)) w->bodyChanged(*this, true);
}
void RigidBody::onDeactivated() {
  if (auto* w = worldOf(*this)) w->bodyChanged(*this, false);
}
void RigidBody::onDestroyed() {
  if (auto* w = worldOf(*this)) w->bodyChanged(*this, false);
}

void RigidBody::setKinematic(bool k) {
  // The world hears of real changes only.
  if (kinematic_ == k) return;
  kinematic_ = k;
  if (auto* w = worldOf(*this)) w->setKinematic(*this, k);
}

Vec3 RigidBody::velocity() const {
  if (auto* w = worldOf(*this)) return w->velocity(*this);
  return cachedVelocity;
}
void RigidBody::setVelocity(Vec3 v) {
  // Stored even when a world takes the value, so velocity() has an answer without one.
  cachedVelocity = v;
  if (auto* w = worldOf(*this)) w->setVelocity(*this, v);
}
Vec3 RigidBody::angularVelocity() const {
  if (auto* w = worldOf(*this)) return w->angularVelocity(*this);
  return cachedAngularVelocity;
}
void RigidBody::setAngularVelocity(Vec3 v) {
  cachedAngularVelocity = v;
  if (auto* w = worldOf(*this)) w->setAngularVelocity(*this, v);
}
void RigidBody::addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  if (auto* w = worldOf(*this)) w->addForceAtPosition(*this, force, position, mode);
}
void RigidBody::addForce(Vec3 force, ForceMode mode) {
  // At the centre of mass, so it pushes without turning.
  if (auto* w = worldOf(*this)) w->addForceAtPosition(*this, force, transform().transformPoint(centerOfMass), mode);
}

// ---- vehicle handle ----

VehicleHandle VehicleHandle::add(RigidBody& chassis, const VehicleSetup& setup) {
  // Comes back empty when the scene has no world or the world answers with id 0; calls on an empty
  // handle do nothing or give zero values.
  VehicleHandle h;
  PhysicsWorld* w = worldOf(chassis);
  if (!w) return h;
  h.id_ = w->addVehicle(chassis, setup);
  if (h.id_ != 0) h.scene_ = &chassis.gameObject().scene();
  return h;
}

// Asked anew on each call instead of kept, so the handle notices when the scene has no world any
// more. The scene itself must outlive the handle.
PhysicsWorld* VehicleHandle::world() const { return scene_ ? scene_->physics() : nullptr; }

void VehicleHandle::remove() {
  if (PhysicsWorld* w = world()) w->removeVehicle(id_);
  // Emptied, so a second remove does nothing.
  scene_ = nullptr;
  id_ = 0;
}

int VehicleHandle::wheelCount() const {
  PhysicsWorld* w = world();
  return w ? w->wheelCount(id_) : 0;
}

void VehicleHandle::drive(int wheel, const WheelDrive& d) {
  if (PhysicsWorld* w = world()) w->driveWheel(id_, wheel, d);
}

WheelPose VehicleHandle::pose(int wheel) const {
  PhysicsWorld* w = world();
  return w ? w->wheelPose(id_, wheel) : WheelPose{};
}

}  // namespace sc
