// The driving controller on real Bullet: speed, stability, brake hold, reverse, gears, triggers,
// where its inputs come from, and the current vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Behaviour.h"
#include "tests/vehicle/VehicleFixture.h"
#include "vehicle/DriveControls.h"

namespace sc {
namespace {

using test::ProvingGround;

constexpr float kStep = Time::kFixedDelta;

struct KindCase {
  VehicleKind kind;
  float minKmh, maxKmh;
};

class TopSpeed : public ::testing::TestWithParam<KindCase> {};

TEST_P(TopSpeed, ReachesItsTopSpeedAndStaysUprightInAFullLockTurn) {
  ProvingGround g;
  g.open(GetParam().kind);
  g.frames(30, kStep);  // settle on the springs
  g.drive(1);
  g.frames(1000, kStep);  // 20 s flat out
  EXPECT_GE(g.kmh(), GetParam().minKmh);
  EXPECT_LE(g.kmh(), GetParam().maxKmh);
  EXPECT_NEAR(g.carT().position().x, 0.0f, 0.5f);  // straight on
  float rideHeight = g.carT().position().y;
  // Full lock at top speed for 10 s, each way: no flip, wheels stay on the ground.
  for (float steer : {1.0f, -1.0f}) {
    g.drive(1, steer);
    for (int i = 0; i < 500; ++i) {
      g.frames(1, kStep);
      ASSERT_TRUE(g.upright()) << "rolled over " << i << " steps into the turn";
    }
    EXPECT_NEAR(g.carT().position().y, rideHeight, 0.15f);
  }
  EXPECT_EQ(g.errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TopSpeed,
                         ::testing::Values(KindCase{VehicleKind::RoadTruck, 56, 64},
                                           KindCase{VehicleKind::CraneTruck, 46, 55}));

// Both trucks pick up like trucks (the handling tests of the city scene time them); the crane
// truck carries its rig on twice the road truck's mass and more.
TEST(Driving, TheCraneTruckIsTheHeavier) {
  auto mass = [](VehicleKind k) {
    ProvingGround g;
    g.open(k);
    return g.obj("Car").getComponent<RigidBody>()->mass;
  };
  EXPECT_GT(mass(VehicleKind::CraneTruck), 2 * mass(VehicleKind::RoadTruck));
}

TEST(Driving, BrakeHoldStopsAMovingVehicleAndKeepsItStoppedAgainstFullThrottle) {
  ProvingGround g;
  g.open();
  g.drive(1);
  g.frames(400, kStep);
  ASSERT_GT(g.kmh(), 40);
  DrivingController& c = g.car();
  c.brakeHold = true;  // what a loading stop does; the bot keeps its foot down
  g.frames(300, kStep);
  EXPECT_LT(c.speed(), 0.05f);
  float z = g.carT().position().z;
  g.frames(300, kStep);
  EXPECT_NEAR(g.carT().position().z, z, 0.02f);
  EXPECT_FALSE(c.reversing());
  // The brake and handbrake inputs read fully pressed on every frame.
  c.handbrakeInput = 0;
  g.frames(1, kStep);
  EXPECT_EQ(c.brakeInput, 1.0f);
  EXPECT_EQ(c.handbrakeInput, 1.0f);
  // Released, the same throttle drives off again.
  c.brakeHold = false;
  c.brakeInput = 0;
  c.handbrakeInput = 0;
  g.frames(150, kStep);
  EXPECT_GT(g.kmh(), 10);
}

TEST(Driving, BrakeHoldOverridesTheKeyboardToo) {
  ProvingGround g;
  g.open();
  g.engine.input().setKey(KeyCode::UpArrow, true, InputSource::Script);
  g.frames(200, kStep);
  ASSERT_GT(g.kmh(), 20);
  g.car().brakeHold = true;
  g.frames(300, kStep);
  EXPECT_LT(g.car().speed(), 0.05f);
  EXPECT_EQ(g.car().throttleInput, 1.0f);  // the player still presses; the engine is cut
}

TEST(Driving, BrakingAtAStandstillReversesAndThrottleGoesForwardAgain) {
  ProvingGround g;
  g.open();
  g.frames(30, kStep);
  g.drive(0, 0, 1);
  g.frames(150, kStep);
  EXPECT_TRUE(g.car().inReverse());
  EXPECT_TRUE(g.car().reversing());
  EXPECT_LT(g.carT().position().z, -1.0f);
  EXPECT_LE(g.kmh(), g.car().reverseSpeed + 1);
  g.drive(1);
  g.frames(200, kStep);
  EXPECT_FALSE(g.car().inReverse());
  EXPECT_FALSE(g.car().reversing());
  EXPECT_GT(g.kmh(), 10);
}

TEST(Driving, GearsCapTheSpeedAndShiftWithinOneToN) {
  ProvingGround g;
  g.open();
  DrivingController& c = g.car();
  c.automaticGears = false;
  EXPECT_EQ(c.gear(), 1);
  c.gearDown();
  EXPECT_EQ(c.gear(), 1);
  g.drive(1);
  g.frames(600, kStep);
  EXPECT_NEAR(g.kmh(), 22, 1.5f);  // first gear's top
  for (int i = 0; i < 6; ++i) c.gearUp();
  EXPECT_EQ(c.gear(), c.gearCount());
  g.frames(900, kStep);
  EXPECT_GT(g.kmh(), 55);
}

// An automatic box shifts by speed until the player shifts by hand; from then the chosen gear
// holds, and the display reads N at rest, the gear under way and R backing up.
TEST(Driving, AGearChosenByHandHoldsAndTheDisplayReadsNGearOrR) {
  ProvingGround g;
  g.open();
  DrivingController& c = g.car();
  ASSERT_TRUE(c.automaticGears);
  ASSERT_GT(c.gearCount(), 2);
  g.frames(30, kStep);
  EXPECT_EQ(c.gearLabel(), "N");
  g.drive(1);
  g.frames(400, kStep);
  EXPECT_GT(c.gear(), 1);  // the automatic box went up
  EXPECT_FALSE(c.manualGears());
  c.gearDown();
  c.gearDown();
  const int chosen = c.gear();
  EXPECT_TRUE(c.manualGears());
  c.engineBrakeForce = 1500;  // the engine holds it back to the lower gear's top
  g.frames(400, kStep);
  EXPECT_EQ(c.gear(), chosen);  // held against the speed
  EXPECT_LE(g.kmh(), c.gearTop(chosen) + 1.5f);
  EXPECT_EQ(c.gearLabel(), std::to_string(chosen));
  EXPECT_NEAR(c.speedKmh(), c.speed() * 1.2f, 0.01f);
  g.drive(0, 0, 1);
  g.frames(400, kStep);
  EXPECT_EQ(c.gearLabel(), "R");
}

// Writes down trigger events heard on its object, with the physics step they came on.
class Gate : public Behaviour {
  SC_BEHAVIOUR(Gate)
 public:
  static void describe(Describe<Gate>&) {}
  int enters = 0, exits = 0;
  std::vector<long> stays;
  std::string lastOther;
  bool otherDrives = false;
  long step() { return BulletWorld::of(gameObject().scene())->steps(); }
  void onTriggerEnter(Collider& o) override {
    ++enters;
    lastOther = o.gameObject().name();
    otherDrives = static_cast<bool>(o.gameObject().getComponent<DrivingController>());
  }
  void onTriggerStay(Collider&) override { stays.push_back(step()); }
  void onTriggerExit(Collider&) override { ++exits; }
};

TEST(Driving, AVehicleDrivenThroughATriggerBoxEntersStaysEveryStepAndLeavesOnce) {
  ProvingGround g;
  g.open(VehicleKind::RoadTruck, [](Scene& s) {
    auto& stop = s.createObject("Stop");
    stop.transform().setPosition({0, 1, 40});
    auto& b = stop.addComponent<BoxCollider>();
    b.size = {8, 3, 4};
    b.isTrigger = true;
    stop.addComponent<Gate>();
  });
  g.drive(1);
  g.frames(900, kStep);
  ASSERT_GT(g.carT().position().z, 60);
  Gate& gate = *g.obj("Stop").getComponent<Gate>();
  EXPECT_EQ(gate.enters, 1);
  EXPECT_EQ(gate.exits, 1);
  EXPECT_EQ(gate.lastOther, "Car");
  EXPECT_TRUE(gate.otherDrives);  // the chassis collider sits on the controller's own object
  ASSERT_GT(gate.stays.size(), 5u);
  for (std::size_t i = 1; i < gate.stays.size(); ++i) ASSERT_EQ(gate.stays[i], gate.stays[i - 1] + 1);
}

TEST(Driving, WheelsFollowTheSuspensionSpinForwardAndSteer) {
  ProvingGround g;
  g.open();
  Transform& fl = g.obj("Car/Wheel FL").transform();
  Vec3 restLocal = fl.localPosition();
  g.frames(30, kStep);
  EXPECT_NEAR(glm::distance(fl.localPosition(), restLocal), 0.0f, 0.1f);
  g.drive(0.5f, 1);
  g.frames(40, kStep);
  // Front wheels turn right with the steering; rolling forward spins the top of the wheel forward.
  Vec3 axle = glm::inverse(g.carT().rotation()) * (fl.rotation() * Vec3(1, 0, 0));
  EXPECT_LT(axle.z, -0.2f);  // the axle's right end swung back: the wheel points right
  Transform& rl = g.obj("Car/Wheel RL").transform();
  Quat before = rl.rotation();
  g.frames(2, kStep);
  EXPECT_NE(before, rl.rotation());
}

TEST(Driving, AHeldMachineStaysPutAndDrivesAgainWhenFreedOrReactivated) {
  ProvingGround g;
  g.open(VehicleKind::CraneTruck);
  g.frames(30, kStep);
  auto rb = g.obj("Car").getComponent<RigidBody>();
  Vec3 wheelAt = g.obj("Car/Wheel FL").transform().localPosition();
  rb->setKinematic(true);  // stood on its jacks
  g.drive(1, 1);
  g.frames(100, kStep);
  EXPECT_EQ(g.car().speed(), 0.0f);
  Vec3 p = g.carT().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(glm::distance(g.obj("Car/Wheel FL").transform().localPosition(), wheelAt), 0.0f, 0.01f);
  rb->setKinematic(false);
  g.frames(150, kStep);
  EXPECT_GT(g.kmh(), 5);
  // Switched off and on again (a hand-over), it rebuilds on its authored wheels.
  g.obj("Car").setActive(false);
  g.obj("Car").setActive(true);
  g.drive(0);
  g.frames(200, kStep);
  EXPECT_TRUE(g.upright());
  EXPECT_NEAR(g.obj("Car/Wheel FL").transform().localPosition().x, wheelAt.x, 1e-4f);
  EXPECT_NEAR(g.obj("Car/Wheel FL").transform().localPosition().y, wheelAt.y, 0.05f);
  EXPECT_EQ(g.errors(), 0);
}

TEST(Driving, SameInputsGiveBitIdenticalRuns) {
  auto run = [] {
    ProvingGround g;
    g.open(VehicleKind::CraneTruck, [](Scene& s) {
      buildVehicle(s, VehicleKind::RoadTruck, "Other", {8, 1.3f, 0}, 20);
    });
    g.obj("Other").getComponent<DrivingController>()->externalInput = true;
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 600; ++i) {
      g.drive(i < 400 ? 1.0f : 0.0f, (i / 50) % 2 ? 0.7f : -0.4f, i >= 400 ? 1.0f : 0.0f);
      g.obj("Other").getComponent<DrivingController>()->throttleInput = 1;
      g.frames(1, 1.0f / 60.0f);
    }
    for (const char* name : {"Car", "Other"}) {
      Vec3 p = g.obj(name).transform().position();
      Quat q = g.obj(name).transform().rotation();
      for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    }
    return h;
  };
  EXPECT_EQ(run(), run());
}

// ---- where the inputs come from ----

struct Controls : ProvingGround {
  DriveButton* button(DriveButton::Role role) {
    for (auto& o : engine.scene().objects())
      if (auto b = o->getComponent<DriveButton>(); b && b->role == role) return b.tryGet();
    return nullptr;
  }
  SteeringWheel* wheel() { return engine.scene().find("HUD/Wheel")->getComponent<SteeringWheel>().tryGet(); }
  Controls() {
    open(VehicleKind::RoadTruck, [](Scene& s) {
      auto& hud = s.createObject("HUD");
      hud.addComponent<Canvas>();
      int i = 0;
      for (auto role : {DriveButton::Role::Throttle, DriveButton::Role::Brake, DriveButton::Role::Left,
                        DriveButton::Role::Right, DriveButton::Role::Handbrake}) {
        auto& o = s.createObject(driveRoleName(role), &hud.transform());
        o.addComponent<DriveButton>().role = role;
        ++i;
      }
      s.createObject("Wheel", &hud.transform()).addComponent<SteeringWheel>();
      s.find("Car")->getComponent<DrivingController>()->driveControls = s.find("HUD");
    });
  }
  bool shown(const char* name) { return engine.scene().find(std::string("HUD/") + name)->activeSelf(); }
};

TEST(DrivingControls, KeyboardAndGamepadAlwaysDrive) {
  Controls c;
  Input& in = c.engine.input();
  DrivingController& car = c.car();
  in.setKey(KeyCode::W, true, InputSource::Script);
  in.setKey(KeyCode::A, true, InputSource::Script);
  in.setKey(KeyCode::Space, true, InputSource::Script);
  c.frames(1);
  EXPECT_EQ(car.throttleInput, 1.0f);
  EXPECT_EQ(car.steerInput, -1.0f);
  EXPECT_EQ(car.handbrakeInput, 1.0f);
  in.releaseAll(InputSource::Script);
  in.gamepadSteer = 0.25f;
  in.gamepadBrake = 0.5f;
  c.frames(1);
  EXPECT_EQ(car.throttleInput, 0.0f);
  EXPECT_FLOAT_EQ(car.steerInput, 0.25f);
  EXPECT_FLOAT_EQ(car.brakeInput, 0.5f);
}

TEST(DrivingControls, OnScreenModesShowTheirControlsAndSteer) {
  Controls c;
  DrivingController& car = c.car();
  c.frames(1);
  EXPECT_FALSE(c.shown("Throttle"));  // on-screen driving is off: nothing shown or read
  EXPECT_FALSE(c.engine.scene().find("HUD")->activeSelf());
  c.button(DriveButton::Role::Throttle)->setHeld(true);
  c.frames(1);
  EXPECT_EQ(car.throttleInput, 0.0f);

  car.onScreenDriving = true;  // arrows
  c.frames(1);
  EXPECT_TRUE(c.shown("Throttle"));
  EXPECT_TRUE(c.shown("Left"));
  EXPECT_FALSE(c.shown("Wheel"));
  c.button(DriveButton::Role::Throttle)->setHeld(true);
  c.button(DriveButton::Role::Right)->setHeld(true);
  c.frames(1);
  EXPECT_EQ(car.throttleInput, 1.0f);
  EXPECT_EQ(car.steerInput, 1.0f);

  car.steeringWheel = true;  // the wheel replaces the arrows
  c.frames(1);
  EXPECT_FALSE(c.shown("Right"));
  EXPECT_TRUE(c.shown("Wheel"));
  SteeringWheel& w = *c.wheel();
  w.grab();
  w.turnTo(-135);  // half of its 270 degrees to the left
  c.frames(1);
  EXPECT_FLOAT_EQ(car.steerInput, -0.5f);
  w.release();  // springs back to the centre
  c.frames(30);
  EXPECT_EQ(w.value(), 0.0f);

  car.tilt = true;  // tilt wins over the wheel; the pedals stay
  c.engine.input().setAcceleration({0.2f, -0.98f, 0});
  c.frames(1);
  EXPECT_FALSE(c.shown("Wheel"));
  EXPECT_FALSE(c.shown("Left"));
  EXPECT_TRUE(c.shown("Brake"));
  EXPECT_FLOAT_EQ(car.steerInput, 0.5f);
  EXPECT_EQ(car.throttleInput, 1.0f);
}

TEST(DrivingControls, ABotWritesTheInputsItself) {
  Controls c;
  c.engine.input().setKey(KeyCode::UpArrow, true, InputSource::Script);
  c.drive(0.3f, -0.2f);
  c.frames(5);
  EXPECT_FLOAT_EQ(c.car().throttleInput, 0.3f);
  EXPECT_FLOAT_EQ(c.car().steerInput, -0.2f);
}

// ---- the current vehicle ----

TEST(Driving, CurrentIsTheVehicleActivatedLastAndGoesWithItsScene) {
  ProvingGround g;
  g.open(VehicleKind::RoadTruck, [](Scene& s) {
    auto& crane = buildVehicle(s, VehicleKind::CraneTruck, "Crane", {10, 1.3f, 0});
    crane.setActive(false);
  });
  EXPECT_EQ(DrivingController::current().tryGet(), &g.car());
  g.obj("Crane").setActive(true);
  EXPECT_EQ(DrivingController::current().tryGet(), g.obj("Crane").getComponent<DrivingController>().tryGet());
  g.load("Empty", [](Scene&) {});
  EXPECT_FALSE(DrivingController::current());
  EXPECT_THROW(DrivingController::current()->speed(), MissingReference);
}

TEST(Driving, WithoutABodyOrAWorldItStillAnswersAndDoesNotCrash) {
  test::Harness h;  // no physics world: speed comes from the body's own velocity
  h.load("Plain", [](Scene& s) {
    auto& v = s.createObject("Roller");
    v.addComponent<RigidBody>().setVelocity({0, 0, -2});
    v.addComponent<DrivingController>();
  });
  h.frames(3);
  auto c = h.engine.scene().find("Roller")->getComponent<DrivingController>();
  EXPECT_FLOAT_EQ(c->speed(), 6.0f);
  EXPECT_TRUE(c->reversing());
  EXPECT_FALSE(c->vehicle().valid());

  ProvingGround g;  // a world but no body on the controller's object
  g.load("Bare", [](Scene& s) { s.createObject("Cart").addComponent<DrivingController>(); });
  g.frames(3);
  EXPECT_TRUE(g.engine.log().contains("has no RigidBody"));
  EXPECT_EQ(g.errors(), 0);
  EXPECT_EQ(g.obj("Cart").getComponent<DrivingController>()->speed(), 0.0f);
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// The keyboard's arrows turn the wheel at the player's chosen speed (stored by the settings);
// a bot's own steering keeps the vehicle's steering speed.
TEST(DrivingControls, TheKeyboardSteersAtThePlayersChosenSpeed) {
  auto angleAfterTapOfRight = [](float chosen) {
    test::ProvingGround g;
    if (chosen > 0) g.prefs.setFloat("sc.keySteerSpeed", chosen);
    g.open();
    g.frames(10, kStep);
    g.engine.input().setKey(KeyCode::RightArrow, true, InputSource::Keyboard);
    g.frames(5, kStep);  // 0.1 s
    return g.car().steerAngle();
  };
  const float slow = angleAfterTapOfRight(1.5f), fast = angleAfterTapOfRight(8), plain = angleAfterTapOfRight(0);
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, slow * 2.5f);
  EXPECT_GT(plain, slow);  // no setting: the vehicle's own speed
  EXPECT_LT(plain, fast);
}

}  // namespace
}  // namespace sc
