// The crane jobs of the real City_Scene as their bots play them: the same job at any frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Trace.h"
#include "platform/Behaviour.h"
#include "tests/engine/TempDir.h"
#include "tests/support/BotPlay.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

// Notes, frame by frame, the order in which watched objects come on.
class PlacedOrder : public Behaviour {
  SC_BEHAVIOUR(PlacedOrder)

 public:
  static void describe(Describe<PlacedOrder>&) {}
  std::vector<std::string> watched, order;
  void update() override {
    for (const std::string& path : watched) {
      Ref<GameObject> o = gameObject().scene().find(path);
      if (o && o->activeSelf() && std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
    }
  }
};

// Level 2's bot wins at 15, 30 and 60 frames a second and lays the same sheets in the same order:
// a slow phone works the arm as far per second as a fast one.
TEST(CraneJob, LevelTwoPlaysTheSameAtFifteenThirtyAndSixtyFramesASecond) {
  std::vector<std::string> orders[3];
  const int rates[3] = {15, 30, 60};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(std::to_string(rates[r]) + " fps");
    test::TempDir dir;
    test::GameRig rig(test::RigOptions::playerGame(dir.path, 2));
    Trace trace(rig.engine);
    rig.open();
    PlacedOrder& probe = rig.engine.scene().createObject("Probe").addComponent<PlacedOrder>();
    for (int k = 1; k <= 3; ++k) probe.watched.push_back("Levels/Level 2/House/Roof Sheet " + std::to_string(k));
    const RunOutcome out =
        test::BotPlay::run(rig.engine, trace, test::BotPlay(2).all(), 1.0f / static_cast<float>(rates[r]));
    EXPECT_TRUE(out.ok) << out.message;
    orders[r] = probe.order;
    EXPECT_EQ(orders[r].size(), 3u);
  }
  EXPECT_EQ(orders[0], orders[2]);
  EXPECT_EQ(orders[1], orders[2]);
}

}  // namespace
}  // namespace sc
