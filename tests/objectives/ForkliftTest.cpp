/*
 * Follows boxes and containers through a forklift level: the jack lifts a load from the ground
 * onto the fork, and a delivery place moves boxes from the fork into its slots. The load on the
 * fork is one object, shared by the scripts that fill or empty the fork, so its active flag says
 * whether the fork is full. The fixtures build this wiring in a scene callback that can run again
 * on reload. Animations are checked by how often a named state was played, not by movement.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objectives/BoxDestinationScript.h"
#include "objectives/BoxScript.h"
#include "objectives/ContainerScript.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

using test::GameRig;

// Makes a clip with two position keys, from the origin at 0 s to 1 along y at 1 s. JeckUp and
// JeckDown get the same motion, which is enough because the tests look at play counts.
Ref<AnimationClip> clip(GameRig& w, const std::string& name) {
  auto& c = w.engine.assets().add<AnimationClip>(name);
  c.tracks.push_back(Track{Track::Property::Position, "", {{0, {0, 0, 0}}, {1, {0, 1, 0}}}});
  return Ref<AnimationClip>(c);
}

struct Forklift {
  GameRig w;
  std::vector<BoxScript*> groundBoxes;
  BoxDestinationScript* delivery = nullptr;
  Animator *liftAnim = nullptr, *jackAnim = nullptr;
  Ref<GameObject> forkBox;
  Collider *jack = nullptr, *wheel = nullptr;
  List<Ref<GameObject>> slots;

  Forklift() {
    Ref<AnimationClip> up = clip(w, "JeckUp"), down = clip(w, "JeckDown");
    // The clips are captured by value, because the callback can run again after the constructor's
    // locals are gone.
    w.open([this, up, down](Scene&) {
      // Without clearing, a reload would append the new slots after the six old ones, and the loop
      // below would then reach for slots 0 to 5 of the previous scene.
      groundBoxes.clear();
      slots.clear();
      GameObject& lift = w.object("Forklift");
      liftAnim = &lift.addComponent<Animator>();
      // The lift and the jack have separate animators: picking up plays JeckUp on the lift,
      // delivering plays JeckDown on the jack.
      liftAnim->states["JeckUp"] = up;
      GameObject& jackObj = w.object("Jack", "jeck", &lift.transform());
      jack = &jackObj.addComponent<BoxCollider>();
      jackAnim = &jackObj.addComponent<Animator>();
      jackAnim->states["JeckDown"] = down;
      wheel = &w.body("Wheel", "Lifter", &lift.transform());
      forkBox = Ref<GameObject>(w.object("ForkBox", "Untagged", &lift.transform()));
      forkBox->setActive(false);
      for (int k = 0; k < 2; ++k) {
        auto& b = w.goal<BoxScript>("GroundBox" + std::to_string(k));
        b.jeckBox = forkBox;
        b.forklift = Ref<GameObject>(lift);
        groundBoxes.push_back(&b);
      }
      delivery = &w.goal<BoxDestinationScript>("Delivery");
      delivery->jeck = Ref<GameObject>(jackObj);
      delivery->jeckBox = forkBox;
      for (int k = 0; k < 6; ++k) {
        slots.push_back(Ref<GameObject>(w.object("Slot" + std::to_string(k))));
        slots[k]->setActive(false);
      }
      // Assigned after the loop, so that the delivery place gets the full six slots.
      delivery->boxes = slots;
    });
    w.frames(1);
  }
  int shownSlots() {
    int n = 0;
    for (auto& s : slots) n += s->activeSelf();
    return n;
  }
  // Fills the fork directly and skips the one-second pickup. The delivery happens within the entry
  // itself, so callers can check the slots without stepping time.
  void deliverOne() {
    forkBox->setActive(true);
    w.enter(*delivery, *jack);
  }
};

TEST(Forklift, JackLiftsAGroundBoxOntoTheForkOneSecondLater) {
  Forklift t;
  t.w.enter(*t.groundBoxes[0], *t.wheel);
  EXPECT_TRUE(t.w.engine.log().contains("Wheel"));
  t.w.enter(*t.groundBoxes[0], *t.jack);
  t.w.seconds(0.9f);
  EXPECT_FALSE(t.forkBox->activeSelf());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.forkBox->activeSelf());
  EXPECT_FALSE(t.groundBoxes[0]->gameObject().activeSelf());
  EXPECT_EQ(t.liftAnim->playCount("JeckUp"), 1);
  // With a box on the fork the other box stays on the ground.
  t.w.enter(*t.groundBoxes[1], *t.jack);
  t.w.seconds(1.5f);
  EXPECT_TRUE(t.groundBoxes[1]->gameObject().activeSelf());
}

// The fork is tested on entry but filled a second later. Box 1 is touched at 0.5 s, before box 0
// reaches the fork at 1 s, so it is accepted too, and two ground boxes end up as one box on the
// fork.
TEST(Forklift, TwoGroundBoxesWithinASecondBothLeaveTheGround) {
  Forklift t;
  t.w.enter(*t.groundBoxes[0], *t.jack);
  t.w.seconds(0.5f);
  t.w.enter(*t.groundBoxes[1], *t.jack);
  t.w.seconds(1);
  EXPECT_FALSE(t.groundBoxes[0]->gameObject().activeSelf());
  EXPECT_FALSE(t.groundBoxes[1]->gameObject().activeSelf());
  EXPECT_TRUE(t.forkBox->activeSelf());
}

// The sixth delivery starts the 2 s delay, checked at 1.9 s and 2.1 s. The seventh still plays the
// lowering, which makes 7 plays, but with six slots filled its box has nowhere to go.
TEST(Forklift, SixthDeliveryCompletesTwoSecondsLaterAndTheSeventhStaysOnTheFork) {
  Forklift t;
  t.w.enter(*t.delivery, *t.jack);  // empty fork: not even the lowering
  EXPECT_EQ(t.jackAnim->playCount("JeckDown"), 0);
  for (int k = 0; k < 5; ++k) t.deliverOne();
  EXPECT_EQ(t.shownSlots(), 5);
  t.w.seconds(3);
  EXPECT_FALSE(t.w.completed());
  t.deliverOne();
  EXPECT_EQ(BoxDestinationScript::count, 6);
  t.w.seconds(1.9f);
  EXPECT_FALSE(t.w.completed());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.completed());
  t.deliverOne();
  EXPECT_EQ(t.jackAnim->playCount("JeckDown"), 7);
  EXPECT_TRUE(t.forkBox->activeSelf());
  EXPECT_EQ(t.shownSlots(), 6);
  EXPECT_EQ(t.w.errors(), 0);
}

// The static count picks the next slot, so it has to be back at 0 by the end of the first frame of
// a new attempt. Left at 3, it would send the next box to slot 3.
TEST(Forklift, RestartStartsTheDeliveryPlaceAtSlotZero) {
  Forklift t;
  for (int k = 0; k < 3; ++k) t.deliverOne();
  EXPECT_EQ(BoxDestinationScript::count, 3);
  t.w.reload();
  t.w.frames(1);
  EXPECT_EQ(BoxDestinationScript::count, 0);
  t.deliverOne();
  EXPECT_TRUE(t.slots[0]->activeSelf());
  EXPECT_EQ(t.shownSlots(), 1);
}

struct Containers {
  GameRig w;
  ContainerScript *first = nullptr, *second = nullptr;
  Ref<GameObject> onFork, stop;
  Animator* jackAnim = nullptr;
  Collider* jack = nullptr;
  Containers() {
    Ref<AnimationClip> up = clip(w, "JeckUp");
    w.open([this, up](Scene&) {
      GameObject& lift = w.object("Forklift");
      GameObject& body = w.object("Body", "Untagged", &lift.transform());
      for (int k = 0; k < 6; ++k) {
        GameObject& part = w.object("Part" + std::to_string(k), "Untagged", &body.transform());
        // The container gets a reference to the lift and none to this animator, so the shape of
        // the hierarchy, a body whose sixth part is animated, belongs to the setup.
        if (k == 5) {
          jackAnim = &part.addComponent<Animator>();
          jackAnim->states["JeckUp"] = up;
          jack = &w.body("Jack", "jeck", &part.transform());
        }
      }
      onFork = Ref<GameObject>(w.object("ForkContainer"));
      onFork->setActive(false);
      stop = Ref<GameObject>(w.object("Stop"));
      stop->setActive(false);
      // Goes over the addresses of the two members, so one loop body can build a container and
      // store its pointer.
      for (ContainerScript** slot : {&first, &second}) {
        auto& c = w.goal<ContainerScript>(slot == &first ? "Container0" : "Container1");
        c.jeckContainer = onFork;
        c.forkLift = Ref<GameObject>(lift);
        c.stop = stop;
        *slot = &c;
      }
    });
    w.frames(1);
  }
};

TEST(Forklift, ContainerGoesOntoTheForkAtOnce) {
  Containers t;
  // Held as a Ref, because the pointer in first dangles once the container is destroyed.
  Ref<GameObject> ground(t.first->gameObject());
  t.w.enter(*t.first, *t.jack);
  EXPECT_TRUE(t.onFork->activeSelf());
  EXPECT_TRUE(t.stop->activeSelf());
  EXPECT_EQ(t.jackAnim->playCount("JeckUp"), 1);  // the step finished although the object is going
  t.w.frames(1);
  EXPECT_FALSE(ground.valid());
  // A second container while one is on the fork stays where it is.
  t.w.enter(*t.second, *t.jack);
  t.w.frames(1);
  EXPECT_TRUE(t.second->gameObject().activeSelf());
  // An object can be active and already marked for destruction, so both states are checked.
  EXPECT_FALSE(t.second->gameObject().destroyPending());
  EXPECT_EQ(t.w.errors(), 0);
}

}  // namespace
}  // namespace sc
