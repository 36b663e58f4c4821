/*
 * Covers three jobs: digging a heap into a bucket, knocking down and clearing bricks, and paving
 * patches. Events are injected into one object at a time, and simulated time is stepped to either
 * side of the expected delay. The brick tally lives in the preferences under BrickCount and the
 * patch tally in a static. A delayed completion belongs to the object that triggered it: hiding
 * that object leaves the completion alive, destroying it cancels it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objectives/BrickScript.h"
#include "objectives/MudScript.h"
#include "objectives/TextureTriggered.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

using test::GameRig;

// An empty bucket is a hidden craneMud object. The arm's entry is given 2 s, twice the delay, to
// show that it does nothing, and the front's entry is then checked at 0.9 s and 1.1 s.
TEST(Digging, ArmFrontTakesTheHeapIntoTheBucketOneSecondLater) {
  GameRig w;
  MudScript* heap = nullptr;
  Collider *front = nullptr, *arm = nullptr;
  w.open([&](Scene&) {
    heap = &w.goal<MudScript>("Heap");
    heap->craneMud = Ref<GameObject>(w.object("BucketMud"));
    heap->craneMud->setActive(false);
    front = &w.body("Front", "craneFront");
    arm = &w.body("Arm", "crane");
  });
  w.frames(1);
  w.enter(*heap, *arm);
  w.seconds(2);
  EXPECT_FALSE(heap->craneMud->activeSelf());
  w.enter(*heap, *front);
  w.seconds(0.9f);
  EXPECT_FALSE(heap->craneMud->activeSelf());
  w.seconds(0.2f);
  EXPECT_TRUE(heap->craneMud->activeSelf());
  EXPECT_FALSE(heap->gameObject().activeSelf());
}

TEST(Digging, FullBucketTakesNoOtherHeap) {
  GameRig w;
  MudScript* heap = nullptr;
  Collider* front = nullptr;
  w.open([&](Scene&) {
    heap = &w.goal<MudScript>("Heap");
    // Left active, which makes the bucket full from the start.
    heap->craneMud = Ref<GameObject>(w.object("BucketMud"));
    front = &w.body("Front", "craneFront");
  });
  w.frames(1);
  w.enter(*heap, *front);
  w.seconds(2);
  EXPECT_TRUE(heap->gameObject().activeSelf());
}

// A wall of bricks (kinematic bodies, each with a first child), the arm, its front and the ground.
struct Wall {
  GameRig w;
  std::vector<BrickScript*> bricks;
  Collider *front = nullptr, *arm = nullptr, *ground = nullptr;
  explicit Wall(int n) {
    w.open([this, n](Scene&) {
      bricks.clear();
      for (int k = 0; k < n; ++k) {
        BrickScript& b = w.goal<BrickScript>("Brick" + std::to_string(k));
        // The goal helper makes a trigger volume, but bricks are struck in collisions, so the
        // collider is made solid.
        b.gameObject().getComponent<Collider>()->isTrigger = false;
        // A kinematic brick holds its place, and losing that flag is how the tests see it knocked
        // loose.
        b.gameObject().addComponent<RigidBody>().setKinematic(true);
        b.force = 500;
        // The tests look this object up as child 0, so it has to stay the brick's first child.
        w.object("Crack", "Untagged", &b.transform());
        bricks.push_back(&b);
      }
      front = &w.body("Front", "craneFront");
      arm = &w.body("Arm", "crane");
      ground = &w.body("Ground");
      // A landing is recognised by layer, so the ground carries no special tag.
      ground->gameObject().setLayer(BrickScript::kLayerLanding);
    });
    w.frames(1);
  }
  bool kinematic(int k) { return bricks[k]->gameObject().getComponent<RigidBody>()->isKinematic(); }
  // A landing is injected as a trigger entry, while blows go through collide.
  void land(int k) { w.enter(*bricks[k], *ground); }
  // The default of -1 keeps a tally that was not written apart from a stored 0.
  int brickCount() { return w.prefs.getInt("BrickCount", -1); }
};

// The same arm blow is given before and after the front's trigger entry, and it frees the brick
// and hides its crack the second time. The armed state therefore has to last between the two
// events.
TEST(Demolition, BrickIsKnockedLooseOnlyAfterTheArmFrontArmedIt) {
  Wall t(1);
  t.w.collide(*t.bricks[0], *t.arm);
  EXPECT_TRUE(t.kinematic(0));
  EXPECT_TRUE(t.bricks[0]->transform().child(0).gameObject().activeSelf());
  t.w.enter(*t.bricks[0], *t.front);
  t.w.collide(*t.bricks[0], *t.front);  // the front's own blow is not the arm's
  EXPECT_TRUE(t.kinematic(0));
  t.w.collide(*t.bricks[0], *t.arm);
  EXPECT_FALSE(t.kinematic(0));
  EXPECT_FALSE(t.bricks[0]->transform().child(0).gameObject().activeSelf());
  EXPECT_EQ(t.w.errors(), 0);
}

TEST(Demolition, BrickIsRemovedThreeSecondsAfterLanding) {
  Wall t(1);
  // A Ref can be asked whether its object still exists, while the raw pointer in bricks dangles
  // once the brick is destroyed.
  Ref<GameObject> brick(t.bricks[0]->gameObject());
  t.land(0);
  t.w.seconds(2.9f);
  EXPECT_TRUE(brick.valid());
  t.w.seconds(0.2f);
  EXPECT_FALSE(brick.valid());
  EXPECT_EQ(t.brickCount(), 1);
  EXPECT_TRUE(t.w.engine.log().contains("BrickCount Else = 1"));
}

// The tally is planted at 31, so two bricks bring it to 33. The 33rd has to outlive its normal
// removal, because its queued completion would be dropped with it. About 0.05 s of the 2 s has
// passed when it is counted, so the checks fall near 1.95 s and 2.15 s.
TEST(Demolition, ThirtyThirdBrickCompletesTwoSecondsLaterAndStaysUntilThen) {
  Wall t(2);
  t.w.prefs.setInt("BrickCount", 31);
  Ref<GameObject> b32(t.bricks[0]->gameObject()), b33(t.bricks[1]->gameObject());
  t.land(0);
  t.w.seconds(3.05f);
  EXPECT_FALSE(b32.valid());
  EXPECT_EQ(t.brickCount(), 32);
  t.land(1);
  t.w.seconds(3.05f);
  EXPECT_EQ(t.brickCount(), 33);
  EXPECT_TRUE(t.w.engine.log().contains("BrickCount If = 33"));
  EXPECT_TRUE(b33.valid());
  t.w.seconds(1.9f);
  EXPECT_FALSE(t.w.completed());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.completed());
  // The brick may still exist in the frame that completes the level, so one more frame runs before
  // the check.
  t.w.frames(1);
  EXPECT_FALSE(b33.valid());
}

// The landings at 0 s and 0.5 s would fall due at 3 s and 3.5 s. The first removal destroys the
// brick, which leaves the second nothing to count.
TEST(Demolition, BrickLandingSeveralTimesCountsOnce) {
  Wall t(1);
  t.land(0);
  t.w.seconds(0.5f);
  t.land(0);
  t.w.seconds(5);
  EXPECT_EQ(t.brickCount(), 1);
}

TEST(Demolition, TwoLandingsInOneStepCountOnce) {
  Wall t(1);
  Collider& rubble = t.w.body("Rubble");
  rubble.gameObject().setLayer(BrickScript::kLayerLanding);
  t.land(0);
  t.w.enter(*t.bricks[0], rubble);  // both removals fall due in the same frame
  t.w.seconds(3.1f);
  EXPECT_EQ(t.brickCount(), 1);
}

// The planted 32 makes this the 33rd brick. Destroying it by hand early in the 2 s delay shows why
// it is otherwise kept until completion.
TEST(Demolition, DestroyedBrickDropsItsPendingCompletion) {
  Wall t(1);
  t.w.prefs.setInt("BrickCount", 32);
  t.land(0);
  t.w.seconds(3.05f);  // 33: completion pending
  t.bricks[0]->gameObject().destroy();
  t.w.seconds(3);
  EXPECT_FALSE(t.w.completed());
}

struct Patches {
  GameRig w;
  std::vector<TextureTriggered*> patches;
  Collider *marker = nullptr, *wheel = nullptr;
  explicit Patches(int n) {
    w.open([this, n](Scene&) {
      patches.clear();
      for (int k = 0; k < n; ++k) patches.push_back(&w.goal<TextureTriggered>("Patch" + std::to_string(k)));
      marker = &w.body("Marker", "CarCube");
      wheel = &w.body("Wheel", "Truck");
    });
    w.frames(1);
  }
};

// The wheel's entry is logged but not counted, and patch 0 stays usable, so the marker loop can
// include it and reach 59. The last patch is hidden at once, yet its completion still runs and
// sets the count back to 0.
TEST(Paving, SixtiethPatchCompletesOneSecondLaterWhileItVanishesAtOnce) {
  Patches t(60);
  t.w.enter(*t.patches[0], *t.wheel);
  EXPECT_EQ(TextureTriggered::count, 0);
  EXPECT_TRUE(t.patches[0]->gameObject().activeSelf());
  EXPECT_EQ(t.w.engine.log().count("inside"), 1);
  for (int k = 0; k < 59; ++k) t.w.enter(*t.patches[k], *t.marker);
  EXPECT_EQ(TextureTriggered::count, 59);
  t.w.seconds(2);
  EXPECT_FALSE(t.w.completed());
  t.w.enter(*t.patches[59], *t.marker);
  EXPECT_FALSE(t.patches[59]->gameObject().activeSelf());
  t.w.seconds(0.9f);
  EXPECT_FALSE(t.w.completed());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.completed());
  EXPECT_EQ(TextureTriggered::count, 0);
  EXPECT_EQ(t.w.engine.log().count("Level complete"), 1);
  EXPECT_EQ(t.w.errors(), 0);
}

}  // namespace
}  // namespace sc
