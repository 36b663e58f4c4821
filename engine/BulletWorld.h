#pragma once
// The scene's physics world on Bullet's discrete dynamics world.
//
// One step, in this order (the engine calls step(0.02) after every behaviour's fixedUpdate):
//   1. sync     colliders and bodies that appeared, vanished or changed kind get their Bullet
//               objects; bodies take their transform's pose when code moved it (compared with
//               the pose last written); kinematic bodies follow their transform; forces queued
//               since the last step are applied. Static colliders are re-posed only when a write
//               of their transform or an ancestor's was reported since the last step
//               (transformMoved), so a city that stands still costs nothing here; a static
//               collider's size or centre changed by code is taken in with its next move
//   2. simulate one Bullet step of exactly dt (no substeps, no interpolation)
//   3. write    dynamic bodies' poses go back to their transforms
//   4. events   contacts are read from Bullet's manifolds and delivered through the engine:
//               trigger enter / stay / exit and collision begin, ordered by the colliders'
//               creation ids (lower id first), never by address
//
// Trigger pairs: on the step a pair starts to overlap it gets Enter and then Stay; every later
// step while it overlaps gets Stay; the step it stops gets Exit. Both colliders of a pair hear
// each event (self = each collider in turn). A collider that leaves the world (deactivated,
// disabled, destroyed) while in a trigger pair delivers that pair's Exit at once. A pair needs a
// rigid body on at least one side (kinematic counts); static scenery never meets static scenery.
//
// Bodies: a RigidBody gathers the solid colliders of its object and of its children (down to
// the next RigidBody) into one compound shape. Its trigger colliders ride along as separate
// objects. A mesh collider on a body acts as the convex hull of its vertices.
//
// Determinism: no randomness, a fixed solver iteration count, one thread, objects created in
// registration order and deterministic pair ordering; the same inputs give bit-identical poses.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Physics.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRaycastVehicle;
class btSequentialImpulseConstraintSolver;

namespace sc {

class Engine;
class Scene;

// Makes every scene the engine loads get its own Bullet world.
void installBulletPhysics(Engine& engine);

class BulletWorld : public PhysicsWorld {
 public:
  explicit BulletWorld(Scene& scene);
  ~BulletWorld() override;
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // The Bullet world of a scene, or null when it has another (or none).
  static BulletWorld* of(const Scene& scene);

  void step(float dt) override;
  void colliderChanged(Collider& c, bool present) override;
  void bodyChanged(RigidBody& b, bool present) override;
  void setKinematic(RigidBody& b, bool kinematic) override;
  Vec3 velocity(const RigidBody& b) const override;
  void setVelocity(RigidBody& b, Vec3 v) override;
  Vec3 angularVelocity(const RigidBody& b) const override;
  void setAngularVelocity(RigidBody& b, Vec3 w) override;
  void addForceAtPosition(RigidBody& b, Vec3 force, Vec3 position, ForceMode mode) override;
  void transformMoved(Transform& t) override;

  // Raycast vehicles. A vehicle lives on its chassis body: it is built once the body exists
  // (the first step after the chassis appeared) and rebuilt whenever the body is; the id stays
  // valid until removeVehicle. vehicle() is null while there is no body, or for a stale id.
  int addVehicle(RigidBody& chassis, const VehicleSetup& setup) override;
  void removeVehicle(int id) override;
  int wheelCount(int id) const override;
  void driveWheel(int id, int wheel, const WheelDrive& drive) override;
  WheelPose wheelPose(int id, int wheel) const override;
  btRaycastVehicle* vehicle(int id) const;

  // Closest solid collider along a ray (triggers are ignored).
  bool raycast(Vec3 from, Vec3 direction, float maxDistance, RaycastHit& hit,
               const RigidBody* passThrough = nullptr) const override;

  // For benchmarks that step a bare copy of this world beside the game's.
  btDiscreteDynamicsWorld& dynamics() { return *world_; }
  long steps() const { return steps_; }
  // For tests and tools: colliders and bodies the world currently holds.
  int colliderCount() const { return static_cast<int>(colliders_.size()); }
  bool holds(const Collider& c) const { return c.physicsHandle != nullptr; }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  // Trigger pairs currently overlapping.
  int triggerPairCount() const { return static_cast<int>(triggerPairs_.size()); }

  struct ColliderEntry;
  struct BodyEntry;
  struct VehicleEntry;

 private:
  struct PairKey {
    long a, b;  // creation ids, a < b
    auto operator<=>(const PairKey&) const = default;
  };
  struct Pair {
    Ref<Collider> a, b;
    long seen = 0;  // the last step that found a contact pair touching
  };

  void sync();
  void resolvePending();
  void invalidate(ColliderEntry& e);
  void resolve(ColliderEntry& e);
  void detach(ColliderEntry& e);
  void attachStatic(ColliderEntry& e);
  void attachToBody(ColliderEntry& e, BodyEntry& body);
  void buildBody(BodyEntry& b);
  void rebuildCompound(BodyEntry& b);
  void destroyBody(BodyEntry& b);
  void syncVehicles();
  void applyKinematic(BodyEntry& b);
  void writeBack();
  void dispatchEvents();
  void removePairsOf(long id);
  void markSubtree(Transform& t);
  void takeMoves(std::vector<ColliderEntry*>& statics);
  struct Reach;
  void findReach(const Transform& t, Reach& out);
  void collectMoved(const Transform& t, bool scenery, Reach& out) const;
  BodyEntry* bodyAt(const Transform* t) const;
  void syncStatics(const std::vector<ColliderEntry*>& statics);
  void syncTriggers(BodyEntry& b, bool samePoses);
  bool partsAsMade(const BodyEntry& b) const;
  bool holdsColliders(const Transform& t) const;
  GameObject* bodyObjectOf(ColliderEntry& e);

  Scene& scene_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  // By creation id: iteration order is registration order.
  std::map<long, std::unique_ptr<ColliderEntry>> colliders_;
  // Transforms written since the last step (each once); not those the write-back itself moves.
  std::vector<Ref<Transform>> moved_;
  bool writingBack_ = false;
  // Objects holding static colliders, with how many: a move elsewhere needs no component search.
  std::unordered_map<const GameObject*, int> sceneryOwners_;
  // Objects holding colliders of any kind, with how many.
  std::unordered_map<const GameObject*, int> colliderOwners_;
  std::vector<ColliderEntry*> statics_;  // sync's list of moved scenery, kept from step to step
  // Static triggers switched on or moved since the last step: awake for one step, so they pair
  // with bodies asleep inside them (Bullet pairs nothing of two sleeping objects).
  std::vector<ColliderEntry*> wakingTriggers_;
  void wakeTrigger(ColliderEntry& e);
  // Every body's transform, sorted; rebuilt when bodies come or go.
  std::vector<std::pair<const Transform*, BodyEntry*>> bodyTransforms_;
  bool bodiesChanged_ = true;
  std::map<long, std::unique_ptr<BodyEntry>> bodies_;
  // The same in creation order as a plain list, made again when bodies come or go: the step
  // walks it three times, mostly past sleeping bodies.
  std::vector<BodyEntry*> bodyList_;
  unsigned long bodyListVersion_ = 0;
  const std::vector<BodyEntry*>& bodyList();
  std::map<int, std::unique_ptr<VehicleEntry>> vehicles_;
  std::map<PairKey, Pair> triggerPairs_;
  std::map<PairKey, Pair> contactPairs_;
  struct EventScratch;
  std::unique_ptr<EventScratch> scratch_;
  // What a move of each transform reached, as of these versions of the tree, the bodies and the
  // colliders: a transform moved every frame (a wheel, the camera) is looked up, not searched.
  std::unordered_map<const Transform*, Reach> reach_;
  unsigned long reachTree_ = 0, reachBodies_ = 0, reachShapes_ = 0;
  // Counts bodies coming and going: with the scene's hierarchy version it says when what a
  // collider's events were last found to reach (its body's object) must be found again.
  unsigned long bodiesVersion_ = 1;
  // Whether a body sits below another, as of these versions.
  bool nested_ = false;
  unsigned long nestedTree_ = 0, nestedBodies_ = 0;
  // Counts changes to which Bullet objects and compound children stand for which colliders: the
  // touches of a manifold kept from the last step are good only while it stands still.
  unsigned long shapesVersion_ = 1;
  long nextId_ = 1;
  int nextVehicle_ = 1;
  long steps_ = 0;
  bool structureDirty_ = false;
};

}  // namespace sc
