// The driving commands on a real Bullet truck on flat ground.
#include <gtest/gtest.h>

#include <cmath>

#include "app/BotControllers.h"
#include "engine/BulletWorld.h"
#include "tests/scenario/ScenarioFixture.h"
#include "tests/support/PrefabVehicles.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using namespace test;

TEST(Heading, PositiveToTheRightTheWayASteerTurns) {
  struct Case {
    Vec3 forward, to;
    float deg;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 10}, 0},   {{0, 0, 1}, {10, 0, 0}, 90}, {{0, 0, 1}, {-10, 0, 0}, -90},
      {{0, 0, 1}, {10, 5, 10}, 45}, {{1, 0, 0}, {0, 0, -3}, 90}, {{0, 0, 1}, {0, 0, -1}, 180},
      {{0, 0, 1}, {0, 7, 0}, 0},  // straight above counts as ahead
  };
  for (const Case& c : cases) EXPECT_NEAR(headingError({0, 0, 0}, c.forward, c.to), c.deg, 1e-4f);
}

class DriveTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    installBulletPhysics(h.engine);
    h.engine.registerScene("Ground", [](Scene& s) {
      auto& ground = s.createObject("Ground");
      ground.transform().setPosition({0, -0.5f, 0});
      ground.addComponent<BoxCollider>().size = {2000, 1, 2000};
      buildVehicle(s, VehicleKind::RoadTruck, "Car", {0, restHeight(VehicleKind::RoadTruck) + 0.05f, 0});
    });
  }
  DrivingController& car() { return *h.engine.scene().find("Car")->getComponent<DrivingController>(); }
  Vec3 carAt() { return car().transform().position(); }
  float groundDistance(float x, float z) {
    Vec3 p = carAt();
    return std::hypot(p.x - x, p.z - z);
  }
};

TEST_F(DriveTest, DriveWritesTheInputsForItsTimeThenHandsThemBack) {
  RunOutcome r = run("load Ground\nwait 0.5\ndrive 1 0 0.3 0 for 2.0\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(carAt().z, 3);
  EXPECT_GT(carAt().x, 0.2f);  // a positive steer turns right: +Z toward +X
  EXPECT_FALSE(car().externalInput);
  EXPECT_EQ(car().throttleInput, 0);
  EXPECT_EQ(h.errors(), 0);
}

// Two waypoints, the second off to the left behind a turn, then a stop: it arrives within the
// radius of each and ends standing, upright, with the inputs given back.
TEST_F(DriveTest, TheFollowerReachesTwoWaypointsAndStops) {
  RunOutcome first = run("load Ground\nwait 0.5\ndrive_to 15 45 speed 30 within 3 timeout 30\n");
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_LT(groundDistance(15, 45), 3.6f);  // within the radius, plus a frame's travel
  EXPECT_FALSE(car().externalInput);
  // It slowed down for the point instead of arriving at cruising speed.
  EXPECT_LT(kmhOf(car()), 15);

  RunOutcome second =
      run("drive_to -25 60 speed 25 within 3 timeout 30\nstop_vehicle timeout 10\nexpect speed < 0.5\n");
  ASSERT_TRUE(second.ok) << second.message;
  EXPECT_LT(groundDistance(-25, 60), 5);  // stopped soon after the point
  EXPECT_GT(car().transform().up().y, 0.95f);
  EXPECT_FALSE(car().inReverse());
  EXPECT_FALSE(car().externalInput);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(DriveTest, AWaypointNotReachedInTimeFailsWithTheDistanceLeft) {
  RunOutcome r = run("load Ground\ndrive_to 0 500 speed 20 timeout 2\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 2);
  EXPECT_NE(r.message.find("did not get within 3 m of (0, 500) in 2 s: "), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(" m away, heading off by "), std::string::npos) << r.message;
  EXPECT_FALSE(car().externalInput);
}

}  // namespace
}  // namespace sc
