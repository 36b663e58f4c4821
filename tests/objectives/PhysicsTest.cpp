// Objectives whose meaning depends on the physics world: real Bullet bodies, triggers and contacts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/BulletWorld.h"
#include "objectives/BrickScript.h"
#include "objectives/OnLoadOffLoad.h"
#include "objectives/PlougherSection.h"
#include "objectives/TriggerCheck.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using test::GameRig;

constexpr float kStep = 0.02f;  // one physics step per frame

void ground(GameRig& w) {
  GameObject& g = w.object("Ground");
  g.transform().setPosition({0, -0.5f, 0});
  g.addComponent<BoxCollider>().size = {400, 1, 400};
}

// A four-wheeled truck on the ground at the origin, heading +z, driven by the test.
DrivingController& truck(GameRig& w, const char* name, const char* tag) {
  GameObject& t = w.object(name, tag);
  t.transform().setPosition({0, 1.0f, 0});
  auto& rb = t.addComponent<RigidBody>();
  rb.mass = 1200;
  t.addComponent<BoxCollider>().size = {2, 1, 4};
  auto& c = t.addComponent<DrivingController>();
  c.externalInput = true;
  c.wheelRadius = 0.4f;
  for (float z : {1.4f, -1.4f})
    for (float x : {-0.9f, 0.9f}) {
      GameObject& wheel = w.object("Wheel", "Untagged", &t.transform());
      wheel.transform().setLocalPosition({x, -0.3f, z});
      (z > 0 ? c.frontWheels : c.rearWheels).push_back(Ref<Transform>(wheel.transform()));
    }
  return c;
}

TEST(PhysicsObjectives, LoadingStopBrakesTheTruckBelowSpeedTwoBeforeLoading) {
  GameRig w;
  installBulletPhysics(w.engine);
  DrivingController* car = nullptr;
  OnLoadOffLoad* stop = nullptr;
  Ref<GameObject> cargo;
  w.open([&](Scene&) {
    ground(w);
    car = &truck(w, "Truck", "Truck");
    cargo = Ref<GameObject>(w.object("Cargo", "Untagged", &car->transform()));
    cargo->setActive(false);
    stop = &w.goal<OnLoadOffLoad>("P1S");
    stop->transform().setPosition({0, 1, 40});
    stop->gameObject().getComponent<BoxCollider>()->size = {8, 4, 6};
    stop->StartingPoint = true;
    w.object("Marker", "Untagged", &stop->transform());
    GameObject& end = w.object("P1D");
    end.setActive(false);
    stop->luggage = cargo;
    stop->P1S = Ref<GameObject>(stop->gameObject());
    stop->P1D = Ref<GameObject>(end);
  });
  // The driver comes in at a good speed and only lets go of the pedal; the stop does the braking.
  float entrySpeed = -1, loadSpeed = -1;
  for (int f = 0; f < 1500 && loadSpeed < 0; ++f) {
    car->throttleInput = car->speed() < 20 && entrySpeed < 0 ? 1.0f : 0.0f;
    car->brakeInput = 0;
    w.frames(1, kStep);
    if (entrySpeed < 0 && car->brakeHold) entrySpeed = car->speed();
    if (cargo->activeSelf()) loadSpeed = car->speed();
  }
  ASSERT_GT(entrySpeed, 10) << "the truck should arrive at speed";
  ASSERT_GE(loadSpeed, 0) << "the truck never loaded";
  EXPECT_LT(loadSpeed, 2);
  EXPECT_NEAR(car->transform().position().z, 40, 4);  // stopped inside the stop

  // Released 0.1 s later, the truck drives off and the stop is used up.
  for (int f = 0; f < 150; ++f) {
    car->throttleInput = 1;
    car->brakeInput = 0;
    w.frames(1, kStep);
  }
  EXPECT_FALSE(car->brakeHold);
  EXPECT_GT(car->transform().position().z, 44);
  EXPECT_FALSE(stop->gameObject().getComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(OnLoadOffLoad::BusIsOnStop);
  EXPECT_EQ(w.errors(), 0);
}

TEST(PhysicsObjectives, ArmBlowKnocksTheArmedBrickLooseWithTheForceAtTheContact) {
  GameRig w;
  installBulletPhysics(w.engine);
  BrickScript* brick = nullptr;
  RigidBody* arm = nullptr;
  w.open([&](Scene&) {
    ground(w);
    GameObject& rubble = w.object("RubbleZone");
    rubble.setLayer(BrickScript::kLayerLanding);
    auto& rz = rubble.addComponent<BoxCollider>();
    rz.isTrigger = true;
    rz.size = {40, 0.3f, 40};
    GameObject& b = w.object("Brick");
    b.transform().setPosition({0, 3, 0});
    b.addComponent<BoxCollider>().size = {1, 0.5f, 1};
    auto& rb = b.addComponent<RigidBody>();
    rb.mass = 2;
    rb.setKinematic(true);
    w.object("Crack", "Untagged", &b.transform());
    brick = &b.addComponent<BrickScript>();
    brick->force = 2000;
    // The arm's front: a trigger touching the brick.
    GameObject& front = w.object("Front", "craneFront");
    front.transform().setPosition({0, 3.35f, 0});
    auto& fc = front.addComponent<BoxCollider>();
    fc.isTrigger = true;
    fc.size = {0.4f, 0.4f, 0.4f};
    // The arm swings in along -x.
    GameObject& a = w.object("Arm", "crane");
    a.transform().setPosition({1.5f, 3, 0});
    a.addComponent<BoxCollider>().size = {0.6f, 0.3f, 0.3f};
    arm = &a.addComponent<RigidBody>();
    arm->useGravity = false;
    arm->mass = 0.5f;
  });
  w.frames(1, kStep);
  arm->setVelocity({-4, 0, 0});
  Ref<RigidBody> body = brick->gameObject().getComponent<RigidBody>();
  Ref<GameObject> brickObj(brick->gameObject());
  for (int f = 0; f < 50 && body->isKinematic(); ++f) w.frames(1, kStep);
  ASSERT_FALSE(body->isKinematic()) << "the arm never knocked the brick";
  EXPECT_FALSE(brick->transform().child(0).gameObject().activeSelf());
  w.frames(1, kStep);
  // Pushed along +z, and turned, because the push acts at the contact on its side, not its centre.
  EXPECT_GT(body->velocity().z, 5);
  EXPECT_GT(std::abs(body->angularVelocity().y), 1);

  // It falls into the rubble zone and is cleared away 3 s later.
  w.seconds(6, kStep);
  EXPECT_FALSE(brickObj.valid());
  EXPECT_EQ(w.prefs.getInt("BrickCount", 0), 1);
  EXPECT_EQ(w.errors(), 0);
}

TEST(PhysicsObjectives, StoppingLeavesTheTrailBehindAtItsWorldPose) {
  GameRig w;
  installBulletPhysics(w.engine);
  DrivingController* roller = nullptr;
  PlougherSection* plough = nullptr;
  TriggerCheck* area = nullptr;
  w.open([&](Scene&) {
    ground(w);
    roller = &truck(w, "Roller", "Player");
    GameObject& drum = w.object("Drum", "rollar", &roller->transform());
    drum.transform().setLocalPosition({0, -0.3f, 2.3f});
    drum.addComponent<BoxCollider>().size = {1.8f, 0.3f, 0.3f};
    area = &w.goal<TriggerCheck>("MarkedArea");
    area->transform().setPosition({0, 0.5f, 60});
    area->gameObject().getComponent<BoxCollider>()->size = {12, 2, 100};
    GameObject& trail = w.object("Trail");
    trail.addComponent<TrailRenderer>().setEnabled(false);
    plough = &w.goal<PlougherSection>("Plough");
    plough->Parent = Ref<GameObject>(roller->gameObject());
    plough->TheTrail = Ref<GameObject>(trail);
  });
  roller->throttleInput = 1;
  for (int f = 0; f < 1500 && !plough->lastTrail(); ++f) w.frames(1, kStep);
  ASSERT_TRUE(plough->lastTrail()) << "no trail was started";
  EXPECT_TRUE(area->PerformFunction);
  GameObject& laid = plough->lastTrail().get();
  w.seconds(1, kStep);
  ASSERT_EQ(laid.transform().parent(), &roller->transform());

  roller->throttleInput = 0;
  roller->brakeInput = 1;
  Vec3 before{0};
  Quat beforeRot{1, 0, 0, 0};
  for (int f = 0; f < 1500 && laid.transform().parent(); ++f) {
    before = laid.transform().position();
    beforeRot = laid.transform().rotation();
    w.frames(1, kStep);
  }
  ASSERT_EQ(laid.transform().parent(), nullptr) << "the trail was never left behind";
  // Detached in the frame step, after that frame's physics moved the roller a little further.
  Vec3 at = laid.transform().position();
  EXPECT_LT(glm::distance(at, before), 0.05f);
  EXPECT_GT(std::abs(glm::dot(laid.transform().rotation(), beforeRot)), 0.999f);
  EXPECT_GT(laid.getComponent<TrailRenderer>()->points().size(), 5u);

  // Driving on does not take it along; the next forward start lays a new one.
  roller->brakeInput = 0;
  roller->throttleInput = 1;
  w.seconds(2, kStep);
  EXPECT_EQ(laid.transform().position(), at);
  EXPECT_NE(plough->lastTrail().tryGet(), &laid);
  EXPECT_EQ(w.errors(), 0);
}

}  // namespace
}  // namespace sc
