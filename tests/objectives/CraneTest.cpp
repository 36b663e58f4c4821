/*
 * Feeds pickups and drop places the trigger entries a crane's jack and its hanging load would
 * cause, then steps simulated time to see the delayed results. One inactive or active "Hanging"
 * object stands for an empty or loaded crane, and both kinds of goal read or change it. The
 * drop-place classes go through one template, since they differ in target count, waiting time and
 * how a placed load is shown. Their progress sits in a class-wide counter, co, which outlives
 * scene objects, so several cases check when it is cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objectives/CraneTriggered.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

using test::GameRig;

// The load and its drop place both start hidden, so either one being active later is the pickup's
// doing. The two bodies differ in their tags, "jeck" and "crane".
struct Pickup {
  GameRig w;
  CraneTriggered* pickup = nullptr;
  Collider *jack = nullptr, *arm = nullptr;
  Ref<GameObject> hanging, dropPlace;
  Pickup() {
    w.open([&](Scene&) {
      pickup = &w.goal<CraneTriggered>("Pickup");
      hanging = Ref<GameObject>(w.object("Hanging"));
      hanging->setActive(false);
      dropPlace = Ref<GameObject>(w.object("DropPlace"));
      dropPlace->setActive(false);
      pickup->craneLuggage = hanging;
      pickup->destinationPoint = dropPlace;
      jack = &w.body("Jack", "jeck");
      arm = &w.body("Arm", "crane");
    });
    w.frames(1);
  }
};

// The arm goes first because the jack's entry switches the pickup off; after that, a refused arm
// would prove nothing.
TEST(CranePickup, JackHangsTheLoadAndShowsItsDropPlace) {
  Pickup t;
  t.w.enter(*t.pickup, *t.arm);
  EXPECT_FALSE(t.hanging->activeSelf());
  t.w.enter(*t.pickup, *t.jack);
  EXPECT_TRUE(t.hanging->activeSelf());
  EXPECT_TRUE(t.dropPlace->activeSelf());
  EXPECT_FALSE(t.pickup->gameObject().activeSelf());
}

TEST(CranePickup, CraneAlreadyCarryingLeavesThePickupAvailable) {
  Pickup t;
  t.hanging->setActive(true);
  t.w.enter(*t.pickup, *t.jack);
  EXPECT_FALSE(t.dropPlace->activeSelf());
  EXPECT_TRUE(t.pickup->gameObject().activeSelf());
}

// All three pickups are given the same list of places, and the static count picks the next one.
// The first one taken, Pickup2, raises count to 1 and shows places[0], not places[2].
TEST(CranePickup, OrderedPickupsHandOutDropPlacesInListOrder) {
  GameRig w;
  std::vector<CraneTriggered4*> pickups;
  List<Ref<GameObject>> places;
  Ref<GameObject> hanging;
  Collider* jack = nullptr;
  w.open([&](Scene&) {
    hanging = Ref<GameObject>(w.object("Hanging"));
    hanging->setActive(false);
    for (int k = 0; k < 3; ++k) {
      places.push_back(Ref<GameObject>(w.object("Place" + std::to_string(k))));
      places[k]->setActive(false);
    }
    for (int k = 0; k < 3; ++k) {
      auto& p = w.goal<CraneTriggered4>("Pickup" + std::to_string(k));
      p.craneLuggage = hanging;
      p.destinationPoint = places;
      pickups.push_back(&p);
    }
    jack = &w.body("Jack", "jeck");
  });
  w.frames(1);
  // Taken in the order 2, 0, 1: the places still appear 0, 1, 2.
  for (int taken : {2, 0, 1}) {
    w.enter(*pickups[taken], *jack);
    int shown = 0;
    // Places shown earlier stay shown, so the sum grows with count: 1, 2, then 3.
    for (auto& p : places) shown += p->activeSelf();
    EXPECT_EQ(shown, CraneTriggered4::count);
    EXPECT_TRUE(places[CraneTriggered4::count - 1]->activeSelf());
    hanging->setActive(false);  // placed
  }
  EXPECT_EQ(CraneTriggered4::count, 3);
}

// One drop-place member: `n` drop places in a scene, each fed the hanging load in turn.
template <class DP>
struct Drops {
  GameRig w;
  std::vector<DP*> places;
  Ref<GameObject> hanging;
  Collider* load = nullptr;
  Ref<Material> ghost, solid;

  explicit Drops(int n) {
    ghost = Ref<Material>(w.engine.assets().add<Material>("ghost"));
    solid = Ref<Material>(w.engine.assets().add<Material>("solid"));
    w.open([this, n](Scene&) {
      // Emptied first, so that running this builder again leaves only pointers into the newest
      // scene.
      places.clear();
      hanging = Ref<GameObject>(w.object("Hanging"));
      load = &hanging->addComponent<BoxCollider>();
      hanging->setTag("luggage");
      hanging->setActive(false);  // the crane carries nothing yet
      for (int k = 0; k < n; ++k) {
        DP& p = w.goal<DP>("Drop" + std::to_string(k));
        p.craneLuggage = hanging;
        GameObject& placed = w.object("Placed" + std::to_string(k));
        placed.addComponent<MeshRenderer>().setSharedMaterial(ghost);
        // Settled at compile time for each class: one with a skin member starts as a visible ghost
        // and changes material when placed, the others start inactive and get switched on.
        if constexpr (requires { p.skin; }) p.skin = solid;
        else placed.setActive(false);
        p.destinaitonLuggage = Ref<GameObject>(placed);
        places.push_back(&p);
      }
    });
    w.frames(1);
  }
  // The crane brings the load to drop place k and waits for it to be placed.
  void place(int k) {
    // The load must be active before it enters, as an entry with an empty crane places nothing. A
    // placement hides it again, so every call has to turn it back on.
    hanging->setActive(true);
    w.enter(*places[k], *load);
    w.seconds(DP::kWait + 0.05f);
  }
  // Compares material identity, so a skinned part counts as placed only when it draws the very
  // solid object given to it.
  bool placed(int k) {
    GameObject& o = places[k]->destinaitonLuggage.get();
    if constexpr (requires { places[k]->skin; })
      return o.getComponent<MeshRenderer>()->drawnMaterial() == solid.tryGet();
    else return o.activeSelf();
  }
};

template <class DP>
class DropPlaceMember : public ::testing::Test {};
using Members = ::testing::Types<DP2, DP3, DP4, DP5, DP8, DP11>;
TYPED_TEST_SUITE(DropPlaceMember, Members);

// The wait is bracketed from both sides: nothing is placed 0.05 s before kWait, and everything has
// happened 0.05 s after it.
TYPED_TEST(DropPlaceMember, TargetPlacementCompletesThreeSecondsLater) {
  using DP = TypeParam;
  Drops<DP> t(DP::kTarget);
  for (int k = 0; k < DP::kTarget; ++k) {
    t.hanging->setActive(true);
    t.w.enter(*t.places[k], *t.load);
    t.w.seconds(DP::kWait - 0.05f);
    EXPECT_FALSE(t.placed(k));
    t.w.seconds(0.1f);
    EXPECT_TRUE(t.placed(k)) << k;
    EXPECT_FALSE(t.hanging->activeSelf());
    EXPECT_FALSE(t.places[k]->gameObject().activeSelf());
    EXPECT_EQ(DP::co, k + 1);
  }
  // About 0.05 s has already passed since the last placement, so this reaches 2.95 s and the next
  // step 3.15 s, either side of the three-second delay.
  t.w.seconds(2.9f);
  EXPECT_FALSE(t.w.completed());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.completed());
  EXPECT_EQ(DP::co, 0);
  EXPECT_EQ(t.w.engine.log().count("Level Complete"), 1);
  EXPECT_EQ(t.w.errors(), 0);
}

// DP5 completes on a count of 2. Starting there, one placement gives 3, which steps over the
// target instead of meeting it.
TEST(DropPlace, CounterPastTheTargetNeverCompletes) {
  Drops<DP5> t(1);
  DP5::co = 2;  // left over by an attempt whose setup did not clear it
  t.place(0);
  EXPECT_EQ(DP5::co, 3);
  t.w.seconds(5);
  EXPECT_FALSE(t.w.completed());
}

// Each entry breaks one condition alone: first the right collider while its load is inactive, then
// an active load but a collider with the wrong tag.
TEST(DropPlace, EmptyCraneOrWrongTagPlacesNothing) {
  Drops<DP2> t(1);
  t.w.enter(*t.places[0], *t.load);  // the load is not hanging
  Collider& jack = t.w.body("Jack", "jeck");
  t.hanging->setActive(true);
  t.w.enter(*t.places[0], jack);
  t.w.seconds(3);
  EXPECT_FALSE(t.placed(0));
  EXPECT_EQ(DP2::co, 0);
}

// A load that swings out of the place and back in before it is set down is one placement: two
// would count a load twice, and could carry the counter past its target.
TEST(DropPlace, TwoEntriesBeforeThePlacementCountOnce) {
  Drops<DP5> t(2);
  t.hanging->setActive(true);
  t.w.enter(*t.places[0], *t.load);
  t.w.exit(*t.places[0], *t.load);
  t.w.enter(*t.places[0], *t.load);
  t.w.seconds(1.05f);
  EXPECT_EQ(DP5::co, 1);
  // Longer than the completion delay, so a double count reaching 2 would have shown up as a
  // finished level here.
  t.w.seconds(4);
  EXPECT_FALSE(t.w.completed());
  t.place(1);
  t.w.seconds(3.1f);
  EXPECT_TRUE(t.w.completed());
}

// Both parts share one ghost material object, so a change made to that material, not to the one
// renderer, would show on the second part too.
TEST(DropPlace, RestyledPartKeepsTheGhostLookOfOtherParts) {
  Drops<DP8> t(2);
  t.place(0);
  EXPECT_TRUE(t.placed(0));
  EXPECT_FALSE(t.placed(1));
  EXPECT_EQ(t.places[1]->destinaitonLuggage->template getComponent<MeshRenderer>()->drawnMaterial(), t.ghost.tryGet());
}

// The other two counters are set to non-zero values beforehand, because a reset that reached them
// would go unseen at 0.
TEST(DropPlace, CompletionClearsOnlyItsOwnCounter) {
  Drops<DP11> t(4);
  DP2::co = 1;
  DP8::co = 2;
  for (int k = 0; k < 4; ++k) t.place(k);
  t.w.seconds(3.1f);
  EXPECT_TRUE(t.w.completed());
  EXPECT_EQ(DP11::co, 0);
  EXPECT_EQ(DP2::co, 1);
  EXPECT_EQ(DP8::co, 2);
}

TEST(DropPlace, LostAttemptKeepsTheCounterUntilTheSetupClearsIt) {
  Drops<DP8> t(4);
  t.place(0);
  t.place(1);
  EXPECT_EQ(DP8::co, 2);
  t.w.reload();  // no level setup in this scene: the class-wide counter survives the load
  EXPECT_EQ(DP8::co, 2);
}

}  // namespace
}  // namespace sc
