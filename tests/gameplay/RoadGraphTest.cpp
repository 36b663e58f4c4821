// The road graph's way to a goal and the goal arrow's aim along it, on a small town: a 3 x 3 grid
// of roads 100 m apart with one fenced yard (x 110..190, z 110..190) whose only gate is on its
// north side, at x 150.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gameplay/GoalPointer.h"
#include "gameplay/RoadGraph.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using Route = RoadGraph::Route;

class Town : public ::testing::Test {
 protected:
  test::Harness h;
  RoadGraph* g = nullptr;

  void SetUp() override {
    h.load("Town", [&](Scene& s) { g = &s.createObject("Roads").addComponent<RoadGraph>(); });
    // Nodes 0..8 are the crossings (x, z) = (100 i, 100 j) at 3 j + i; 9 is the road in front
    // of the gate, 10 the gate.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) g->nodes.push_back(Vec3(100.0f * i, 0, 100.0f * j));
    g->nodes.push_back({150, 0, 200});
    g->nodes.push_back({150, 0, 190});
    auto edge = [&](int a, int b) {
      g->from.push_back(a);
      g->to.push_back(b);
    };
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 2; ++i)
        if (j == 2 && i == 1) {
          edge(7, 9);
          edge(9, 8);
        } else {
          edge(3 * j + i, 3 * j + i + 1);
        }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) edge(3 * j + i, 3 * (j + 1) + i);
    edge(9, 10);
    g->areaLow.push_back({110, 0, 110});
    g->areaHigh.push_back({190, 0, 190});
    g->areaGate.push_back(10);
  }
  static bool has(const Route& r, Vec3 p) {
    for (const Vec3& q : r.points)
      if (std::hypot(q.x - p.x, q.z - p.z) < 0.01f) return true;
    return false;
  }
  static std::string text(const Route& r) {
    std::string s;
    for (const Vec3& p : r.points) s += "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.z)) + ") ";
    return s;
  }
};

// The yard lies right beside the road the vehicle is on, but its fence there has no gate: the way
// goes round to the gate, and the distance is that way's.
TEST_F(Town, AGoalInsideAFencedPlaceIsReachedThroughItsGate) {
  const Route r = g->route({50, 1, 100}, {1, 0, 0}, {150, 0, 150});
  EXPECT_TRUE(has(r, {100, 0, 200}) && has(r, {150, 0, 200}) && has(r, {150, 0, 190})) << text(r);
  EXPECT_FALSE(has(r, {200, 0, 100})) << text(r);  // not the long way round
  EXPECT_NEAR(r.length, 50 + 100 + 50 + 10 + 40, 1e-3f);
  ASSERT_EQ(r.points.size(), r.onRoad.size());
  EXPECT_EQ(r.onRoad.front(), 1);
  EXPECT_EQ(r.onRoad.back(), 0);
  // Leaving: from inside the yard, out of its gate first.
  const Route out = g->route({130, 0, 130}, {0, 0, -1}, {0, 0, 50});
  ASSERT_GE(out.points.size(), 3u);
  EXPECT_NEAR(out.points[0].x, 130, 1e-3f);
  EXPECT_NEAR(out.points[1].z, 190, 1e-3f);
  EXPECT_NEAR(out.points[2].z, 200, 1e-3f);
  // Both inside: straight across.
  const Route across = g->route({120, 0, 120}, {0, 0, 1}, {180, 0, 180});
  EXPECT_EQ(across.points.size(), 2u);
  EXPECT_NEAR(across.length, 60 * std::sqrt(2.0f), 1e-3f);
}

// Of ways of one length the one with the fewest turns; turning round only when going on costs
// more than a turn-round; and both ends on one stretch of road go straight along it.
TEST_F(Town, TurnsAndTheVehiclesHeadingChooseBetweenWays) {
  const Route fewest = g->route({0, 0, 50}, {0, 0, 1}, {200, 0, 200});
  EXPECT_NEAR(fewest.length, 350, 1e-3f);
  for (const Vec3& p : fewest.points) EXPECT_TRUE(p.x == 0 || p.z == 200) << text(fewest);  // one turn
  // Heading south on the east avenue, for a goal on the west one: both ways are 300 m, and
  // the one ahead needs no turn-round.
  const Route ahead = g->route({200, 0, 150}, {0, 0, -1}, {0, 0, 150});
  EXPECT_TRUE(has(ahead, {200, 0, 100})) << text(ahead);
  const Route northward = g->route({200, 0, 150}, {0, 0, 1}, {0, 0, 150});
  EXPECT_TRUE(has(northward, {200, 0, 200})) << text(northward);
  // The goal just behind: turning round beats any way round the block.
  const Route behind = g->route({100, 0, 150}, {0, 0, 1}, {100, 0, 120});
  EXPECT_EQ(behind.points.size(), 2u) << text(behind);
  EXPECT_NEAR(behind.length, 30, 1e-3f);
}

TEST_F(Town, EdgesNamingMissingNodesAreLeftOutWithOneWarning) {
  g->from.push_back(3);
  g->to.push_back(99);
  g->areaGate[0] = 42;  // the yard's gate is gone: it is no longer fenced
  const Route r = g->route({50, 0, 100}, {1, 0, 0}, {150, 0, 130});
  g->route({50, 0, 100}, {1, 0, 0}, {150, 0, 130});
  int warnings = 0;
  for (auto& l : h.engine.log().lines()) warnings += l.level == LogLevel::Warning && l.text.find("RoadGraph") == 0;
  EXPECT_EQ(warnings, 1);
  // Still along the roads, to the nearest one now, across the open yard.
  EXPECT_FALSE(has(r, {150, 0, 190})) << text(r);
  EXPECT_NEAR(r.length, 100 + 30, 1e-3f);

  test::Harness bare;
  RoadGraph* none = nullptr;
  bare.load("Empty", [&](Scene& s) { none = &s.createObject("Roads").addComponent<RoadGraph>(); });
  const Route straight = none->route({0, 0, 0}, {0, 0, 1}, {30, 5, 40});
  EXPECT_NEAR(straight.length, 50, 1e-3f);
}

// The arrow's aim: a look-ahead along the way, in the right-hand lane, turning with the way at a
// corner and ending on the goal itself.
TEST(GoalAim, AheadAlongTheWayInTheRightHandLane) {
  struct Case {
    const char* name;
    Route way;
    float ahead;
    Vec3 aim;
  };
  const float k = 3.5f / std::sqrt(116.0f);            // the corner's lane: right of (10, 4)
  const float half = 0.5f * 3.5f / std::sqrt(125.0f);  // halfway up a spur: half a lane right of (10, 5)
  const Case cases[] = {
      {"straight east", {{{0, 0, 0}, {100, 0, 0}}, {1, 1}, 100}, 14, {14, 0, -3.5f}},
      {"round a corner", {{{0, 0, 0}, {10, 0, 0}, {10, 0, 20}}, {1, 1, 1}, 30}, 14, {10 + 4 * k, 0, 4 - 10 * k}},
      {"into a gate", {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {1, 1, 0}, 20}, 15, {10 + 5 * half, 0, 5 - 10 * half}},
      {"past the end", {{{0, 0, 0}, {5, 0, 0}, {5, 0, -3}}, {1, 1, 0}, 8}, 14, {5, 0, -3}},
  };
  for (const Case& c : cases) {
    const Vec3 a = GoalPointer::aimOf(c.way, c.ahead, 3.5f);
    EXPECT_NEAR(a.x, c.aim.x, 1e-3f) << c.name;
    EXPECT_NEAR(a.z, c.aim.z, 1e-3f) << c.name;
  }
  // Where road works close the right-hand lane, the other one.
  const Route east{{{0, 0, 0}, {100, 0, 0}}, {1, 1}, 100};
  const Vec3 a = GoalPointer::aimOf(east, 14, 3.5f, [](Vec3 p) { return p.x > 10 && p.x < 40 && p.z < 0; });
  EXPECT_NEAR(a.z, 3.5f, 1e-3f);
  EXPECT_NEAR(GoalPointer::aimOf(east, 50, 3.5f, [](Vec3 p) { return p.x > 10 && p.x < 40 && p.z < 0; }).z, -3.5f,
              1e-3f);  // past the works
}

}  // namespace
}  // namespace sc
