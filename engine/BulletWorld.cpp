#include "engine/BulletWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Engine.h"
#include "platform/PortableMath.h"
#include "platform/Scene.h"

namespace sc {

namespace {

// Collision groups: static scenery never pairs with static scenery; rays see solids only.
constexpr int kStatic = 1, kStaticTrigger = 2, kBody = 4, kBodyTrigger = 8, kQuery = 16;
constexpr int kMaskStatic = kBody | kBodyTrigger | kQuery;
constexpr int kMaskStaticTrigger = kBody | kBodyTrigger;
constexpr int kMaskBody = kStatic | kStaticTrigger | kBody | kBodyTrigger | kQuery;
constexpr int kMaskBodyTrigger = kStatic | kStaticTrigger | kBody | kBodyTrigger;
// Contact points closer than this count as touching (Bullet keeps points a little apart too).
constexpr float kTouch = 0.005f;
constexpr int kSolverIterations = 10;
constexpr float kGravity = -9.81f;
constexpr int kMaxContactsPerEvent = 8;
// A body slower than this (m/s, rad/s) for two seconds falls asleep.
constexpr float kSleepLinear = 0.05f, kSleepAngular = 0.05f;
enum UserKind { kKindCollider = 1, kKindBody = 2 };

btVector3 bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct Pose {
  Vec3 p{0, 0, 0};
  Quat r{1, 0, 0, 0};
  Vec3 s{1, 1, 1};
};

// The point `local` of t and t's rotation and scale, in the space of `stop` (null: the world).
// Walks the local poses up the chain; no matrices, so it is cheap enough for every step.
Pose poseIn(const Transform& t, Vec3 local, const Transform* stop) {
  Pose o;
  o.p = local;
  for (const Transform* cur = &t; cur && cur != stop; cur = cur->parent()) {
    o.p = cur->localPosition() + cur->localRotation() * (cur->localScale() * o.p);
    o.r = cur->localRotation() * o.r;
    o.s = cur->localScale() * o.s;
  }
  return o;
}

btTransform frame(Vec3 p, Quat r) { return btTransform(bt(r), bt(p)); }

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Unknown };

ShapeKind kindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Mesh;
  return ShapeKind::Unknown;
}

// What the shape is made from, so a change at run time rebuilds it.
struct ShapeParams {
  Vec4 a{0, 0, 0, 0};
  bool trigger = false;
  bool operator==(const ShapeParams&) const = default;
};

ShapeParams paramsOf(const Collider& c, ShapeKind k) {
  ShapeParams p;
  p.trigger = c.isTrigger;
  switch (k) {
    case ShapeKind::Box: p.a = Vec4(static_cast<const BoxCollider&>(c).size, 0); break;
    case ShapeKind::Sphere: p.a = Vec4(static_cast<const SphereCollider&>(c).radius, 0, 0, 0); break;
    case ShapeKind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      p.a = Vec4(cc.radius, cc.height, static_cast<float>(cc.direction), 0);
      break;
    }
    case ShapeKind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      p.a = Vec4(static_cast<float>(m.vertices.size()), static_cast<float>(m.indices.size()), 0, 0);
      break;
    }
    case ShapeKind::Unknown: break;
  }
  return p;
}

float maxOf(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

// Bullet's damping multiplies velocity by (1 - d)^dt; this d gives 1 - drag * step per step.
float dampingFor(float drag) {
  const float step = Time::kFixedDelta;
  float keep = std::max(0.0f, 1.0f - std::max(0.0f, drag) * step);
  return std::clamp(1.0f - pmath::pow(keep, 1.0f / step), 0.0f, 1.0f);
}

struct OverlapFilter;

// Wheel rays: the chassis itself and triggers are not ground.
class ChassisRaycaster : public btVehicleRaycaster {
 public:
  ChassisRaycaster(btCollisionWorld* world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btCollisionWorld* world_;
  const btCollisionObject* chassis_;
};

// Whether the segment from..to passes further than `clear` from a box collider's box (its half
// extents with margin, in its own frame). The exact cast can only report a hit within a
// millimetre of that box, so a box the segment passes clear of needs no cast: the answer is the
// same, without the iterations of a miss.
bool passesClearOfBox(const btCollisionObject& o, const btVector3& from, const btVector3& to, btScalar clear) {
  const auto& box = static_cast<const btBoxShape&>(*o.getCollisionShape());
  const btTransform& t = o.getWorldTransform();
  const btVector3 a = t.invXform(from), b = t.invXform(to);
  const btVector3 half = box.getHalfExtentsWithMargin() + btVector3(clear, clear, clear);
  btScalar enter = 0, leave = 1;
  for (int i = 0; i < 3; ++i) {
    const btScalar d = b[i] - a[i];
    if (std::abs(d) < btScalar(1e-9)) {
      if (a[i] < -half[i] || a[i] > half[i]) return true;
      continue;
    }
    btScalar u = (-half[i] - a[i]) / d, v = (half[i] - a[i]) / d;
    if (u > v) std::swap(u, v);
    enter = std::max(enter, u);
    leave = std::min(leave, v);
    if (enter > leave) return true;
  }
  return false;
}

struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* skip;
  int childIndex = -1;
  SolidRay(const btVector3& from, const btVector3& to, const btCollisionObject* s)
      : ClosestRayResultCallback(from, to), skip(s) {
    m_collisionFilterGroup = kQuery;
    m_collisionFilterMask = kStatic | kBody;
    // The default sub-simplex cast loses centimetres against large boxes (a ground slab).
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skip || !o->hasContactResponse()) return false;
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    return o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE ||
           !passesClearOfBox(*o, m_rayFromWorld, m_rayToWorld, btScalar(0.05));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

void* ChassisRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  SolidRay ray(from, to, chassis_);
  world_->rayTest(from, to, ray);
  if (!ray.hasHit()) return nullptr;
  result.m_hitPointInWorld = ray.m_hitPointWorld;
  result.m_hitNormalInWorld = ray.m_hitNormalWorld;
  result.m_hitNormalInWorld.normalize();
  result.m_distFraction = ray.m_closestHitFraction;
  if (const btRigidBody* body = btRigidBody::upcast(ray.m_collisionObject)) return const_cast<btRigidBody*>(body);
  // Static scenery has no rigid body; the vehicle treats it as the fixed world.
  return &btTypedConstraint::getFixedBody();
}

}  // namespace

// ---- entries ----

struct BulletWorld::ColliderEntry {
  Collider* collider = nullptr;  // only used while `ref` is valid
  Ref<Collider> ref;
  long id = 0;
  ShapeKind kind = ShapeKind::Unknown;
  ShapeParams params;
  bool trigger = false;
  bool resolved = false;
  BodyEntry* body = nullptr;            // the body it moves with; null for static scenery
  const GameObject* scenery = nullptr;  // its object, while counted in sceneryOwners_
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  // Last pose written to Bullet: world pose for static colliders, pose in the body frame otherwise.
  Vec3 pos{0, 0, 0};
  Quat rot{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  Vec3 center{0, 0, 0};  // the collider's centre the pose above was made with
  // The object of the body its events also go to (attachedRigidbody's), as of these versions.
  GameObject* bodyObject = nullptr;
  unsigned long bodyObjectTree = 0, bodyObjectBodies = 0;
};

struct BulletWorld::BodyEntry {
  RigidBody* rb = nullptr;  // only used while `ref` is valid
  Ref<RigidBody> ref;
  long id = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderEntry*> solids;  // the compound's children, in order
  std::vector<ColliderEntry*> triggers;
  bool compoundDirty = true;
  bool kinematic = false;
  float mass = 0;
  btVector3 inertia{0, 0, 0};
  Vec3 scale{1, 1, 1};
  Vec3 objPos{0, 0, 0};  // the object's pose as last written or seen
  Quat objRot{1, 0, 0, 0};
  bool posed = false;
  bool carriesVehicle = false;
  bool touched = false;                 // a move reported since the last step reached it
  bool partsMoved = false;              // ... and it reached the body's pose or a collider's place in it
  bool reposed = false;                 // its parts' poses have been made at least once
  Vec3 com{0, 0, 0};                    // the centre of mass they were made with
  bool writtenAsleep = false;           // its sleeping pose is on its transform
  float drag = 0, angularDrag = 0.05f;  // as last applied
  bool dampingMade = false;             // the dampings below were made from the drags beside them
  float dampedDrag = 0, dampedAngularDrag = 0, linearDamping = 0, angularDamping = 0;
  bool gravity = true;
  Vec3 preStepVelocity{0, 0, 0};
  struct Push {
    Vec3 force, position;
    ForceMode mode;
  };
  std::vector<Push> pushes;
};

struct BulletWorld::Reach {
  std::vector<std::pair<BodyEntry*, bool>> bodies;  // with whether its parts moved
  std::vector<ColliderEntry*> statics;
};

struct BulletWorld::VehicleEntry {
  Ref<RigidBody> chassis;
  VehicleSetup setup;
  btRigidBody* builtFor = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

namespace {

BulletWorld::BodyEntry* ownerOf(const btCollisionObject* o);

// Colliders of one body never meet each other.
struct OverlapFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = ownerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    auto* b = ownerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return a == nullptr || a != b;
  }
};

BulletWorld::BodyEntry* ownerOf(const btCollisionObject* o) {
  if (!o) return nullptr;
  if (o->getUserIndex() == kKindBody) return static_cast<BulletWorld::BodyEntry*>(o->getUserPointer());
  if (o->getUserIndex() == kKindCollider) return static_cast<BulletWorld::ColliderEntry*>(o->getUserPointer())->body;
  return nullptr;
}

OverlapFilter gOverlapFilter;

}  // namespace

void installBulletPhysics(Engine& engine) {
  engine.setPhysicsFactory([](Scene& s) { return std::make_unique<BulletWorld>(s); });
}

BulletWorld::BulletWorld(Scene& scene) : scene_(scene) {
  // Bullet's pools default to room for 4096 manifolds and contact algorithms, which it clears
  // on every scene load; a scene here has a few dozen pairs at once, and a fuller pool falls
  // back to the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 256;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ =
      std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity(btVector3(0, kGravity, 0));
  btContactSolverInfo& si = world_->getSolverInfo();
  si.m_numIterations = kSolverIterations;
  si.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
  // Static scenery does not move unless we move it (and then we update its box ourselves).
  world_->setForceUpdateAllAabbs(false);
  world_->getPairCache()->setOverlapFilterCallback(&gOverlapFilter);
}

BulletWorld::~BulletWorld() {
  // A world put in place of this one hears the next writes of these transforms.
  for (auto& ref : moved_)
    if (Transform* t = ref.tryGet()) t->moveReported = false;
  vehicles_.clear();
  for (auto& [id, e] : colliders_) {
    if (e->object) world_->removeCollisionObject(e->object.get());
    e->object.reset();
    if (e->ref) e->collider->physicsHandle = nullptr;
  }
  for (auto& [id, b] : bodies_) {
    if (b->body && b->body->isInWorld()) world_->removeRigidBody(b->body.get());
    if (b->ref) b->rb->physicsHandle = nullptr;
  }
  bodies_.clear();
  colliders_.clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
}

BulletWorld* BulletWorld::of(const Scene& scene) { return dynamic_cast<BulletWorld*>(scene.physics()); }

// ---- registration ----

void BulletWorld::colliderChanged(Collider& c, bool present) {
  ++shapesVersion_;
  if (present) {
    if (c.physicsHandle) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->ref = Ref<Collider>(&c);
    e->id = nextId_++;
    e->kind = kindOf(c);
    c.physicsHandle = e.get();
    colliders_[e->id] = std::move(e);
    ++colliderOwners_[&c.gameObject()];
    structureDirty_ = true;
    return;
  }
  auto* e = static_cast<ColliderEntry*>(c.physicsHandle);
  if (!e) return;
  long id = e->id;
  detach(*e);
  c.physicsHandle = nullptr;
  colliders_.erase(id);
  if (auto it = colliderOwners_.find(&c.gameObject()); it != colliderOwners_.end() && --it->second <= 0)
    colliderOwners_.erase(it);
  structureDirty_ = true;
  removePairsOf(id);
}

void BulletWorld::bodyChanged(RigidBody& rb, bool present) {
  ++shapesVersion_;
  if (present) {
    if (rb.physicsHandle) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->ref = Ref<RigidBody>(&rb);
    b->id = nextId_++;
    rb.physicsHandle = b.get();
    bodies_[b->id] = std::move(b);
    bodiesChanged_ = true;
    ++bodiesVersion_;
    markSubtree(rb.transform());
    structureDirty_ = true;
    return;
  }
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (!b) return;
  if (b->body) {
    rb.cachedVelocity = vec(b->body->getLinearVelocity());
    rb.cachedAngularVelocity = vec(b->body->getAngularVelocity());
  }
  destroyBody(*b);
  rb.physicsHandle = nullptr;
  bodies_.erase(b->id);
  bodiesChanged_ = true;
  ++bodiesVersion_;
  structureDirty_ = true;
}

// Colliders below a body that appeared or vanished may now move with another body.
void BulletWorld::markSubtree(Transform& t) {
  for (auto& c : t.gameObject().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->physicsHandle)
      static_cast<ColliderEntry*>(col->physicsHandle)->resolved = false;
  for (Transform* ch : t.children()) markSubtree(*ch);
}

void BulletWorld::removePairsOf(long id) {
  for (auto it = contactPairs_.begin(); it != contactPairs_.end();)
    it = (it->first.a == id || it->first.b == id) ? contactPairs_.erase(it) : std::next(it);
  std::vector<Pair> exits;
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
    if (it->first.a == id || it->first.b == id) {
      exits.push_back(it->second);
      it = triggerPairs_.erase(it);
    } else {
      ++it;
    }
  }
  // An object being torn down has had its onDisable; only the other side hears the exit.
  Engine& engine = scene_.engine();
  auto tell = [&engine](const Ref<Collider>& self, const Ref<Collider>& other) {
    if (self && other && !self->gameObject().destroyPending())
      engine.dispatchTrigger(TriggerPhase::Exit, *self, *other);
  };
  for (auto& p : exits) {
    tell(p.a, p.b);
    tell(p.b, p.a);
  }
}

// ---- building Bullet objects ----

namespace {

// The collision shape of a collider at a scale; null when it has nothing to collide with.
std::unique_ptr<btCollisionShape> makeShape(const Collider& c, ShapeKind kind, Vec3 scale, bool onBody,
                                            std::unique_ptr<btTriangleMesh>& meshOut, Log& log) {
  Vec3 s = glm::abs(scale);
  switch (kind) {
    case ShapeKind::Box: {
      Vec3 he = glm::max(glm::abs(static_cast<const BoxCollider&>(c).size * s) * 0.5f, Vec3(1e-3f));
      auto box = std::make_unique<btBoxShape>(bt(he));
      box->setMargin(std::min(0.04f, 0.5f * std::min(he.x, std::min(he.y, he.z))));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(std::max(1e-3f, static_cast<const SphereCollider&>(c).radius * maxOf(s)));
    case ShapeKind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      int d = std::clamp(cc.direction, 0, 2);
      float across = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      float r = std::max(1e-3f, cc.radius * across);
      float h = std::max(0.0f, cc.height * s[d] - 2 * r);
      if (d == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
    case ShapeKind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      const int nv = static_cast<int>(m.vertices.size());
      if (onBody) {
        // A moving body cannot carry a triangle soup; it gets the hull of the points.
        if (nv == 0) return nullptr;
        auto hull = std::make_unique<btConvexHullShape>();
        for (auto& v : m.vertices) hull->addPoint(bt(v * scale), false);
        hull->recalcLocalAabb();
        return hull;
      }
      auto mesh = std::make_unique<btTriangleMesh>();
      int bad = 0;
      for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        int a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
        if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
          ++bad;
          continue;
        }
        mesh->addTriangle(bt(m.vertices[a] * scale), bt(m.vertices[b] * scale), bt(m.vertices[d] * scale));
      }
      if (bad || m.indices.size() % 3)
        log.warn("MeshCollider on '" + c.gameObject().path() + "': " + std::to_string(bad) +
                 " triangles with indices outside its " + std::to_string(nv) + " vertices were left out");
      if (mesh->getNumTriangles() == 0) return nullptr;
      auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
      meshOut = std::move(mesh);
      return shape;
    }
    case ShapeKind::Unknown: break;
  }
  return nullptr;
}

}  // namespace

void BulletWorld::detach(ColliderEntry& e) {
  ++shapesVersion_;
  if (e.scenery) {
    if (auto it = sceneryOwners_.find(e.scenery); it != sceneryOwners_.end() && --it->second <= 0)
      sceneryOwners_.erase(it);
    e.scenery = nullptr;
  }
  if (e.object) {
    world_->removeCollisionObject(e.object.get());
    e.object.reset();
  }
  std::erase(wakingTriggers_, &e);
  if (BodyEntry* b = e.body) {
    if (auto it = std::find(b->solids.begin(), b->solids.end(), &e); it != b->solids.end()) {
      b->solids.erase(it);
      // The compound must not keep a shape that is about to go; the rest is rebuilt next step.
      if (b->compound && e.shape) b->compound->removeChildShape(e.shape.get());
      b->compoundDirty = true;
    }
    std::erase(b->triggers, &e);
  }
  e.body = nullptr;
}

void BulletWorld::resolve(ColliderEntry& e) {
  e.resolved = true;
  Collider& c = *e.collider;
  BodyEntry* owner = nullptr;
  if (auto rb = c.attachedRigidbody(); rb && rb->physicsHandle) owner = static_cast<BodyEntry*>(rb->physicsHandle);
  if (e.shape && owner == e.body && e.trigger == c.isTrigger) return;  // nothing changed
  detach(e);
  e.shape.reset();
  e.mesh.reset();
  e.trigger = c.isTrigger;
  e.params = paramsOf(c, e.kind);
  if (owner) {
    attachToBody(e, *owner);
  } else {
    attachStatic(e);
    e.scenery = &c.gameObject();
    ++sceneryOwners_[e.scenery];
  }
}

void BulletWorld::attachStatic(ColliderEntry& e) {
  ++shapesVersion_;
  Collider& c = *e.collider;
  Pose w = poseIn(c.transform(), c.center, nullptr);
  e.shape = makeShape(c, e.kind, w.s, false, e.mesh, scene_.engine().log());
  e.pos = w.p;
  e.rot = w.r;
  e.scale = w.s;
  if (!e.shape) return;
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.shape.get());
  e.object->setWorldTransform(frame(w.p, w.r));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.object->setCollisionFlags(flags);
  e.object->setUserPointer(&e);
  e.object->setUserIndex(kKindCollider);
  e.object->forceActivationState(ISLAND_SLEEPING);
  world_->addCollisionObject(e.object.get(), e.trigger ? kStaticTrigger : kStatic,
                             e.trigger ? kMaskStaticTrigger : kMaskStatic);
  if (e.trigger) wakeTrigger(e);
}

void BulletWorld::wakeTrigger(ColliderEntry& e) {
  if (!e.object || e.object->getActivationState() == ACTIVE_TAG) return;
  e.object->forceActivationState(ACTIVE_TAG);
  wakingTriggers_.push_back(&e);
}

namespace {
// A collider's pose in its body's frame (the body object's pose moved to its centre of mass).
Pose poseInBody(const Collider& c, const Transform& bodyT, Vec3 bodyScale, Vec3 com) {
  Pose chain;
  if (&c.transform() == &bodyT) chain.p = c.center;
  else chain = poseIn(c.transform(), c.center, &bodyT);
  Pose out;
  out.p = bodyScale * (chain.p - com);
  out.r = chain.r;
  out.s = bodyScale * chain.s;
  return out;
}
}  // namespace

void BulletWorld::attachToBody(ColliderEntry& e, BodyEntry& b) {
  ++shapesVersion_;
  Collider& c = *e.collider;
  RigidBody& rb = *b.rb;
  Vec3 bodyScale = poseIn(rb.transform(), Vec3(0), nullptr).s;
  Pose rel = poseInBody(c, rb.transform(), bodyScale, rb.centerOfMass);
  e.shape = makeShape(c, e.kind, rel.s, true, e.mesh, scene_.engine().log());
  e.pos = rel.p;
  e.rot = rel.r;
  e.scale = rel.s;
  e.center = c.center;
  e.body = &b;
  if (!e.shape) return;
  if (!e.trigger) {
    auto at = std::lower_bound(b.solids.begin(), b.solids.end(), &e,
                               [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
    b.solids.insert(at, &e);
    b.compoundDirty = true;
    return;
  }
  // A trigger rides with its body as an object of its own.
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.shape.get());
  e.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  e.object->setUserPointer(&e);
  e.object->setUserIndex(kKindCollider);
  e.object->forceActivationState(DISABLE_DEACTIVATION);
  btTransform bodyFrame = b.body ? b.body->getWorldTransform()
                                 : frame(rb.transform().transformPoint(rb.centerOfMass), rb.transform().rotation());
  e.object->setWorldTransform(bodyFrame * frame(rel.p, rel.r));
  world_->addCollisionObject(e.object.get(), kBodyTrigger, kMaskBodyTrigger);
  b.triggers.push_back(&e);
}

void BulletWorld::buildBody(BodyEntry& b) {
  RigidBody& rb = *b.rb;
  Pose obj = poseIn(rb.transform(), Vec3(0), nullptr);
  Pose com = poseIn(rb.transform(), rb.centerOfMass, nullptr);
  b.scale = obj.s;
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-3f), nullptr, b.compound.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(kKindBody);
  b.body->setWorldTransform(frame(com.p, com.r));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  b.body->forceActivationState(DISABLE_DEACTIVATION);
  b.objPos = obj.p;
  b.objRot = obj.r;
  b.posed = true;
  b.kinematic = rb.isKinematic();
  b.compoundDirty = true;
}

void BulletWorld::rebuildCompound(BodyEntry& b) {
  ++shapesVersion_;
  RigidBody& rb = *b.rb;
  bool inWorld = b.body->isInWorld();
  if (inWorld) world_->removeRigidBody(b.body.get());
  auto compound = std::make_unique<btCompoundShape>();
  for (ColliderEntry* s : b.solids) compound->addChildShape(frame(s->pos, s->rot), s->shape.get());
  b.mass = std::max(rb.mass, 1e-3f);
  if (b.solids.empty()) {
    float i = 0.4f * b.mass * 0.25f;  // a ball of half a metre
    b.inertia = btVector3(i, i, i);
  } else {
    compound->calculateLocalInertia(b.mass, b.inertia);
  }
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  b.compoundDirty = false;
  applyKinematic(b);  // sets mass and flags and puts the body (back) into the world
  if (!inWorld) {
    b.body->setLinearVelocity(rb.isKinematic() ? btVector3(0, 0, 0) : bt(rb.cachedVelocity));
    b.body->setAngularVelocity(rb.isKinematic() ? btVector3(0, 0, 0) : bt(rb.cachedAngularVelocity));
  }
}

void BulletWorld::applyKinematic(BodyEntry& b) {
  ++shapesVersion_;
  RigidBody& rb = *b.rb;
  btRigidBody& body = *b.body;
  bool k = rb.isKinematic();
  if (body.isInWorld()) world_->removeRigidBody(&body);
  int flags = body.getCollisionFlags();
  if (k) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // Not static: Bullet then keeps it among the moving bodies and derives its velocity.
    body.setCollisionFlags((flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.setMassProps(b.mass, b.inertia);
    body.setCollisionFlags(flags & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    if (b.kinematic) {  // a body set free starts at rest
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  body.updateInertiaTensor();
  body.setInterpolationWorldTransform(body.getWorldTransform());
  // A dynamic body that rests for a while sleeps (Bullet steps it no more) until something
  // meets it or code moves it; kinematic bodies and vehicles never do.
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  body.forceActivationState(k || b.carriesVehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.setDeactivationTime(0);
  world_->addRigidBody(&body, kBody, kMaskBody);
  if (!rb.useGravity || k) {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  } else {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, kGravity, 0));
  }
  b.kinematic = k;
}

void BulletWorld::destroyBody(BodyEntry& b) {
  ++shapesVersion_;
  if (b.body) {
    for (auto& [id, v] : vehicles_)
      if (v->builtFor == b.body.get()) {
        v->vehicle.reset();
        v->raycaster.reset();
        v->builtFor = nullptr;
      }
    if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  }
  // Its colliders find their new place (another body, or the scenery) on the next step.
  for (ColliderEntry* s : std::vector<ColliderEntry*>(b.solids)) {
    detach(*s);
    s->resolved = false;
  }
  for (ColliderEntry* t : std::vector<ColliderEntry*>(b.triggers)) {
    detach(*t);
    t->resolved = false;
  }
  for (auto& [id, e] : colliders_)
    if (e->body == &b) {
      e->body = nullptr;
      e->resolved = false;
    }
  b.body.reset();
  b.compound.reset();
}

// ---- the step ----

void BulletWorld::invalidate(ColliderEntry& e) {
  detach(e);
  e.shape.reset();
  e.mesh.reset();
  e.resolved = false;
  structureDirty_ = true;
}

void BulletWorld::resolvePending() {
  if (!structureDirty_) return;
  structureDirty_ = false;
  for (auto& [id, b] : bodies_)
    if (!b->body && b->ref) buildBody(*b);
  for (auto& [id, e] : colliders_)
    if (!e->resolved && e->ref) resolve(*e);
}

void BulletWorld::sync() {
  resolvePending();
  std::vector<ColliderEntry*>& statics = statics_;
  statics.clear();
  takeMoves(statics);
  // What every body gets once its poses are known (obj: its object's pose; null when nothing
  // moved it or its parts since the last step).
  auto finish = [this](BodyEntry& b, const Pose* obj) {
    RigidBody& rb = *b.rb;
    if (std::max(rb.mass, 1e-3f) != b.mass && !b.kinematic) {
      float scale = std::max(rb.mass, 1e-3f) / b.mass;
      b.mass *= scale;
      b.inertia *= scale;
      b.body->setMassProps(b.mass, b.inertia);
      b.body->updateInertiaTensor();
    }
    // The damping of a drag is a power: taken again only when the drag changed.
    if (!b.dampingMade || rb.drag != b.dampedDrag || rb.angularDrag != b.dampedAngularDrag) {
      b.dampedDrag = rb.drag;
      b.dampedAngularDrag = rb.angularDrag;
      b.linearDamping = dampingFor(rb.drag);
      b.angularDamping = dampingFor(rb.angularDrag);
      b.dampingMade = true;
    }
    b.body->setDamping(b.linearDamping, b.angularDamping);
    if (!b.kinematic) {
      bool noGravity = (b.body->getFlags() & BT_DISABLE_WORLD_GRAVITY) != 0;
      if (noGravity == rb.useGravity) {
        b.body->setFlags(rb.useGravity ? b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                       : b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(rb.useGravity ? btVector3(0, kGravity, 0) : btVector3(0, 0, 0));
      }
    }
    // Kinematic bodies follow their transform (Bullet derives their velocity from the move);
    // a dynamic body whose transform was moved by code is teleported, keeping its velocity.
    // Unmoved (no pose), a kinematic body stays where it is and a dynamic one where it went.
    if (obj) {
      Vec3 comWorld = obj->p + obj->r * (b.scale * rb.centerOfMass);
      if (b.kinematic) {
        b.body->setWorldTransform(frame(comWorld, obj->r));
      } else if (obj->p != b.objPos || obj->r != b.objRot) {
        b.body->setWorldTransform(frame(comWorld, obj->r));
        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
      }
      b.objPos = obj->p;
      b.objRot = obj->r;
    }
    b.preStepVelocity = vec(b.body->getLinearVelocity());
    if (!b.pushes.empty()) {
      if (!b.kinematic) {
        btVector3 com = b.body->getCenterOfMassPosition();
        for (auto& p : b.pushes) {
          btVector3 rel = bt(p.position) - com;
          switch (p.mode) {
            case ForceMode::Force: b.body->applyForce(bt(p.force), rel); break;
            case ForceMode::Acceleration: b.body->applyForce(bt(p.force * b.mass), rel); break;
            case ForceMode::Impulse: b.body->applyImpulse(bt(p.force), rel); break;
            case ForceMode::VelocityChange: b.body->applyImpulse(bt(p.force * b.mass), rel); break;
          }
        }
      }
      b.pushes.clear();
    }
    syncTriggers(b, obj == nullptr);
  };
  // Bodies: shape changes, flags, poses moved by code, queued pushes. A body asleep that
  // nothing touched is skipped; one that something did is woken.
  for (BodyEntry* bp : bodyList()) {
    BodyEntry& b = *bp;
    if (!b.ref || !b.body) continue;
    RigidBody& rb = *b.rb;
    const bool asleep = b.body->getActivationState() == ISLAND_SLEEPING;
    if (asleep && !b.touched && b.pushes.empty() && !b.compoundDirty && rb.isKinematic() == b.kinematic &&
        std::max(rb.mass, 1e-3f) == b.mass && rb.drag == b.drag && rb.angularDrag == b.angularDrag &&
        rb.useGravity == b.gravity) {
      b.preStepVelocity = Vec3(0);
      continue;
    }
    b.touched = false;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.gravity = rb.useGravity;
    if (asleep) b.body->activate(true);
    // Nothing moved the body or its colliders since their poses were made (the write-back's
    // poses are the body's own): the poses stand, unless code changed a collider's size or centre.
    const bool samePoses = !b.partsMoved && b.reposed && !b.compoundDirty && rb.centerOfMass == b.com &&
                           rb.isKinematic() == b.kinematic && partsAsMade(b);
    b.partsMoved = false;
    if (samePoses) {
      resolvePending();
      finish(b, nullptr);
      continue;
    }
    b.reposed = true;
    b.com = rb.centerOfMass;
    Pose obj = poseIn(rb.transform(), Vec3(0), nullptr);
    if (obj.s != b.scale) {
      b.scale = obj.s;
      for (ColliderEntry* s : std::vector<ColliderEntry*>(b.solids)) invalidate(*s);
      for (ColliderEntry* t : std::vector<ColliderEntry*>(b.triggers)) invalidate(*t);
    }
    bool childMoved = false;
    for (ColliderEntry* s : std::vector<ColliderEntry*>(b.solids)) {
      Collider& c = *s->collider;
      Pose rel = poseInBody(c, rb.transform(), b.scale, rb.centerOfMass);
      if (rel.s != s->scale || paramsOf(c, s->kind) != s->params) {
        invalidate(*s);
        continue;
      }
      s->center = c.center;
      if (rel.p != s->pos || rel.r != s->rot) {
        s->pos = rel.p;
        s->rot = rel.r;
        childMoved = true;
      }
    }
    resolvePending();  // shapes that changed are rebuilt before the compound is
    if (b.compoundDirty) {
      rebuildCompound(b);
    } else if (childMoved) {
      for (int i = 0; i < static_cast<int>(b.solids.size()); ++i)
        b.compound->updateChildTransform(i, frame(b.solids[i]->pos, b.solids[i]->rot), false);
      b.compound->recalculateLocalAabb();
    }
    if (rb.isKinematic() != b.kinematic) {
      applyKinematic(b);
      b.reposed = false;  // a body made kinematic follows its transform from this step on
    }
    finish(b, &obj);
  }
  syncStatics(statics);
  resolvePending();
  for (BodyEntry* b : bodyList())
    if (b->body && b->compoundDirty) rebuildCompound(*b);
  syncVehicles();
}

const std::vector<BulletWorld::BodyEntry*>& BulletWorld::bodyList() {
  if (bodyListVersion_ != bodiesVersion_) {
    bodyList_.clear();
    for (auto& [id, b] : bodies_) bodyList_.push_back(b.get());
    bodyListVersion_ = bodiesVersion_;
  }
  return bodyList_;
}

// Triggers riding a body follow it as objects of their own.
void BulletWorld::syncTriggers(BodyEntry& b, bool samePoses) {
  RigidBody& rb = *b.rb;
  if (samePoses) {  // their places on the body stand (partsAsMade checked their sizes)
    for (ColliderEntry* e : b.triggers)
      if (e->ref && e->resolved && e->object)
        e->object->setWorldTransform(b.body->getWorldTransform() * frame(e->pos, e->rot));
    return;
  }
  for (ColliderEntry* ep : std::vector<ColliderEntry*>(b.triggers)) {
    ColliderEntry& e = *ep;
    if (!e.ref || !e.resolved || !e.object) continue;
    Collider& c = *e.collider;
    e.center = c.center;
    Pose rel = poseInBody(c, rb.transform(), b.scale, rb.centerOfMass);
    if (rel.s != e.scale || paramsOf(c, e.kind) != e.params) {
      invalidate(e);
      continue;
    }
    e.pos = rel.p;
    e.rot = rel.r;
    e.object->setWorldTransform(b.body->getWorldTransform() * frame(rel.p, rel.r));
  }
}

// Every collider of the body has the size and centre its pose in the body was made with.
bool BulletWorld::partsAsMade(const BodyEntry& b) const {
  auto same = [](const ColliderEntry* e) {
    return !e->ref || (paramsOf(*e->collider, e->kind) == e->params && e->collider->center == e->center);
  };
  return std::all_of(b.solids.begin(), b.solids.end(), same) && std::all_of(b.triggers.begin(), b.triggers.end(), same);
}

// Whether a collider sits at or below t (a move elsewhere below a body leaves its shape alone).
bool BulletWorld::holdsColliders(const Transform& t) const {
  if (colliderOwners_.count(&t.gameObject())) return true;
  return std::any_of(t.children().begin(), t.children().end(),
                     [this](const Transform* c) { return holdsColliders(*c); });
}

void BulletWorld::transformMoved(Transform& t) {
  if (writingBack_) return;  // the write-back knows the poses it writes
  // A move already known to reach no collider and no body (a camera, a floating arrow) has
  // nothing to tell the next step. It stays unreported, so its next write asks again.
  if (reachTree_ == scene_.hierarchyVersion() && reachBodies_ == bodiesVersion_ && reachShapes_ == shapesVersion_)
    if (auto it = reach_.find(&t); it != reach_.end() && it->second.bodies.empty() && it->second.statics.empty())
      return;
  t.moveReported = true;
  moved_.emplace_back(&t);
}

BulletWorld::BodyEntry* BulletWorld::bodyAt(const Transform* t) const {
  auto it = std::lower_bound(bodyTransforms_.begin(), bodyTransforms_.end(), t,
                             [](const auto& x, const Transform* y) { return x.first < y; });
  return it != bodyTransforms_.end() && it->first == t ? it->second : nullptr;
}

// What a move of `t` reaches: the static colliders at or below it, and the bodies at or below
// it (they are re-posed even when asleep). Everything below a body moves with that body, so the
// search for scenery stops there.
void BulletWorld::collectMoved(const Transform& t, bool scenery, Reach& out) const {
  if (BodyEntry* b = bodyAt(&t)) {
    out.bodies.push_back({b, true});
    scenery = false;
  }
  if (scenery && sceneryOwners_.count(&t.gameObject()))
    for (auto& comp : t.gameObject().components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->physicsHandle) {
        auto* e = static_cast<ColliderEntry*>(c->physicsHandle);
        if (!e->body) out.statics.push_back(e);
      }
  for (const Transform* ch : t.children()) collectMoved(*ch, scenery, out);
}

// What a move of t reaches: the bodies above it (touched; their shape moved too when colliders
// sit at or below t), and what collectMoved finds at and below it.
void BulletWorld::findReach(const Transform& t, Reach& out) {
  bool underBody = false;
  int parts = -1;  // whether colliders sit at or below t, found when first needed
  for (const Transform* p = t.parent(); p; p = p->parent())
    if (BodyEntry* b = bodyAt(p)) {
      if (parts < 0) parts = holdsColliders(t) ? 1 : 0;
      out.bodies.push_back({b, parts == 1});
      underBody = true;
    }
  // Bodies below bodies are rare; without them a move below a body reaches nothing else. (Found
  // again when the bodies or the shape of the tree changed.)
  if (nestedTree_ != scene_.hierarchyVersion() || nestedBodies_ != bodiesVersion_) {
    nested_ = false;
    for (auto& [bt, b] : bodyTransforms_)
      for (const Transform* p = bt->parent(); p && !nested_; p = p->parent()) nested_ = bodyAt(p) != nullptr;
    nestedTree_ = scene_.hierarchyVersion();
    nestedBodies_ = bodiesVersion_;
  }
  if (underBody && !nested_) {
    if (BodyEntry* b = bodyAt(&t)) out.bodies.push_back({b, true});
    return;
  }
  collectMoved(t, !underBody, out);
}

// Takes in the moves reported since the last step: bodies they reach are marked, static
// colliders they reach are listed in creation order.
void BulletWorld::takeMoves(std::vector<ColliderEntry*>& statics) {
  if (moved_.empty()) return;
  if (bodiesChanged_) {
    bodiesChanged_ = false;
    bodyTransforms_.clear();
    for (auto& [id, b] : bodies_) bodyTransforms_.emplace_back(&b->rb->transform(), b.get());
    std::sort(bodyTransforms_.begin(), bodyTransforms_.end());
  }
  if (reachTree_ != scene_.hierarchyVersion() || reachBodies_ != bodiesVersion_ || reachShapes_ != shapesVersion_) {
    reach_.clear();
    reachTree_ = scene_.hierarchyVersion();
    reachBodies_ = bodiesVersion_;
    reachShapes_ = shapesVersion_;
  }
  for (auto& ref : moved_)
    if (Transform* t = ref.tryGet()) {
      t->moveReported = false;
      auto [it, fresh] = reach_.try_emplace(t);
      if (fresh) findReach(*t, it->second);
      for (auto& [b, parts] : it->second.bodies) {
        b->touched = true;
        if (parts) b->partsMoved = true;
      }
      statics.insert(statics.end(), it->second.statics.begin(), it->second.statics.end());
    }
  moved_.clear();
  std::sort(statics.begin(), statics.end(),
            [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
  statics.erase(std::unique(statics.begin(), statics.end()), statics.end());
}

// Static scenery that code moved since the last step.
void BulletWorld::syncStatics(const std::vector<ColliderEntry*>& statics) {
  for (ColliderEntry* ep : statics) {
    ColliderEntry& e = *ep;
    if (!e.ref || !e.resolved || e.body) continue;
    Collider& c = *e.collider;
    Pose w = poseIn(c.transform(), c.center, nullptr);
    if (w.s != e.scale || paramsOf(c, e.kind) != e.params) {
      invalidate(e);
      continue;
    }
    if (e.object && (w.p != e.pos || w.r != e.rot)) {
      e.pos = w.p;
      e.rot = w.r;
      e.object->setWorldTransform(frame(w.p, w.r));
      world_->updateSingleAabb(e.object.get());
      if (e.trigger) wakeTrigger(e);
    }
  }
}

void BulletWorld::syncVehicles() {
  for (auto& [id, vp] : vehicles_) {
    VehicleEntry& v = *vp;
    btRigidBody* body = nullptr;
    if (RigidBody* rb = v.chassis.tryGet(); rb && rb->physicsHandle) {
      auto* b = static_cast<BodyEntry*>(rb->physicsHandle);
      if (b->body && b->body->isInWorld()) body = b->body.get();
    }
    if (v.vehicle && v.builtFor != body) {
      v.vehicle.reset();
      v.raycaster.reset();
      v.builtFor = nullptr;
    }
    if (v.vehicle || !body) continue;
    RigidBody& rb = *v.chassis;
    auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
    const VehicleSetup& s = v.setup;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = s.suspensionStiffness;
    tuning.m_suspensionDamping = s.suspensionDamping;
    tuning.m_suspensionCompression = s.suspensionCompression;
    tuning.m_maxSuspensionTravelCm = s.maxSuspensionTravel * 100;
    tuning.m_frictionSlip = s.frictionSlip;
    float perWheel = s.wheels.empty() ? 1.0f : static_cast<float>(s.wheels.size());
    tuning.m_maxSuspensionForce =
        s.maxSuspensionForce > 0 ? s.maxSuspensionForce : std::max(rb.mass, 1.0f) * 9.81f * 4.0f / perWheel;
    v.raycaster = std::make_unique<ChassisRaycaster>(world_.get(), body);
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, body, v.raycaster.get());
    v.vehicle->setCoordinateSystem(0, 1, 2);
    for (const WheelSetup& w : s.wheels) {
      Vec3 hard = b->scale * (w.position + Vec3(0, w.suspensionRestLength, 0) - rb.centerOfMass);
      btWheelInfo& wi = v.vehicle->addWheel(bt(hard), btVector3(0, -1, 0), btVector3(-1, 0, 0), w.suspensionRestLength,
                                            w.radius, tuning, w.front);
      wi.m_rollInfluence = s.rollInfluence;
    }
    b->carriesVehicle = true;
    b->body->forceActivationState(DISABLE_DEACTIVATION);  // the wheels push it without waking it
    v.vehicle->resetSuspension();
    for (int i = 0; i < v.vehicle->getNumWheels(); ++i) v.vehicle->updateWheelTransform(i, false);
    v.builtFor = body;
  }
}

void BulletWorld::writeBack() {
  writingBack_ = true;
  for (BodyEntry* bp : bodyList()) {
    BodyEntry& b = *bp;
    if (!b.body || b.kinematic) continue;
    // A sleeping body has not moved since the step that put it to sleep wrote it back (asked
    // before its reference, so the many sleeping bodies cost one look each).
    const bool asleep = b.body->getActivationState() == ISLAND_SLEEPING;
    if (asleep && b.writtenAsleep) continue;
    if (!b.ref) continue;
    b.writtenAsleep = asleep;
    RigidBody& rb = *b.rb;
    const btTransform& t = b.body->getWorldTransform();
    Quat r = quat(t.getRotation());
    Vec3 objPos = vec(t.getOrigin()) - r * (b.scale * rb.centerOfMass);
    Transform& tr = rb.transform();
    tr.setPosition(objPos);
    tr.setRotation(r);
    // What the transform holds now (after its own rounding) is what the next step compares with.
    Pose seen = poseIn(tr, Vec3(0), nullptr);
    b.objPos = seen.p;
    b.objRot = seen.r;
  }
  writingBack_ = false;
}

void BulletWorld::step(float dt) {
  sync();
  // Vehicles push their chassis before the step rather than after it (as a world action would),
  // so suspension and gravity meet in the same integration: a truck at rest reads zero velocity.
  // A held (kinematic) chassis has no mass for the suspension to carry: its wheels wait.
  for (auto& [id, v] : vehicles_)
    if (v->vehicle && !v->builtFor->isStaticOrKinematicObject()) v->vehicle->updateAction(world_.get(), dt);
  world_->stepSimulation(dt, 0);
  // Their pairs are made: they sleep again (a pair of two sleeping objects keeps its touches).
  for (ColliderEntry* e : wakingTriggers_)
    if (e->object) e->object->forceActivationState(ISLAND_SLEEPING);
  wakingTriggers_.clear();
  ++steps_;
  writeBack();
  dispatchEvents();
}

// ---- events ----

namespace {
// A pair of colliders touching in a manifold (a: the lower id), at one or more of its points.
struct Touch {
  long lo, hi;
  BulletWorld::ColliderEntry* a;
  BulletWorld::ColliderEntry* b;
  bool swapped;  // body0 of the manifold is b
  const btPersistentManifold* manifold;
  int seq;               // place in manifold order, which orders the touches of one pair
  int slot = 0;          // its place in the step's list of every touch (lastTouches)
  long* seen = nullptr;  // the stamp of its contact pair, once it has one
};
}  // namespace

// The lists one step's events are gathered in, kept from step to step so a step allocates
// nothing once they have grown to the scene's size.
struct BulletWorld::EventScratch {
  struct TriggerEvent {
    PairKey key;
    TriggerPhase phase;
    Pair pair;  // kept for exits only: the others read the pair as it is when they are delivered
    int seq;    // orders the events of one pair: enter, stay, exit as they were found
  };
  struct Begin {
    PairKey key;
    Pair pair;
    std::vector<ContactPoint> contacts;  // normals point toward pair.a
  };
  std::vector<Touch> touches;
  // A manifold's touches as the last step found them. A manifold whose two objects were asleep
  // (or static) then and are now was not refreshed by the step between (Bullet leaves pairs of
  // resting objects alone): its touches are taken over without reading its points again.
  struct Memo {
    const btPersistentManifold* manifold = nullptr;
    const btCollisionObject *body0 = nullptr, *body1 = nullptr;
    unsigned long shapes = 0;
    long step = -1;
    bool quiet = false;
    int first = 0, count = 0;  // in lastTouches
  };
  std::vector<Memo> memos;
  std::vector<Touch> lastTouches;  // the touches of the last step, in manifold order
  std::vector<Touch> nextTouches;
  std::vector<TriggerEvent> triggerEvents;
  std::vector<Begin> begins;
  std::vector<PairKey> seenTriggers;
};

void BulletWorld::dispatchEvents() {
  auto entryOf = [](const btCollisionObject* o, int index) -> ColliderEntry* {
    if (o->getUserIndex() == kKindCollider) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() != kKindBody) return nullptr;
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[index];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
  };
  // The touching pairs of every manifold, grouped by pair in id order (manifold order within).
  if (!scratch_) scratch_ = std::make_unique<EventScratch>();
  EventScratch& sc = *scratch_;
  std::vector<Touch>& touches = sc.touches;
  touches.clear();
  // Every touch of this step, in manifold order; `touches` gets those that need their pair looked
  // at (a resting contact pair found last step has nothing to tell and only goes on).
  std::vector<Touch>& all = sc.nextTouches;
  all.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  std::size_t stamped = 0;  // contact pairs given this step's stamp
  if (static_cast<int>(sc.memos.size()) < manifolds) sc.memos.resize(static_cast<std::size_t>(manifolds));
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    EventScratch::Memo& memo = sc.memos[static_cast<std::size_t>(i)];
    const bool quiet = !m->getBody0()->isActive() && !m->getBody1()->isActive();
    const std::size_t mine = touches.size();
    if (quiet && memo.quiet && memo.manifold == m && memo.body0 == m->getBody0() && memo.body1 == m->getBody1() &&
        memo.shapes == shapesVersion_ && memo.step == steps_ - 1) {
      bool live = true;
      for (int k = memo.first; k < memo.first + memo.count && live; ++k)
        live = sc.lastTouches[static_cast<std::size_t>(k)].a->ref && sc.lastTouches[static_cast<std::size_t>(k)].b->ref;
      if (live) {
        const int first = static_cast<int>(all.size());
        for (int k = memo.first; k < memo.first + memo.count; ++k) {
          Touch t = sc.lastTouches[static_cast<std::size_t>(k)];
          t.slot = static_cast<int>(all.size());
          all.push_back(t);
          if (t.seen && !t.a->trigger && !t.b->trigger) {
            if (*t.seen != steps_) {
              *t.seen = steps_;
              ++stamped;
            }
            continue;
          }
          t.seq = static_cast<int>(touches.size());
          touches.push_back(t);
        }
        memo.step = steps_;
        memo.first = first;
        continue;
      }
    }
    memo.manifold = m;
    memo.body0 = m->getBody0();
    memo.body1 = m->getBody1();
    memo.shapes = shapesVersion_;
    memo.step = steps_;
    memo.quiet = quiet;
    memo.first = static_cast<int>(all.size());
    const int n = m->getNumContacts();
    int last0 = -2, last1 = -2;  // the child indices of the last point taken: its pair is known
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouch) continue;
      if (pt.m_index0 == last0 && pt.m_index1 == last1) continue;
      ColliderEntry* c0 = entryOf(m->getBody0(), pt.m_index0);
      ColliderEntry* c1 = entryOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->ref || !c1->ref) continue;
      bool swapped = c0->id > c1->id;
      Touch t{std::min(c0->id, c1->id),
              std::max(c0->id, c1->id),
              swapped ? c1 : c0,
              swapped ? c0 : c1,
              swapped,
              m,
              static_cast<int>(touches.size()),
              static_cast<int>(all.size())};
      bool known = false;
      for (std::size_t k = mine; k < touches.size() && !known; ++k)
        known = touches[k].lo == t.lo && touches[k].hi == t.hi;
      if (!known) {
        touches.push_back(t);
        all.push_back(t);
      }
      last0 = pt.m_index0;
      last1 = pt.m_index1;
    }
    memo.count = static_cast<int>(all.size()) - memo.first;
  }
  std::swap(sc.lastTouches, all);  // `all` is not used below
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    return x.lo != y.lo ? x.lo < y.lo : x.hi != y.hi ? x.hi < y.hi : x.seq < y.seq;
  });

  using TriggerEvent = EventScratch::TriggerEvent;
  using Begin = EventScratch::Begin;
  std::vector<TriggerEvent>& triggerEvents = sc.triggerEvents;
  std::vector<Begin>& begins = sc.begins;
  // The pairs of this step replace those of the last in place: pairs that go on keep their entry.
  std::vector<PairKey>& seenTriggers = sc.seenTriggers;
  triggerEvents.clear();
  begins.clear();
  seenTriggers.clear();
  auto event = [&triggerEvents](PairKey key, TriggerPhase phase, Pair pair) {
    triggerEvents.push_back({key, phase, std::move(pair), static_cast<int>(triggerEvents.size())});
  };
  for (std::size_t g = 0; g < touches.size();) {
    std::size_t end = g + 1;
    while (end < touches.size() && touches[end].lo == touches[g].lo && touches[end].hi == touches[g].hi) ++end;
    const Touch& first = touches[g];
    PairKey key{first.lo, first.hi};
    auto& pairs = first.a->trigger || first.b->trigger ? triggerPairs_ : contactPairs_;
    auto at = pairs.lower_bound(key);
    const bool fresh = at == pairs.end() || at->first != key;
    if (fresh) at = pairs.emplace_hint(at, key, Pair{first.a->ref, first.b->ref});
    if (&pairs == &triggerPairs_) {
      seenTriggers.push_back(key);
      if (fresh) event(key, TriggerPhase::Enter, {});
      event(key, TriggerPhase::Stay, {});
    } else {
      if (at->second.seen != steps_) {
        at->second.seen = steps_;
        ++stamped;
      }
      for (std::size_t k = g; k < end; ++k)
        sc.lastTouches[static_cast<std::size_t>(touches[k].slot)].seen = &at->second.seen;
      if (fresh) {
        Begin b{key, Pair{first.a->ref, first.b->ref}, {}};
        // The touching points of the pair, in manifold and point order.
        for (std::size_t k = g; k < end; ++k) {
          const btPersistentManifold& m = *touches[k].manifold;
          for (int j = 0; j < m.getNumContacts() && static_cast<int>(b.contacts.size()) < kMaxContactsPerEvent; ++j) {
            const btManifoldPoint& pt = m.getContactPoint(j);
            if (pt.getDistance() > kTouch) continue;
            ColliderEntry* c0 = entryOf(m.getBody0(), pt.m_index0);
            ColliderEntry* c1 = entryOf(m.getBody1(), pt.m_index1);
            if (!(c0 == first.a && c1 == first.b) && !(c0 == first.b && c1 == first.a)) continue;
            ContactPoint cp;
            cp.point = (vec(pt.getPositionWorldOnA()) + vec(pt.getPositionWorldOnB())) * 0.5f;
            // Bullet's normal points from body1 toward body0.
            cp.normal = touches[k].swapped ? -vec(pt.m_normalWorldOnB) : vec(pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            b.contacts.push_back(cp);
          }
        }
        begins.push_back(std::move(b));
      }
    }
    g = end;
  }
  // Pairs not seen this step are over; trigger pairs end with an exit. Both lists are sorted.
  auto endUnseen = [](std::map<PairKey, Pair>& pairs, const std::vector<PairKey>& seen, auto&& ended) {
    auto s = seen.begin();
    for (auto it = pairs.begin(); it != pairs.end();) {
      while (s != seen.end() && *s < it->first) ++s;
      if (s != seen.end() && *s == it->first) {
        ++it;
        continue;
      }
      ended(it->first, it->second);
      it = pairs.erase(it);
    }
  };
  endUnseen(triggerPairs_, seenTriggers,
            [&](const PairKey& k, Pair& p) { event(k, TriggerPhase::Exit, std::move(p)); });
  // Contact pairs found this step (here or, resting, in the loop over manifolds) carry its stamp.
  // (When every pair got it, none is over and the walk is saved.)
  if (stamped != contactPairs_.size())
    for (auto it = contactPairs_.begin(); it != contactPairs_.end();)
      it = it->second.seen == steps_ ? std::next(it) : contactPairs_.erase(it);
  std::sort(triggerEvents.begin(), triggerEvents.end(), [](const TriggerEvent& x, const TriggerEvent& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });

  // Callbacks may switch colliders off (which delivers their exits at once and drops their
  // pairs), so every event checks that its pair is still there.
  Engine& engine = scene_.engine();
  auto deliver = [&](TriggerPhase phase, Collider& self, Collider& other) {
    auto* e = static_cast<ColliderEntry*>(self.physicsHandle);
    if (e) engine.dispatchTrigger(phase, self, bodyObjectOf(*e), other);
    else engine.dispatchTrigger(phase, self, other);
  };
  for (auto& ev : triggerEvents) {
    Pair p;
    if (ev.phase != TriggerPhase::Exit) {
      auto it = triggerPairs_.find(ev.key);
      if (it == triggerPairs_.end()) continue;
      p = it->second;
    } else {
      p = std::move(ev.pair);
    }
    if (p.a && p.b) deliver(ev.phase, *p.a, *p.b);
    if (ev.phase != TriggerPhase::Exit && !triggerPairs_.count(ev.key)) continue;
    if (p.a && p.b) deliver(ev.phase, *p.b, *p.a);
  }
  auto velocityOf = [](const Collider& c) {
    if (auto rb = c.attachedRigidbody(); rb && rb->physicsHandle)
      return static_cast<BodyEntry*>(rb->physicsHandle)->preStepVelocity;
    return Vec3(0);
  };
  for (auto& bg : begins) {
    const PairKey& key = bg.key;
    if (!contactPairs_.count(key)) continue;
    for (int side = 0; side < 2; ++side) {
      if (!bg.pair.a || !bg.pair.b || !contactPairs_.count(key)) break;
      Collider& self = side == 0 ? *bg.pair.a : *bg.pair.b;
      Collider& other = side == 0 ? *bg.pair.b : *bg.pair.a;
      Collision col;
      col.collider = Ref<Collider>(&other);
      col.gameObject = Ref<GameObject>(&other.gameObject());
      col.rigidbody = other.attachedRigidbody();
      col.relativeVelocity = velocityOf(other) - velocityOf(self);
      col.contacts = bg.contacts;
      if (side == 1)
        for (auto& cp : col.contacts) cp.normal = -cp.normal;
      if (auto* e = static_cast<ColliderEntry*>(self.physicsHandle))
        engine.dispatchCollision(self, bodyObjectOf(*e), col);
      else engine.dispatchCollision(self, col);
    }
  }
}

// What attachedRigidbody() would find, found again only when the tree or the bodies changed.
GameObject* BulletWorld::bodyObjectOf(ColliderEntry& e) {
  if (e.bodyObjectTree != scene_.hierarchyVersion() || e.bodyObjectBodies != bodiesVersion_) {
    auto body = e.collider->attachedRigidbody();
    e.bodyObject = body ? &body->gameObject() : nullptr;
    e.bodyObjectTree = scene_.hierarchyVersion();
    e.bodyObjectBodies = bodiesVersion_;
  }
  return e.bodyObject;
}

// ---- bodies ----

void BulletWorld::setKinematic(RigidBody& rb, bool kinematic) {
  (void)kinematic;
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (b && b->body) applyKinematic(*b);
}

Vec3 BulletWorld::velocity(const RigidBody& rb) const {
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (b && b->body) return vec(b->body->getLinearVelocity());
  return rb.cachedVelocity;
}

void BulletWorld::setVelocity(RigidBody& rb, Vec3 v) {
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (b && b->body && !b->kinematic) {
    b->body->setLinearVelocity(bt(v));
    b->body->activate(true);
  }
}

Vec3 BulletWorld::angularVelocity(const RigidBody& rb) const {
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (b && b->body) return vec(b->body->getAngularVelocity());
  return rb.cachedAngularVelocity;
}

void BulletWorld::setAngularVelocity(RigidBody& rb, Vec3 w) {
  auto* b = static_cast<BodyEntry*>(rb.physicsHandle);
  if (b && b->body && !b->kinematic) {
    b->body->setAngularVelocity(bt(w));
    b->body->activate(true);
  }
}

void BulletWorld::addForceAtPosition(RigidBody& rb, Vec3 force, Vec3 position, ForceMode mode) {
  // Queued: applied when the next step starts, so a push given after a step (in a collision
  // callback) acts during the next one, and a body made dynamic just before still gets it.
  if (auto* b = static_cast<BodyEntry*>(rb.physicsHandle)) b->pushes.push_back({force, position, mode});
}

// ---- vehicles and queries ----

int BulletWorld::addVehicle(RigidBody& chassis, const VehicleSetup& setup) {
  auto v = std::make_unique<VehicleEntry>();
  v->chassis = Ref<RigidBody>(&chassis);
  v->setup = setup;
  int id = nextVehicle_++;
  vehicles_[id] = std::move(v);
  syncVehicles();
  return id;
}

void BulletWorld::removeVehicle(int id) {
  auto it = vehicles_.find(id);
  if (it == vehicles_.end()) return;
  vehicles_.erase(it);
}

int BulletWorld::wheelCount(int id) const {
  btRaycastVehicle* v = vehicle(id);
  return v ? v->getNumWheels() : 0;
}

void BulletWorld::driveWheel(int id, int wheel, const WheelDrive& drive) {
  btRaycastVehicle* v = vehicle(id);
  if (!v || wheel < 0 || wheel >= v->getNumWheels()) return;
  v->applyEngineForce(drive.engineForce, wheel);
  v->setBrake(drive.brake, wheel);
  v->setSteeringValue(drive.steering, wheel);
}

WheelPose BulletWorld::wheelPose(int id, int wheel) const {
  btRaycastVehicle* v = vehicle(id);
  if (!v || wheel < 0 || wheel >= v->getNumWheels()) return {};
  const btWheelInfo& info = v->getWheelInfo(wheel);
  return {info.m_suspensionRestLength1 - info.m_raycastInfo.m_suspensionLength, info.m_steering, info.m_rotation};
}

btRaycastVehicle* BulletWorld::vehicle(int id) const {
  auto it = vehicles_.find(id);
  if (it == vehicles_.end() || !it->second->chassis) return nullptr;
  return it->second->vehicle.get();
}

bool BulletWorld::raycast(Vec3 from, Vec3 direction, float maxDistance, RaycastHit& hit,
                          const RigidBody* passThrough) const {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return false;
  btVector3 a = bt(from), b = bt(from + direction / len * maxDistance);
  const btCollisionObject* skip = nullptr;
  if (passThrough && passThrough->physicsHandle && &passThrough->gameObject().scene() == &scene_)
    skip = static_cast<const BodyEntry*>(passThrough->physicsHandle)->body.get();
  SolidRay ray(a, b, skip);
  world_->rayTest(a, b, ray);
  if (!ray.hasHit()) return false;
  ColliderEntry* e = nullptr;
  if (ray.m_collisionObject->getUserIndex() == kKindCollider) {
    e = static_cast<ColliderEntry*>(ray.m_collisionObject->getUserPointer());
  } else if (ray.m_collisionObject->getUserIndex() == kKindBody) {
    auto* body = static_cast<BodyEntry*>(ray.m_collisionObject->getUserPointer());
    if (ray.childIndex >= 0 && ray.childIndex < static_cast<int>(body->solids.size())) e = body->solids[ray.childIndex];
  }
  hit.point = vec(ray.m_hitPointWorld);
  hit.normal = glm::normalize(vec(ray.m_hitNormalWorld));
  hit.distance = ray.m_closestHitFraction * maxDistance;
  hit.collider = e ? e->ref : Ref<Collider>();
  return true;
}

}  // namespace sc
