// The Bullet world: bodies, triggers, contacts, kinematic switching, forces, determinism.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/BulletWorld.h"
#include "platform/Behaviour.h"
#include "platform/Physics.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

struct Heard {
  std::string what;   // "enter", "stay", "exit", "hit"
  std::string other;  // the other side's object
  long step;
};

// Writes down every physics event its object hears; `react` may act on it.
class Ear : public Behaviour {
  SC_BEHAVIOUR(Ear)
 public:
  static void describe(Describe<Ear>&) {}
  std::vector<Heard> heard;
  std::vector<Collision> hits;
  std::function<void(const std::string&, Collider&)> react;
  long step() const { return BulletWorld::of(gameObject().scene())->steps(); }
  void note(const char* what, Collider& o) {
    heard.push_back({what, o.gameObject().name(), step()});
    if (react) react(what, o);
  }
  void onTriggerEnter(Collider& o) override { note("enter", o); }
  void onTriggerStay(Collider& o) override { note("stay", o); }
  void onTriggerExit(Collider& o) override { note("exit", o); }
  void onCollisionEnter(Collision& c) override {
    hits.push_back(c);
    heard.push_back({"hit", c.gameObject->name(), step()});
  }
  int count(const std::string& what) const {
    int n = 0;
    for (auto& h : heard) n += h.what == what;
    return n;
  }
};

struct World : test::Harness {
  World() { installBulletPhysics(engine); }
  Scene& open(std::function<void(Scene&)> build) { return load("Physics", std::move(build)); }
  BulletWorld& physics() { return *BulletWorld::of(engine.scene()); }
  GameObject& obj(const std::string& name) { return *engine.scene().find(name); }
  // Physics steps, one frame each.
  void steps(int n) { frames(n, Time::kFixedDelta); }
};

GameObject& box(Scene& s, const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
  GameObject& o = s.createObject(name);
  o.transform().setPosition(pos);
  auto& b = o.addComponent<BoxCollider>();
  b.size = size;
  b.isTrigger = trigger;
  o.addComponent<Ear>();
  return o;
}

RigidBody& body(GameObject& o, float mass = 1, bool gravity = true) {
  auto& rb = o.addComponent<RigidBody>();
  rb.mass = mass;
  rb.useGravity = gravity;
  return rb;
}

Ear& ear(GameObject& o) { return *o.getComponent<Ear>(); }

void ground(Scene& s) { box(s, "Ground", {0, -0.5f, 0}, {40, 1, 40}); }

TEST(Physics, BodyFallsRestsOnTheGroundAndHitsItOnce) {
  World w;
  w.open([](Scene& s) {
    ground(s);
    body(box(s, "Crate", {0, 4, 0}, {1, 1, 1}), 5);
  });
  w.steps(10);
  EXPECT_LT(w.obj("Crate").transform().position().y, 4.0f);  // falling
  w.steps(140);
  auto& crate = w.obj("Crate");
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(crate.getComponent<RigidBody>()->velocity()), 0.05f);
  // One collision begin on each side, with contact points on the ground's top face.
  Ear& c = ear(crate);
  ASSERT_EQ(c.count("hit"), 1);
  EXPECT_EQ(c.heard[0].other, "Ground");
  ASSERT_FALSE(c.hits[0].contacts.empty());
  EXPECT_NEAR(c.hits[0].contacts[0].point.y, 0.0f, 0.05f);
  EXPECT_GT(c.hits[0].contacts[0].normal.y, 0.99f);  // toward the crate
  EXPECT_GT(c.hits[0].relativeVelocity.y, 5.0f);     // seen from the crate, the ground comes up
  Ear& g = ear(w.obj("Ground"));
  ASSERT_EQ(g.count("hit"), 1);
  EXPECT_EQ(g.heard[0].other, "Crate");
  EXPECT_LT(g.hits[0].contacts[0].normal.y, -0.99f);
  EXPECT_EQ(w.errors(), 0);
}

// A crate asleep on the ground inside a trigger: its contact goes on with no second begin and the
// trigger hears Stay every step; moved by code it wakes, leaves, falls back and meets both again.
TEST(Physics, SleepingBodyKeepsItsContactAndItsTriggerStay) {
  World w;
  w.open([](Scene& s) {
    ground(s);
    box(s, "Zone", {0, 1, 0}, {3, 2, 3}, true);
    body(box(s, "Crate", {0, 1.5f, 0}, {1, 1, 1}), 5);
  });
  w.steps(250);  // five seconds: at rest well past the two that put a body to sleep
  auto& crate = w.obj("Crate");
  EXPECT_EQ(crate.getComponent<RigidBody>()->velocity(), Vec3(0));  // asleep: Bullet zeroes it
  Ear& zone = ear(w.obj("Zone"));
  const int stays = zone.count("stay");
  w.steps(20);
  EXPECT_EQ(zone.count("stay"), stays + 20);
  EXPECT_EQ(ear(crate).count("hit"), 1);
  crate.transform().setPosition({0, 5, 0});
  w.steps(150);
  EXPECT_EQ(ear(crate).count("hit"), 2);
  EXPECT_EQ(zone.count("exit"), 1);
  EXPECT_EQ(zone.count("enter"), 2);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
  EXPECT_EQ(w.errors(), 0);
}

// A trigger switched on (or moved by code) around a crate that has fallen asleep hears it enter,
// then stay every step, as it would an awake one; the crate sleeps on, and leaving gives the exit.
TEST(Physics, ATriggerSwitchedOnAroundASleepingBodyHearsItEnterAndStay) {
  enum class Way { Activate, Enable, Move };
  for (Way way : {Way::Activate, Way::Enable, Way::Move}) {
    SCOPED_TRACE(static_cast<int>(way));
    World w;
    w.open([way](Scene& s) {
      ground(s);
      GameObject& zone = box(s, "Zone", {way == Way::Move ? 20.0f : 0.0f, 1, 0}, {3, 2, 3}, true);
      if (way == Way::Enable) zone.getComponent<BoxCollider>()->setEnabled(false);
      if (way == Way::Activate) zone.setActive(false);
      body(box(s, "Crate", {0, 1.5f, 0}, {1, 1, 1}), 5);
    });
    w.steps(250);
    GameObject& crate = w.obj("Crate");
    ASSERT_EQ(crate.getComponent<RigidBody>()->velocity(), Vec3(0));  // asleep
    const Vec3 rest = crate.transform().position();
    GameObject& zone = w.obj("Zone");
    if (way == Way::Enable) zone.getComponent<BoxCollider>()->setEnabled(true);
    if (way == Way::Activate) zone.setActive(true);
    if (way == Way::Move) zone.transform().setPosition({0, 1, 0});
    w.steps(5);
    Ear& z = ear(zone);
    EXPECT_EQ(z.count("enter"), 1);
    EXPECT_EQ(z.count("stay"), 5);
    EXPECT_EQ(ear(crate).count("enter"), 1);
    EXPECT_EQ(ear(crate).count("stay"), 5);
    EXPECT_EQ(crate.transform().position(), rest);
    crate.transform().setPosition({0, 6, 0});
    w.steps(1);
    EXPECT_EQ(z.count("exit"), 1);
    EXPECT_EQ(w.errors(), 0);
  }
}

TEST(Physics, RestHeightFollowsScaleCentreAndMeshGround) {
  World w;
  w.open([](Scene& s) {
    // A triangle-mesh floor, two triangles at y = 0.
    auto& floor = s.createObject("Floor");
    auto& mesh = floor.addComponent<MeshCollider>();
    mesh.vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    mesh.indices = {0, 2, 1, 0, 3, 2};
    auto& scaled = box(s, "Scaled", {-3, 3, 0}, {1, 1, 1});
    scaled.transform().setLocalScale({1, 2, 1});  // 2 m tall
    body(scaled);
    auto& offset = box(s, "Offset", {3, 3, 0}, {1, 1, 1});
    offset.getComponent<BoxCollider>()->center = {0, -1, 0};  // the box hangs 1 m below the origin
    body(offset);
    auto& ball = s.createObject("Ball");
    ball.transform().setPosition({0, 3, 3});
    ball.addComponent<SphereCollider>().radius = 0.25f;
    body(ball);
    auto& pill = s.createObject("Pill");
    pill.transform().setPosition({0, 3, -3});
    auto& cap = pill.addComponent<CapsuleCollider>();
    cap.direction = 0;  // lying along X
    cap.radius = 0.3f;
    cap.height = 2;
    body(pill);
  });
  w.steps(150);
  EXPECT_NEAR(w.obj("Scaled").transform().position().y, 1.0f, 0.04f);
  EXPECT_NEAR(w.obj("Offset").transform().position().y, 1.5f, 0.04f);
  EXPECT_NEAR(w.obj("Ball").transform().position().y, 0.25f, 0.04f);
  EXPECT_NEAR(w.obj("Pill").transform().position().y, 0.3f, 0.04f);
}

// A body gliding (no gravity) at 5 m/s along +X through a trigger box 2 m wide at x = 0.
struct Glide {
  World w;
  Glide(bool kinematicCrate = false) {
    w.open([kinematicCrate](Scene& s) {
      box(s, "Gate", {0, 0, 0}, {2, 2, 2}, true);
      box(s, "Post", {0, 0.8f, 0.8f}, {0.2f, 0.2f, 0.2f});  // static scenery inside the gate
      auto& crate = box(s, "Crate", {-3, 0, 0}, {1, 1, 1});
      auto& rb = body(crate, 1, false);
      if (kinematicCrate) {
        rb.setKinematic(true);
      } else {
        rb.setVelocity({5, 0, 0});
      }
    });
  }
};

TEST(Physics, TriggerGivesOneEnterAStayEveryStepInsideAndOneExit) {
  Glide g;
  g.w.steps(100);  // the crate crosses the whole gate
  Ear& gate = ear(g.w.obj("Gate"));
  Ear& crate = ear(g.w.obj("Crate"));
  ASSERT_EQ(gate.count("enter"), 1);
  ASSERT_EQ(gate.count("exit"), 1);
  // Overlap lasts while |x| < 1.5: 3 m at 0.1 m a step, about 30 steps.
  int stays = gate.count("stay");
  EXPECT_NEAR(stays, 30, 2);
  // Enter and the first stay come on the same step; then one stay on each step up to the exit.
  long first = -1, last = -1;
  for (auto& h : gate.heard) {
    if (h.what == "enter") first = h.step;
    if (h.what == "exit") last = h.step;
  }
  std::vector<long> stayed;
  for (auto& h : gate.heard)
    if (h.what == "stay") stayed.push_back(h.step);
  ASSERT_FALSE(stayed.empty());
  EXPECT_EQ(stayed.front(), first);
  EXPECT_EQ(stayed.back(), last - 1);
  for (std::size_t i = 1; i < stayed.size(); ++i) EXPECT_EQ(stayed[i], stayed[i - 1] + 1);
  for (auto& h : gate.heard) EXPECT_EQ(h.other, "Crate");
  // The crate hears the same, with the gate as the other side.
  EXPECT_EQ(crate.count("enter"), 1);
  EXPECT_EQ(crate.count("stay"), stays);
  EXPECT_EQ(crate.count("exit"), 1);
  // Static scenery inside the gate never pairs with it.
  EXPECT_EQ(ear(g.w.obj("Post")).count("enter"), 0);
  EXPECT_EQ(g.w.physics().triggerPairCount(), 0);
}

TEST(Physics, KinematicBodyFollowsItsTransformIntoATrigger) {
  Glide g(true);
  g.w.steps(5);
  Ear& gate = ear(g.w.obj("Gate"));
  EXPECT_EQ(gate.count("enter"), 0);
  g.w.obj("Crate").transform().setPosition({0, 0, 0});  // moved by code, like an animation
  g.w.steps(1);
  EXPECT_EQ(gate.count("enter"), 1);
  g.w.obj("Crate").transform().setPosition({0, 5, 0});
  g.w.steps(1);
  EXPECT_EQ(gate.count("exit"), 1);
}

// Ways a collider can leave the world while it is inside a trigger.
enum class Leave { Deactivate, Disable, Destroy, DeactivateParent };

class LeavingTrigger : public ::testing::TestWithParam<Leave> {};

TEST_P(LeavingTrigger, GivesItsExitAtOnceToBothSides) {
  World w;
  w.open([](Scene& s) {
    box(s, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& carrier = s.createObject("Carrier");
    body(carrier, 1, false);
    auto& crate = box(s, "Crate", {0, 0, 0}, {1, 1, 1});
    crate.transform().setParent(&carrier.transform());
  });
  w.steps(3);
  Ear& zone = ear(w.obj("Zone"));
  Ear& crate = ear(*w.engine.scene().find("Carrier/Crate"));
  ASSERT_EQ(zone.count("enter"), 1);
  ASSERT_EQ(zone.count("stay"), 3);
  GameObject& c = crate.gameObject();
  switch (GetParam()) {
    case Leave::Deactivate: c.setActive(false); break;
    case Leave::Disable: c.getComponent<BoxCollider>()->setEnabled(false); break;
    case Leave::Destroy: break;
    case Leave::DeactivateParent: w.obj("Carrier").setActive(false); break;
  }
  if (GetParam() == Leave::Destroy) {
    c.destroy();
    w.frames(1, 0.001f);  // a frame with no physics step: the destruction alone gives the exit
  }
  EXPECT_EQ(zone.count("exit"), 1);
  EXPECT_EQ(zone.heard.back().other, "Crate");
  // The leaving side hears it too while its behaviours still run (only its collider went off);
  // an object switched off calls nothing (a destroyed one is gone).
  if (GetParam() != Leave::Destroy) {
    EXPECT_EQ(crate.count("exit"), GetParam() == Leave::Disable ? 1 : 0);
  }
  w.steps(3);
  EXPECT_EQ(zone.count("exit"), 1);
  EXPECT_EQ(zone.count("stay"), 3);
  EXPECT_EQ(w.physics().triggerPairCount(), 0);
  EXPECT_EQ(w.errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTrigger,
                         ::testing::Values(Leave::Deactivate, Leave::Disable, Leave::Destroy, Leave::DeactivateParent));

TEST(Physics, CallbacksThatSwitchCollidersOffDuringEventsAreSafe) {
  World w;
  w.open([](Scene& s) {
    box(s, "Zone", {0, 0, 0}, {6, 2, 2}, true);
    body(box(s, "A", {-1, 0, 0}, {1, 1, 1}), 1, false);
    body(box(s, "B", {1, 0, 0}, {1, 1, 1}), 1, false);
  });
  Ear& zone = ear(w.obj("Zone"));
  // On its first stay the zone switches both crates off; the second crate's pending events of
  // this step are dropped, and the zone hears one exit for each.
  zone.react = [&](const std::string& what, Collider&) {
    if (what != "stay") return;
    w.obj("A").setActive(false);
    w.obj("B").getComponent<BoxCollider>()->setEnabled(false);
  };
  w.steps(4);
  EXPECT_EQ(zone.count("stay"), 1);
  EXPECT_EQ(zone.count("exit"), 2);
  EXPECT_EQ(ear(w.obj("A")).count("exit"), 0);  // switched off: it hears nothing
  EXPECT_EQ(ear(w.obj("B")).count("exit"), 1);  // only its collider is off
  EXPECT_EQ(w.errors(), 0);
}

TEST(Physics, KinematicSwitchFreezesAndFreesABody) {
  World w;
  w.open([](Scene& s) { body(box(s, "Crate", {0, 10, 0}, {1, 1, 1})); });
  w.steps(20);
  auto rb = w.obj("Crate").getComponent<RigidBody>();
  ASSERT_LT(rb->velocity().y, -3.0f);
  rb->setKinematic(true);
  float frozenAt = w.obj("Crate").transform().position().y;
  w.steps(30);
  EXPECT_EQ(w.obj("Crate").transform().position().y, frozenAt);
  EXPECT_EQ(rb->velocity().y, 0.0f);
  rb->setKinematic(false);  // set free at rest, then gravity takes it again
  w.steps(1);
  EXPECT_NEAR(rb->velocity().y, -9.81f * Time::kFixedDelta, 1e-4f);
  w.steps(20);
  EXPECT_LT(w.obj("Crate").transform().position().y, frozenAt - 0.5f);
}

TEST(Physics, ForceAtAPointPushesAndTurnsForOneStep) {
  World w;
  w.open([](Scene& s) { body(box(s, "Crate", {0, 0, 0}, {1, 1, 1}), 2, false); });
  auto rb = w.obj("Crate").getComponent<RigidBody>();
  // 100 N along +Z at the crate's right edge: it moves forward and yaws to the left (-Y).
  rb->addForceAtPosition({0, 0, 100}, {0.5f, 0, 0});
  w.steps(1);
  EXPECT_NEAR(rb->velocity().z, 100.0f / 2 * Time::kFixedDelta, 1e-4f);
  EXPECT_LT(rb->angularVelocity().y, -0.1f);
  Vec3 v = rb->velocity(), spin = rb->angularVelocity();
  w.steps(3);  // the force lasted one step only
  EXPECT_NEAR(rb->velocity().z, v.z, 1e-5f);
  EXPECT_NEAR(rb->angularVelocity().y, spin.y, 0.02f);  // angular drag only
  // At the centre of mass it pushes without turning; an impulse changes velocity by J / m.
  rb->setAngularVelocity({0, 0, 0});
  rb->addForce({0, 50, 0}, ForceMode::Impulse);
  w.steps(1);
  EXPECT_NEAR(rb->velocity().y, 25.0f, 1e-3f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f);
}

TEST(Physics, CodeMovesBodiesAndStaticCollidersAndDeepChildren) {
  World w;
  w.open([](Scene& s) {
    ground(s);
    body(box(s, "Crate", {0, 0.5f, 0}, {1, 1, 1}));
    box(s, "Wall", {0, 1, 10}, {4, 2, 0.2f});
    auto& machine = s.createObject("Machine");
    machine.transform().setPosition({20, 1, 0});
    body(machine).setKinematic(true);
    auto& jack = box(s, "Jack", {20, 1, 0}, {0.5f, 0.5f, 0.5f});
    jack.transform().setParent(&machine.transform());
  });
  w.steps(5);
  // A dynamic body teleported by code falls from its new place, with its velocity kept.
  w.obj("Crate").transform().setPosition({5, 3, 0});
  w.steps(1);
  EXPECT_NEAR(w.obj("Crate").transform().position().x, 5.0f, 1e-5f);
  EXPECT_LT(w.obj("Crate").transform().position().y, 3.0f);
  // A static collider moved by code is found at its new place.
  RaycastHit hit;
  ASSERT_TRUE(w.physics().raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
  EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
  w.obj("Wall").transform().setPosition({0, 1, 20});
  w.steps(1);
  ASSERT_TRUE(w.physics().raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
  EXPECT_NEAR(hit.distance, 19.9f, 1e-3f);
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  // A jack moved on its machine (as an animation does) moves in the machine's shape.
  Transform& jack = w.engine.scene().find("Machine/Jack")->transform();
  jack.setLocalPosition({0, -0.5f, 0});
  w.steps(1);
  ASSERT_TRUE(w.physics().raycast({20, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Jack");
  EXPECT_NEAR(hit.point.y, 0.75f, 1e-3f);
}

// Rays meet a turned, scaled box with an offset centre right up to its edges on every face, and
// pass one they miss: boxes a ray passes clear of are left out of the exact cast, never one it
// would meet.
TEST(Physics, RaysMeetATurnedScaledBoxUpToItsEdges) {
  World w;
  w.open([](Scene& s) {
    GameObject& o = box(s, "Block", {5, 1, -3}, {1, 2, 1});
    o.transform().setEulerAngles({10, 35, -20});
    o.transform().setLocalScale({2, 1, 3});
    o.getComponent<BoxCollider>()->center = {0.2f, 0, -0.1f};
  });
  w.steps(1);
  Transform& t = w.obj("Block").transform();
  const Vec3 centre(0.2f, 0, -0.1f), half(0.5f, 1, 0.5f);
  int rays = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f})
      for (float u : {-0.97f, 0.97f})
        for (float v : {-0.97f, 0.97f}) {
          // A point on the face near one of its corners, and the face's outward normal.
          Vec3 local = centre, normal(0);
          local[axis] += side * half[axis];
          local[(axis + 1) % 3] += u * half[(axis + 1) % 3];
          local[(axis + 2) % 3] += v * half[(axis + 2) % 3];
          normal[axis] = side;
          const Vec3 onFace = t.transformPoint(local);
          const Vec3 out = glm::normalize(t.rotation() * normal);
          RaycastHit hit;
          SCOPED_TRACE("axis " + std::to_string(axis) + " side " + std::to_string(side));
          ASSERT_TRUE(w.physics().raycast(onFace + out * 6.0f, -out, 20, hit));
          EXPECT_NEAR(hit.distance, 6.0f, 0.01f);
          // Past the edge by a little more than the face's own extent: nothing.
          Vec3 beside = local;
          beside[(axis + 1) % 3] += u * half[(axis + 1) % 3] * 0.2f + u * 0.1f;
          EXPECT_FALSE(w.physics().raycast(t.transformPoint(beside) + out * 6.0f, -out, 20, hit));
          ++rays;
        }
  EXPECT_EQ(rays, 24);
}

// An object whose moves reached nothing (no collider at or below it) is left out of the step's
// work; once a wall is put under it, moving it moves the wall.
TEST(Physics, AHolderThatHeldNothingMovesTheWallPutUnderItLater) {
  World w;
  w.open([](Scene& s) { s.createObject("Slot", &s.createObject("Holder").transform()); });
  Transform& holder = w.obj("Holder").transform();
  for (float z : {1.0f, 2.0f, 3.0f}) {  // moves known to reach nothing
    holder.setPosition({0, 0, z});
    w.steps(1);
  }
  // Put there without a move: only the collider is new.
  auto& wall = w.obj("Holder/Slot").addComponent<BoxCollider>();
  wall.size = {4, 2, 0.2f};
  wall.center = {0, 1, 7};
  w.steps(1);
  RaycastHit hit;
  ASSERT_TRUE(w.physics().raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
  EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
  for (float z : {8.0f, 11.0f}) {
    holder.setPosition({0, 0, z});
    w.steps(1);
    ASSERT_TRUE(w.physics().raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
    EXPECT_NEAR(hit.distance, 9.9f + z - 3.0f, 1e-3f) << z;
  }
}

// Static scenery is re-posed only when something reports a move; every way code can move a
// wall through its ancestors must reach it, and a wall nobody touched stays where it was.
struct AncestorMove {
  const char* name;
  std::function<void(World&)> move;
  float distance;  // along +z from the origin at y = 1, after the move
};

class StaticUnderMovedAncestor : public ::testing::TestWithParam<AncestorMove> {};

TEST_P(StaticUnderMovedAncestor, IsFoundAtItsNewPlace) {
  World w;
  w.open([](Scene& s) {
    auto& block = s.createObject("Block");
    auto& street = s.createObject("Street", &block.transform());
    auto& wall = box(s, "Wall", {0, 1, 10}, {4, 2, 0.2f});
    wall.transform().setParent(&street.transform());
    box(s, "Far", {0, 1, 30}, {4, 2, 0.2f});
    s.createObject("Elsewhere").transform().setPosition({0, 0, 5});
  });
  w.steps(3);
  GetParam().move(w);
  w.steps(1);
  RaycastHit hit;
  ASSERT_TRUE(w.physics().raycast({0, 1, 0}, {0, 0, 1}, 50, hit));
  EXPECT_NEAR(hit.distance, GetParam().distance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StaticUnderMovedAncestor,
    ::testing::Values(
        AncestorMove{"NothingMoved", [](World&) {}, 9.9f},
        AncestorMove{"GrandparentMoved",
                     [](World& w) {
                       w.obj("Block").transform().setPosition({0, 0, 4});
                     },
                     13.9f},
        AncestorMove{"ParentTurnedAway",
                     [](World& w) {
                       w.engine.scene().find("Block/Street")->transform().rotate({0, 1, 0}, 90);
                     },
                     29.9f},
        AncestorMove{"GrandparentScaled",  // a scale rebuilds the shape: 0.2 m deep becomes 0.4 m
                     [](World& w) {
                       w.obj("Block").transform().setLocalScale({1, 1, 2});
                     },
                     19.8f},
        AncestorMove{
            "ReparentedUnderAMovedObject",
            [](World& w) {
              w.engine.scene().find("Block/Street/Wall")->transform().setParent(&w.obj("Elsewhere").transform(), false);
            },
            14.9f},  // its local pose kept, now 5 m further on
        AncestorMove{"MovedTwiceInAFrame",
                     [](World& w) {
                       w.obj("Block").transform().setPosition({0, 0, 40});
                       w.obj("Block").transform().setLocalPosition({0, 0, 2});
                     },
                     11.9f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics, ChildCollidersJoinTheirBodyAndBothObjectsHearEvents) {
  World w;
  w.open([](Scene& s) {
    ground(s);
    auto& cart = s.createObject("Cart");
    cart.transform().setPosition({0, 2, 0});
    body(cart, 10);
    cart.addComponent<Ear>();
    for (float x : {-1.0f, 1.0f}) {
      auto& leg = box(s, x < 0 ? "LegL" : "LegR", {x, 2, 0}, {0.4f, 1, 0.4f});
      leg.transform().setParent(&cart.transform());
    }
  });
  w.steps(120);
  // The two legs carry the cart as one body: it stands on them, level.
  EXPECT_NEAR(w.obj("Cart").transform().position().y, 0.5f, 0.04f);
  EXPECT_NEAR(w.obj("Cart").transform().up().y, 1.0f, 1e-3f);
  EXPECT_EQ(ear(*w.engine.scene().find("Cart/LegL")).count("hit"), 1);
  EXPECT_EQ(ear(*w.engine.scene().find("Cart/LegR")).count("hit"), 1);
  EXPECT_EQ(ear(w.obj("Cart")).count("hit"), 2);  // the body's object hears both of its colliders
  EXPECT_EQ(w.physics().bodyCount(), 1);
}

// What an event reaches beyond the collider's own object (its body's object) is found again
// when the tree changes: a sensor moved under another body is heard there from the next event.
TEST(Physics, ASensorMovedUnderAnotherBodyIsHeardByThatBody) {
  World w;
  w.open([](Scene& s) {
    box(s, "Zone", {0, 0, 0}, {10, 10, 10}, true);
    for (const char* name : {"CartA", "CartB"}) {
      auto& cart = s.createObject(name);
      body(cart, 1, false).setKinematic(true);
      cart.addComponent<Ear>();
    }
    auto& sensor = box(s, "Sensor", {0, 0, 0}, {1, 1, 1}, true);
    sensor.transform().setParent(&s.find("CartA")->transform());
  });
  w.steps(5);
  const int staysA = ear(w.obj("CartA")).count("stay");
  EXPECT_GE(staysA, 4);
  EXPECT_EQ(ear(w.obj("CartB")).count("stay"), 0);
  w.engine.scene().find("CartA/Sensor")->transform().setParent(&w.obj("CartB").transform());
  w.steps(5);
  EXPECT_EQ(ear(w.obj("CartA")).count("stay"), staysA);
  EXPECT_GE(ear(w.obj("CartB")).count("stay"), 4);
  EXPECT_GE(ear(*w.engine.scene().find("CartB/Sensor")).count("stay"), 9);  // its own object throughout
}

TEST(Physics, KinematicBodiesMeetAsCollisionsAndBodiesAddedLaterTakeTheirColliders) {
  World w;
  w.open([](Scene& s) {
    ground(s);
    body(box(s, "Arm", {-3, 2, 0}, {1, 1, 1})).setKinematic(true);
    body(box(s, "Brick", {0, 2, 0}, {1, 1, 1})).setKinematic(true);
    box(s, "Loose", {6, 3, 0}, {1, 1, 1});  // scenery for now
  });
  w.steps(3);
  EXPECT_EQ(ear(w.obj("Brick")).count("hit"), 0);
  // Two held (kinematic) bodies still report touching, as a swinging arm meets a held brick.
  w.obj("Arm").transform().setPosition({-0.9f, 2, 0});
  w.steps(1);
  EXPECT_EQ(ear(w.obj("Brick")).count("hit"), 1);
  EXPECT_EQ(ear(w.obj("Arm")).count("hit"), 1);
  EXPECT_EQ(w.obj("Brick").transform().position().x, 0.0f);  // neither pushes the other
  // A body added at run time gathers the collider already on its object and falls.
  body(w.obj("Loose"));
  w.steps(60);
  EXPECT_NEAR(w.obj("Loose").transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(w.physics().bodyCount(), 3);
}

// Hash of every body's pose, bit for bit.
std::uint64_t poseHash(Scene& s) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (auto& o : s.objects())
    if (o->getComponent<RigidBody>()) {
      Vec3 p = o->transform().position();
      Quat q = o->transform().rotation();
      mix(&p, sizeof p);
      mix(&q, sizeof q);
    }
  return h;
}

std::uint64_t pileRun() {
  World w;
  w.open([](Scene& s) {
    ground(s);
    for (int i = 0; i < 24; ++i) {
      auto& c =
          box(s, "Crate" + std::to_string(i), {(i % 4) * 0.7f - 1, 1 + i * 0.9f, (i % 3) * 0.4f}, {1, 0.6f, 0.8f});
      c.transform().setEulerAngles({i * 7.0f, i * 13.0f, 0});
      body(c, 1 + (i % 5));
    }
  });
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 0) w.obj("Crate3").getComponent<RigidBody>()->addForceAtPosition({30, 0, 5}, {0, 1, 0});
    w.steps(1);
  }
  return poseHash(w.engine.scene());
}

TEST(Physics, SameInputsGiveBitIdenticalPoses) {
  std::uint64_t a = pileRun();
  std::uint64_t b = pileRun();
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace sc
