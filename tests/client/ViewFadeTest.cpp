// Scenery in the way of the driving camera: which boxes stand in the way, and how their fade eases
// in, holds, eases out and settles.
#include <gtest/gtest.h>

#include "client/ViewFade.h"

namespace sc::client {
namespace {

// The camera 8 m behind and 4 m above a vehicle 2 x 2 x 4 m at the origin, looking along +Z.
const Vec3 kEye{0, 4, -8};
const Vec3 kCarLo{-1, 0, -2}, kCarHi{1, 2, 2};

TEST(ViewFade, ABoxIsInTheWayWhenItHidesTheVehicleOrCrowdsTheEye) {
  const auto marks = viewMarks(kCarLo, kCarHi);
  struct Case {
    const char* what;
    Vec3 lo, hi;
    bool inTheWay;
  } cases[] = {
      {"a tree trunk and crown between", {-0.8f, 0, -5}, {0.8f, 5, -3.4f}, true},
      {"a wall across the street between", {-10, 0, -4}, {10, 3, -3.5f}, true},
      {"a lamp post off to the side", {3, 0, -5}, {3.3f, 5, -4.7f}, false},
      {"a house behind the vehicle", {-5, 0, 4}, {5, 6, 10}, false},
      {"the road under it all", {-50, -0.1f, -50}, {50, 0.05f, 50}, false},
      {"a tower beside the camera, clear of the lines", {1.0f, 0, -9}, {20, 40, -6}, true},
      {"the same tower farther off", {3.0f, 0, -9}, {20, 40, -6}, false},
      {"a shed the vehicle stands in", {-3, 0, -3}, {3, 3, 3}, false},
      {"a low kerb between, under the lines", {-10, 0, -5}, {10, 0.15f, -4.5f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(standsInTheWay(kEye, marks, c.lo, c.hi, 0.2f, 1.5f), c.inTheWay) << c.what;
}

TEST(ViewFade, AThingInTheWayFadesToItsFloorHoldsThereAndComesBackWhenClear) {
  ViewFade f;
  f.seeThrough = 0.3f;
  f.rate = 4;
  const ViewFade::Key tree = 1, wall = 2;
  EXPECT_TRUE(f.settled());
  EXPECT_EQ(f.opacity(tree), 1.0f);

  const ViewFade::Key both[] = {tree, wall};
  f.step(both, 0.05f);
  EXPECT_NEAR(f.opacity(tree), 0.8f, 1e-5f);
  EXPECT_FALSE(f.settled());
  for (int i = 0; i < 10; ++i) f.step(both, 0.05f);
  EXPECT_NEAR(f.opacity(tree), 0.3f, 1e-5f);  // at the floor, no lower
  f.step(both, 0.05f);
  EXPECT_TRUE(f.settled()) << "held at the floor, nothing moves";

  const ViewFade::Key wallOnly[] = {wall};
  f.step(wallOnly, 0.05f);
  EXPECT_NEAR(f.opacity(tree), 0.5f, 1e-5f);
  EXPECT_FALSE(f.settled());
  for (int i = 0; i < 3; ++i) f.step(wallOnly, 0.05f);
  EXPECT_EQ(f.opacity(tree), 1.0f);
  EXPECT_EQ(f.faded().count(tree), 0u) << "whole again, forgotten";
  EXPECT_NEAR(f.opacity(wall), 0.3f, 1e-5f);
  f.step(wallOnly, 0.05f);
  EXPECT_TRUE(f.settled());

  // A long gap between frames eases a tenth of a second's worth, not all at once; none eases none.
  f.step({}, 5.0f);
  EXPECT_NEAR(f.opacity(wall), 0.7f, 1e-5f);
  f.step(wallOnly, 0);
  EXPECT_NEAR(f.opacity(wall), 0.7f, 1e-5f);
  EXPECT_TRUE(f.settled());
}

}  // namespace
}  // namespace sc::client
