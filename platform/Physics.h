#pragma once
// Colliders, rigid bodies and the events they produce. The engine's physics world (Bullet) keeps
// them in step; these classes hold what the game reads and writes.
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace sc {

class RigidBody;
class PhysicsWorld;
class Scene;
class BulletWorld;

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0, 0, 0};
  // The body this collider moves with: on this object or the nearest parent.
  Ref<RigidBody> attachedRigidbody() const;
  std::string typeName() const override { return "Collider"; }

 protected:
  void onActivated() override;
  void onDeactivated() override;
  void onEnabledChanged() override;
  void onDestroyed() override;

 private:
  // Bookkeeping of the engine's physics world, which alone reads and writes it.
  friend class BulletWorld;
  void* physicsHandle = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  std::string typeName() const override { return "BoxCollider"; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  std::string typeName() const override { return "SphereCollider"; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 x, 1 y, 2 z
  std::string typeName() const override { return "CapsuleCollider"; }
};

// Static triangle mesh (ground, buildings); never on a moving body.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
  std::string typeName() const override { return "MeshCollider"; }
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class RigidBody : public Component {
 public:
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  Vec3 centerOfMass{0, 0, 0};

  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool k);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // A force at a world position, applied during the next physics step only.
  void addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);

  std::string typeName() const override { return "RigidBody"; }

  // Kept by the world when there is none (tests without physics, or before the first step).
  Vec3 cachedVelocity{0, 0, 0};
  Vec3 cachedAngularVelocity{0, 0, 0};

 protected:
  void onActivated() override;
  void onDeactivated() override;
  void onDestroyed() override;

 private:
  friend class BulletWorld;
  void* physicsHandle = nullptr;  // as on Collider
  bool kinematic_ = false;
};

struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float separation = 0;
};

// What a behaviour is told when a collision begins; `collider` and `gameObject` are the other side.
struct Collision {
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Ref<RigidBody> rigidbody;
  Vec3 relativeVelocity{0, 0, 0};
  std::vector<ContactPoint> contacts;
};

// A wheel of a raycast vehicle, in the chassis object's local space.
struct WheelSetup {
  Vec3 position{0, 0, 0};  // hub at rest (suspension at its rest length)
  float radius = 0.5f;
  float suspensionRestLength = 0.3f;
  bool front = false;
};

struct VehicleSetup {
  std::vector<WheelSetup> wheels;
  float suspensionStiffness = 30;  // per unit of chassis mass
  float suspensionDamping = 4.0f;  // relaxation
  float suspensionCompression = 4.5f;
  float maxSuspensionTravel = 0.3f;  // metres
  float maxSuspensionForce = 0;      // newtons per wheel; 0: enough for the chassis mass
  float frictionSlip = 1.2f;
  float rollInfluence = 0.1f;
};

// What one wheel is told for the next physics step.
struct WheelDrive {
  float engineForce = 0;  // newtons
  float brake = 0;        // impulse per step
  float steering = 0;     // radians, positive to the left
};

// Where a wheel is after the last step.
struct WheelPose {
  float travel = 0;    // metres the suspension is compressed from its rest length
  float steering = 0;  // radians
  float rotation = 0;  // spin, radians (grows without bound)
};

// The world a scene's colliders and bodies live in. The engine steps it at the fixed 0.02 s and
// then delivers its events. A trigger pair hears Enter and Stay on the step it starts to overlap,
// Stay on every further step while it does and Exit on the step it stops, or at once when one of
// its colliders is switched off, deactivated or destroyed. A pair needs a rigid body on at least
// one side. A force (ForceMode::Force) acts during the next step only.
// What a ray met: the closest solid collider along it.
struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float distance = 0;
  Ref<Collider> collider;
};

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;
  // Closest solid collider along a ray (triggers are ignored); false when it meets none, or the
  // world cannot cast rays. The colliders of `passThrough` (a body's own, as a camera following
  // it asks) may be passed through; a world that cannot do so reports them as any other.
  virtual bool raycast(Vec3 /*from*/, Vec3 /*direction*/, float /*maxDistance*/, RaycastHit& /*hit*/,
                       const RigidBody* /*passThrough*/ = nullptr) const {
    return false;
  }
  virtual void step(float dt) = 0;
  // A collider or body appeared, vanished, or changed kind; the world syncs on its next step and
  // reports the exits of a collider that left while inside a trigger.
  virtual void colliderChanged(Collider& c, bool present) = 0;
  virtual void bodyChanged(RigidBody& b, bool present) = 0;
  virtual void setKinematic(RigidBody& b, bool kinematic) = 0;
  virtual Vec3 velocity(const RigidBody& b) const = 0;
  virtual void setVelocity(RigidBody& b, Vec3 v) = 0;
  virtual Vec3 angularVelocity(const RigidBody& b) const = 0;
  virtual void setAngularVelocity(RigidBody& b, Vec3 w) = 0;
  virtual void addForceAtPosition(RigidBody& b, Vec3 force, Vec3 position, ForceMode mode) = 0;

  // Raycast vehicles on a chassis body. A vehicle is built once the body exists and rebuilt
  // whenever the body is; the id stays valid until removeVehicle. A world without vehicles
  // answers 0 wheels, and every call on an unknown id does nothing.
  virtual int addVehicle(RigidBody& /*chassis*/, const VehicleSetup& /*setup*/) { return 0; }
  virtual void removeVehicle(int /*id*/) {}
  virtual int wheelCount(int /*id*/) const { return 0; }  // 0 while the vehicle is not built
  virtual void driveWheel(int /*id*/, int /*wheel*/, const WheelDrive& /*drive*/) {}
  virtual WheelPose wheelPose(int /*id*/, int /*wheel*/) const { return {}; }

  // The pose or parent of `t` was written (the first write since the world last took the moves
  // in). A world that keeps poses of its own re-poses what is at or below `t` on its next step,
  // and only that.
  virtual void transformMoved(Transform& t) { (void)t; }
};

// A raycast vehicle in its scene's physics world, as the driving package holds it. Empty when
// the scene has no physics; the world is looked up through the scene on every call, so a
// handle never outlives the world it names.
class VehicleHandle {
 public:
  VehicleHandle() = default;
  // Adds a vehicle on `chassis` to the world of the chassis's scene (empty without one).
  static VehicleHandle add(RigidBody& chassis, const VehicleSetup& setup);
  void remove();
  bool valid() const { return world() != nullptr; }
  // The vehicle is built (its chassis body is in the world): its wheels can be driven and read.
  bool built() const { return wheelCount() > 0; }
  int wheelCount() const;
  void drive(int wheel, const WheelDrive& d);
  WheelPose pose(int wheel) const;

 private:
  PhysicsWorld* world() const;
  Scene* scene_ = nullptr;
  int id_ = 0;
};

}  // namespace sc
