/*
 * Checks that touching a hazard leads to a delayed game over, and which result wins when several
 * are pending. The tests build a small scene through the rig, run a frame, then inject enter, exit
 * or collision events and advance time to just before and just after the due moment. The first
 * result sets the time scale to zero, so calls still scheduled stay pending; the barrel and
 * same-frame tests depend on that.
 */
#include <gtest/gtest.h>

#include "objectives/Barrels.h"
#include "objectives/GameOverExcavator.h"
#include "objectives/TextureTriggered.h"
#include "objectives/WaterTriggered.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

using test::GameRig;

TEST(Hazard, WaterTakesTheTruckAndTheForkliftButNotTheExcavator) {
  for (const char* tag : {"Truck", "Lifter"}) {
    SCOPED_TRACE(tag);
    GameRig w;
    WaterTriggered* water = nullptr;
    Collider *vehicle = nullptr, *excavator = nullptr;
    w.open([&](Scene&) {
      water = &w.goal<WaterTriggered>("Water");
      vehicle = &w.body("Vehicle", tag);
      excavator = &w.body("Excavator", "Player");
    });
    w.frames(1);
    w.enter(*water, *excavator);
    // Longer than the 2 s water delay, so a game over wrongly scheduled by the excavator would
    // already have shown.
    w.seconds(3);
    EXPECT_FALSE(w.lost());
    w.enter(*water, *vehicle);
    w.exit(*water, *vehicle);  // driving out again does not save it
    w.seconds(1.9f);
    EXPECT_FALSE(w.lost());
    w.seconds(0.2f);
    EXPECT_TRUE(w.lost());
    EXPECT_EQ(w.engine.log().count("game over"), 1);
    EXPECT_EQ(w.timeScale(), 0.0f);
  }
}

TEST(Hazard, CompletionBeforeAPendingWaterGameOverWins) {
  GameRig w;
  WaterTriggered* water = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    water = &w.goal<WaterTriggered>("Water");
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*water, *truck);
  w.seconds(1);
  // Completion comes 1 s after entry, while the game over is not due until 2 s; the 5 s that
  // follow run well past that point.
  GameManagerScript::Instance->LevelCompleteFunc();  // an arrival goal's step ran first
  w.seconds(5);
  EXPECT_TRUE(w.completed());
  EXPECT_FALSE(w.lost());
}

TEST(Hazard, ExcavatorInTheForbiddenZoneLosesEvenIfItLeaves) {
  GameRig w;
  GameOverExcavator* zone = nullptr;
  Collider *excavator = nullptr, *truck = nullptr;
  w.open([&](Scene&) {
    zone = &w.goal<GameOverExcavator>("Zone");
    excavator = &w.body("Excavator", "Player");
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*zone, *truck);
  w.enter(*zone, *excavator);
  w.seconds(1);
  w.exit(*zone, *excavator);
  // Counted from entry, the checks fall at 1 + 2.9 = 3.9 s and then 4.1 s, with the exit at 1 s
  // cancelling nothing.
  w.seconds(2.9f);
  EXPECT_FALSE(w.lost());
  w.seconds(0.2f);
  EXPECT_TRUE(w.lost());
  EXPECT_EQ(zone->pendingInvokes(), 0);  // the truck scheduled nothing
}

struct BarrelYard {
  GameRig w;
  Barrels *first = nullptr, *second = nullptr;
  Collider *wall = nullptr, *truck = nullptr;
  BarrelYard() {
    w.open([this](Scene&) {
      first = &w.goal<Barrels>("Barrel0");
      second = &w.goal<Barrels>("Barrel1");
      wall = &w.body("Wall");
      // The layer marks the wall as a hazard; a collision with the truck, which is not given this
      // layer, schedules nothing.
      wall->gameObject().setLayer(Barrels::kLayerHazard);
      truck = &w.body("Truck", "Truck");
    });
    w.frames(1);
  }
  int gameOverEvents() { return w.analytics.count("GameOver"); }
};

TEST(Hazard, BarrelStartsOneGameOverHoweverOftenItIsHit) {
  BarrelYard t;
  t.w.collide(*t.first, *t.truck);
  EXPECT_EQ(t.first->pendingInvokes(), 0);
  t.w.collide(*t.first, *t.wall);
  t.w.collide(*t.first, *t.wall);
  EXPECT_EQ(t.first->pendingInvokes(), 1);
  t.w.seconds(0.9f);
  EXPECT_FALSE(t.w.lost());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.lost());
  EXPECT_EQ(t.gameOverEvents(), 1);
}

TEST(Hazard, SecondBarrelWaitsOnFrozenTime) {
  BarrelYard t;
  t.w.collide(*t.first, *t.wall);
  // The first game over is due at 1 s and the second at 1.5 s. Time stops at the first, so the
  // second keeps about 0.5 s to wait however long the rig runs.
  t.w.seconds(0.5f);
  t.w.collide(*t.second, *t.wall);
  t.w.seconds(5);
  EXPECT_TRUE(t.w.lost());
  EXPECT_EQ(t.gameOverEvents(), 1);
  EXPECT_EQ(t.second->pendingInvokes(), 1);
  t.w.engine.time().setTimeScale(1);  // were the game unfrozen, the second would follow
  t.w.seconds(1);
  EXPECT_EQ(t.gameOverEvents(), 2);
}

// Results that fall due within one frame: the first freezes the game and the others wait.
TEST(Hazard, ResultsDueInTheSameFrameWaitBehindTheFirst) {
  {
    SCOPED_TRACE("two barrels hit in one step");
    BarrelYard t;
    t.w.collide(*t.first, *t.wall);
    t.w.collide(*t.second, *t.wall);
    t.w.seconds(2);
    EXPECT_TRUE(t.w.lost());
    EXPECT_EQ(t.gameOverEvents(), 1);
    EXPECT_EQ(t.second->pendingInvokes(), 1);
  }
  {
    SCOPED_TRACE("water, then the last patch a frame's time behind it");
    GameRig w;
    WaterTriggered* water = nullptr;
    TextureTriggered* patch = nullptr;
    Collider *truck = nullptr, *marker = nullptr;
    w.open([&](Scene&) {
      water = &w.goal<WaterTriggered>("Water");
      patch = &w.goal<TextureTriggered>("Patch");
      truck = &w.body("Truck", "Truck");
      marker = &w.body("Marker", "CarCube");
    });
    w.frames(1);
    // The counter is static, so setting it to 59 makes the single patch in this scene count as the
    // last.
    TextureTriggered::count = 59;
    w.enter(*water, *truck);  // game over due 2 s from here
    w.frames(61);
    w.enter(*patch, *marker);  // completion due 1/60 s after it
    // In frames of 1/60 s, the water is due at 120 and the patch at 121. Here 61 + 58 = 119 have
    // passed; the 0.05 s frame adds three more and reaches 122, beyond both.
    w.frames(58);
    EXPECT_FALSE(w.lost());
    w.frames(1, 0.05f);  // one long frame passes both
    EXPECT_TRUE(w.lost());
    EXPECT_FALSE(w.completed());
  }
}

}  // namespace
}  // namespace sc
