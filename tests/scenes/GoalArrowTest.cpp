// The goal arrow in the real city: its road graph lies on the roads the city is paved with and
// leads through open gates, and a driver who does nothing but steer the way the arrow points
// wins the driving levels and finds every crane level's bay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/BotControllers.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GoalPointer.h"
#include "gameplay/RoadGraph.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "tests/support/CityGame.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using GoalArrow = test::CityGame;

// Each edge between two road nodes runs on asphalt all along, and the short one from the road into
// a gate meets no fence, wall or furniture a truck's width either side of it.
TEST_F(GoalArrow, TheRoadGraphLiesOnTheCitysRoadsAndThroughItsOpenGates) {
  play(1);
  const RoadGraph& g = *object("City/Roads").getComponent<RoadGraph>();
  struct Area {
    float x0, x1, z0, z1;
  };
  std::vector<Area> asphalt;
  for (Transform* piece : object("City/Roads").transform().children()) {
    Ref<GameObject> a = engine().scene().find(piece->gameObject().path() + "/Asphalt");
    if (!a) continue;
    const Vec3 p = a->transform().position(), s = a->transform().lossyScale();
    asphalt.push_back({p.x - s.x / 2 - 0.01f, p.x + s.x / 2 + 0.01f, p.z - s.z / 2 - 0.01f, p.z + s.z / 2 + 0.01f});
  }
  ASSERT_GT(asphalt.size(), 40u);
  auto paved = [&](Vec3 p) {
    return std::any_of(asphalt.begin(), asphalt.end(),
                       [&](const Area& r) { return p.x >= r.x0 && p.x <= r.x1 && p.z >= r.z0 && p.z <= r.z1; });
  };
  std::vector<Collider*> solid;
  for (auto& o : engine().scene().objects())
    for (auto& comp : o->components())
      if (auto* c = dynamic_cast<Collider*>(comp.get());
          c && !c->isTrigger && o->activeInHierarchy() && o->name() != "Ground")
        solid.push_back(c);
  std::vector<bool> gate(g.nodes.size(), false);
  for (int k : g.areaGate) gate[static_cast<std::size_t>(k)] = true;
  ASSERT_EQ(g.from.size(), g.to.size());
  int spurs = 0;
  for (std::size_t k = 0; k < g.from.size(); ++k) {
    const Vec3 a = g.nodes[static_cast<std::size_t>(g.from[k])], b = g.nodes[static_cast<std::size_t>(g.to[k])];
    const bool spur = gate[static_cast<std::size_t>(g.from[k])] || gate[static_cast<std::size_t>(g.to[k])];
    spurs += spur;
    const float len = std::hypot(b.x - a.x, b.z - a.z);
    const Vec3 side = Vec3(b.z - a.z, 0, a.x - b.x) / len;
    for (float t = 0; t <= len; t += 1) {
      const Vec3 p = a + (b - a) * (t / len);
      if (!spur) {
        EXPECT_TRUE(paved(p)) << "edge " << k << " leaves the road at " << p.x << ", " << p.z;
        continue;
      }
      for (float off : {-1.5f, 0.0f, 1.5f})
        for (Collider* c : solid)
          EXPECT_FALSE(insideCollider(*c, p + side * off + Vec3(0, 1, 0)))
              << "the way into the gate of edge " << k << " runs into " << c->gameObject().path();
    }
  }
  EXPECT_EQ(spurs, static_cast<int>(g.areaGate.size()));
  EXPECT_EQ(problems(), "");
}

// Steering by the arrow alone, nothing else: each frame toward where it points, slower the more
// it turns. Level 1's route has a junction where the site's fence, without a gate, lies to the
// left and the gate is straight on and then left: the truck drives into the bay and the
// excavator on to its mark. The other driving levels are won the same way (level 6 past the road
// works in the lane left open), and on each crane level the crane truck reaches its bay in its
// yard.
TEST_F(GoalArrow, FollowingOnlyTheArrowWinsTheDrivingLevelsAndFindsEachCraneBay) {
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const bool driving = level == 1 || level == 6 || level == 10;
    play(level);
    engine().runFrames(30);
    GameObject& arrow = object("Goal Pointer/Arrow");
    const std::string bay =
        "Levels/Level " + std::to_string(level) + (level == 5 || level == 7 ? "/Job" : "") + "/Stand Mark";
    bool straightAtTheFence = false, arrived = false;
    float worst = 1;
    int frames = 0;
    for (; frames < 60 * 120 && !arrived; ++frames) {
      DrivingController& c = DrivingController::current().get();  // the excavator after the hand-over
      c.externalInput = true;
      ASSERT_TRUE(arrow.activeInHierarchy()) << "at frame " << frames;
      const Transform& t = c.transform();
      const Vec3 p = t.position();
      const float err = headingError(p, t.forward(), p + arrow.transform().forward());
      c.steerInput = std::clamp(err / 25.0f, -1.0f, 1.0f);
      const float target = 32.0f * std::clamp(1 - (std::abs(err) - 8) / 50, 0.3f, 1.0f);
      const float kmh = kmhOf(c);
      c.throttleInput = kmh < target ? std::clamp((target - kmh) / 4, 0.2f, 1.0f) : 0.0f;
      c.brakeInput = kmh > target + 3 ? 0.6f : 0.0f;
      // Level 1, at the junction by the fence (x 120): the arrow says straight on, east, not left
      // up the avenue along the fence.
      if (level == 1 && p.x > 112 && p.x < 128 && p.z < 124) {
        const Vec3 f = arrow.transform().forward();
        straightAtTheFence = true;
        worst = std::min(worst, f.x);
        EXPECT_GT(f.x, 0.87f) << "the arrow at " << p.x << ", " << p.z << " points " << f.x << ", " << f.z;
      }
      engine().runFrames(1);
      if (driving) {
        arrived = engine().time().timeScale() == 0;
      } else {
        const Vec3 m = object(bay).transform().position(), q = c.transform().position();
        arrived = std::hypot(m.x - q.x, m.z - q.z) < 3;
      }
    }
    ASSERT_TRUE(arrived) << "not there after " << frames / 60 << " s, at "
                         << DrivingController::current()->transform().position().x << ", "
                         << DrivingController::current()->transform().position().z;
    EXPECT_TRUE(GameManagerScript::Instance->LevelComplete->activeSelf() ||
                GameManagerScript::Instance->LevelComplete_Operator->activeSelf() || !driving);
    EXPECT_FALSE(GameManagerScript::Instance->GameOver->activeSelf() ||
                 GameManagerScript::Instance->GameOver_Operator->activeSelf());
    EXPECT_TRUE(level != 1 || straightAtTheFence) << "the truck never came past the fence's corner";
    EXPECT_EQ(problems(), "");
    const std::string note = level == 1 ? ", at the fence's junction within " +
                                              std::to_string(int(std::acos(worst) * kRad2Deg)) + " deg of east"
                                        : "";
    std::printf("level %2d by the arrow alone: %s after %.1f s%s\n", level, driving ? "won" : "at the bay",
                frames / 60.0, note.c_str());
  }
}

}  // namespace
}  // namespace sc
