// The game's headless frame against a bare Bullet world holding the same bodies.
//
// Each level of the city is loaded, driven for a second, and then a copy of its Bullet world is
// made: the same shapes, poses, masses, flags and vehicles in a plain btDiscreteDynamicsWorld
// with nothing of ours around it. Every round then runs one game frame of exactly one fixed
// step and one bare step, interleaved, so both see the same load on a busy machine. The
// counters are the medians (µs) and their ratio, the figure the game's frame is judged by:
//
//   build/release/bench/bench_LevelFrameBench --benchmark_counters_tabular=true
//
// BM_LevelFrame/L is level L; BM_CityScale/K is level 2 with the city's static colliders
// copied K times side by side (1, 2, 4, 8), to see that the frame grows only as the step does.
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using Clock = std::chrono::steady_clock;

// The game on a level, its vehicle driving, so its wheels cast and its body meets the world
// every step.
struct Game : bench::Game {
  explicit Game(int level) : bench::Game(level) {
    if (!ok) return;
    engine.loadSceneNow("City_Scene");
    engine.runFrames(60);
    if (auto car = DrivingController::current()) {
      car->externalInput = true;
      car->throttleInput = 0.3f;
    }
    engine.runFrames(10);
  }
  BulletWorld& world() { return *BulletWorld::of(engine.scene()); }
};

// Wheel rays that skip the chassis and triggers, as the game's do.
class SkipChassisRaycaster : public btVehicleRaycaster {
 public:
  SkipChassisRaycaster(btCollisionWorld* w, const btCollisionObject* chassis) : world_(w), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* skip;
      Ray(const btVector3& a, const btVector3& b, const btCollisionObject* s)
          : ClosestRayResultCallback(a, b), skip(s) {
        // The game's rays: solids only, with the precise cast.
        m_collisionFilterGroup = 16;
        m_collisionFilterMask = 1 | 4;
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      }
      bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return o != skip && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(p);
      }
    } ray(from, to, chassis_);
    world_->rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    if (auto* b = btRigidBody::upcast(ray.m_collisionObject)) return const_cast<btRigidBody*>(b);
    return &btTypedConstraint::getFixedBody();
  }

 private:
  btCollisionWorld* world_;
  const btCollisionObject* chassis_;
};

// A plain Bullet world with copies of another's objects (sharing their shapes).
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btVehicleRaycaster>> raycasters;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  BareWorld(btDiscreteDynamicsWorld& from, const std::vector<btRaycastVehicle*>& fromVehicles) {
    world.setGravity(from.getGravity());
    world.getSolverInfo() = from.getSolverInfo();
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.setForceUpdateAllAabbs(false);
    // The same pair filter (colliders of one body never meet); it reads the copied user data.
    world.getPairCache()->setOverlapFilterCallback(from.getPairCache()->getOverlapFilterCallback());
    std::map<const btCollisionObject*, btRigidBody*> copies;
    auto& all = from.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
      btCollisionObject* o = all[i];
      int group = o->getBroadphaseHandle()->m_collisionFilterGroup;
      int mask = o->getBroadphaseHandle()->m_collisionFilterMask;
      if (auto* rb = btRigidBody::upcast(o)) {
        btScalar inv = rb->getInvMass();
        btVector3 ii = rb->getInvInertiaDiagLocal();
        btVector3 inertia(ii.x() > 0 ? 1 / ii.x() : 0, ii.y() > 0 ? 1 / ii.y() : 0, ii.z() > 0 ? 1 / ii.z() : 0);
        btRigidBody::btRigidBodyConstructionInfo info(inv > 0 ? 1 / inv : 0, nullptr, rb->getCollisionShape(), inertia);
        info.m_startWorldTransform = rb->getWorldTransform();
        info.m_linearDamping = rb->getLinearDamping();
        info.m_angularDamping = rb->getAngularDamping();
        info.m_friction = rb->getFriction();
        info.m_restitution = rb->getRestitution();
        auto b = std::make_unique<btRigidBody>(info);
        b->setCollisionFlags(rb->getCollisionFlags());
        b->setFlags(rb->getFlags());
        b->setLinearVelocity(rb->getLinearVelocity());
        b->setAngularVelocity(rb->getAngularVelocity());
        b->setUserPointer(rb->getUserPointer());
        b->setUserIndex(rb->getUserIndex());
        b->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
        b->setDeactivationTime(rb->getDeactivationTime());
        world.addRigidBody(b.get(), group, mask);
        b->setGravity(rb->getGravity());
        b->forceActivationState(rb->getActivationState());
        copies[rb] = b.get();
        objects.push_back(std::move(b));
      } else {
        auto c = std::make_unique<btCollisionObject>();
        c->setCollisionShape(o->getCollisionShape());
        c->setWorldTransform(o->getWorldTransform());
        c->setCollisionFlags(o->getCollisionFlags());
        c->setFriction(o->getFriction());
        c->setRestitution(o->getRestitution());
        c->setUserPointer(o->getUserPointer());
        c->setUserIndex(o->getUserIndex());
        c->forceActivationState(o->getActivationState());
        world.addCollisionObject(c.get(), group, mask);
        objects.push_back(std::move(c));
      }
    }
    for (btRaycastVehicle* v : fromVehicles) {
      auto it = copies.find(v->getRigidBody());
      if (it == copies.end()) continue;
      auto ray = std::make_unique<SkipChassisRaycaster>(&world, it->second);
      btRaycastVehicle::btVehicleTuning tuning;
      auto car = std::make_unique<btRaycastVehicle>(tuning, it->second, ray.get());
      car->setCoordinateSystem(v->getRightAxis(), v->getUpAxis(), v->getForwardAxis());
      for (int w = 0; w < v->getNumWheels(); ++w) {
        const btWheelInfo& src = v->getWheelInfo(w);
        tuning.m_suspensionStiffness = src.m_suspensionStiffness;
        tuning.m_suspensionCompression = src.m_wheelsDampingCompression;
        tuning.m_suspensionDamping = src.m_wheelsDampingRelaxation;
        tuning.m_maxSuspensionTravelCm = src.m_maxSuspensionTravelCm;
        tuning.m_frictionSlip = src.m_frictionSlip;
        tuning.m_maxSuspensionForce = src.m_maxSuspensionForce;
        btWheelInfo& dst = car->addWheel(src.m_chassisConnectionPointCS, src.m_wheelDirectionCS, src.m_wheelAxleCS,
                                         src.m_suspensionRestLength1, src.m_wheelsRadius, tuning, src.m_bIsFrontWheel);
        dst.m_rollInfluence = src.m_rollInfluence;
        dst.m_engineForce = src.m_engineForce;
        dst.m_brake = src.m_brake;
        dst.m_steering = src.m_steering;
      }
      car->resetSuspension();
      world.addAction(car.get());
      raycasters.push_back(std::move(ray));
      vehicles.push_back(std::move(car));
    }
  }
  ~BareWorld() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& o : objects) {
      if (auto* b = btRigidBody::upcast(o.get())) world.removeRigidBody(b);
      else world.removeCollisionObject(o.get());
    }
  }
  void step() { world.stepSimulation(Time::kFixedDelta, 0); }
};

std::vector<btRaycastVehicle*> vehiclesOf(BulletWorld& w) {
  std::vector<btRaycastVehicle*> out;
  for (int id = 1; id < 64; ++id)
    if (btRaycastVehicle* v = w.vehicle(id)) out.push_back(v);
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// One game frame (one fixed step) and one bare step per iteration.
void compare(benchmark::State& state, Game& game) {
  BulletWorld& w = game.world();
  BareWorld bare(w.dynamics(), vehiclesOf(w));
  for (int i = 0; i < 10; ++i) bare.step();
  std::vector<double> gameUs, bareUs;
  for (auto _ : state) {
    auto t0 = Clock::now();
    game.engine.input().beginFrame();
    game.engine.frame(Time::kFixedDelta);
    auto t1 = Clock::now();
    bare.step();
    auto t2 = Clock::now();
    gameUs.push_back(micros(t1 - t0));
    bareUs.push_back(micros(t2 - t1));
  }
  double g = median(gameUs), b = median(bareUs);
  state.counters["game_us"] = g;
  state.counters["bare_us"] = b;
  state.counters["ratio"] = b > 0 ? g / b : 0;
  state.counters["colliders"] = w.colliderCount();
  int awake = 0;
  auto& all = w.dynamics().getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i)
    if (btRigidBody::upcast(all[i]) && all[i]->isActive() && !all[i]->isStaticOrKinematicObject()) ++awake;
  state.counters["awake"] = awake;
}

void BM_LevelFrame(benchmark::State& state) {
  Game game(static_cast<int>(state.range(0)));
  if (!game.ok) {
    state.SkipWithError("the city scene does not load");
    return;
  }
  compare(state, game);
}
// 20 s of play: well inside every level's countdown, so the game is never frozen by a result.
BENCHMARK(BM_LevelFrame)->DenseRange(1, 12)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A copy of a static collider `offset` metres further along x, under the same parent.
void copyCollider(Scene& scene, const Collider& c, Vec3 offset) {
  const Transform& src = c.transform();
  Transform* parent = src.parent();
  GameObject& o = scene.createObject(c.gameObject().name() + " copy", parent);
  Vec3 world = src.position() + offset;
  o.transform().setLocalPosition(parent ? parent->inverseTransformPoint(world) : world);
  o.transform().setLocalRotation(src.localRotation());
  o.transform().setLocalScale(src.localScale());
  Collider* out = nullptr;
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    auto& n = o.addComponent<BoxCollider>();
    n.size = b->size;
    out = &n;
  } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    auto& n = o.addComponent<SphereCollider>();
    n.radius = s->radius;
    out = &n;
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    auto& n = o.addComponent<CapsuleCollider>();
    n.radius = k->radius;
    n.height = k->height;
    n.direction = k->direction;
    out = &n;
  } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
    auto& n = o.addComponent<MeshCollider>();
    n.vertices = m->vertices;
    n.indices = m->indices;
    out = &n;
  }
  if (out) out->center = c.center;
}

void BM_CityScale(benchmark::State& state) {
  Game game(2);
  if (!game.ok) {
    state.SkipWithError("the city scene does not load");
    return;
  }
  Scene& scene = game.engine.scene();
  BulletWorld& w = game.world();
  std::vector<const Collider*> scenery;
  for (auto& obj : scene.objects()) {
    if (!obj->activeInHierarchy()) continue;
    for (auto& comp : obj->components())
      if (auto* c = dynamic_cast<const Collider*>(comp.get());
          c && c->enabled() && !c->isTrigger && !c->attachedRigidbody() && w.holds(*c))
        scenery.push_back(c);
  }
  const int copies = static_cast<int>(state.range(0));
  for (int k = 1; k < copies; ++k)
    for (const Collider* c : scenery) copyCollider(scene, *c, Vec3(2000.0f * static_cast<float>(k), 0, 0));
  game.engine.runFrames(2);
  compare(state, game);
}
BENCHMARK(BM_CityScale)->RangeMultiplier(2)->Range(1, 8)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sc
