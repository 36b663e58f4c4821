/*
 * Plays levels that end when a vehicle reaches a goal, by sending trigger entries to the goal and
 * stepping simulated time around its delay. A test builds its scene in the callback given to open,
 * runs one frame so that start-up work is done, and then sends events, so the wiring has to be in
 * place before that frame. Waits that expect no completion run past the delay, so a late one would
 * still be caught. The last test covers a two-stage level, where the first goal switches on the
 * second.
 */
#include <gtest/gtest.h>

#include "objectives/DL1.h"
#include "objectives/DL1Final.h"
#include "objectives/DestinationCube.h"
#include "objectives/DestinationPoint.h"
#include "objectives/DestinationPoint6.h"
#include "tests/support/GameRig.h"
#include "vehicle/FollowCamera.h"

namespace sc {
namespace {

using test::GameRig;

// Each arrival goal: its tag completes the level after its delay, the other vehicle's tag does not.
template <class Goal>
void checkArrival(const char* tag, const char* otherTag, float delay) {
  // Names the goal class in failure messages, since the same lines run for four classes.
  SCOPED_TRACE(Goal::kClassName);
  GameRig w;
  Goal* goal = nullptr;
  Collider *right = nullptr, *wrong = nullptr;
  w.open([&](Scene&) {
    goal = &w.goal<Goal>("Goal");
    right = &w.body("Vehicle", tag);
    wrong = &w.body("Other", otherTag);
    // Goals differ in which references they have, so a reference is filled in where the class
    // declares it. A gap matters: an unassigned offArrow keeps DestinationPoint from completing,
    // as a later test shows.
    if constexpr (requires { goal->craneLuggage; }) goal->craneLuggage = Ref<GameObject>(w.object("Load"));
    if constexpr (requires { goal->offArrow; }) goal->offArrow = Ref<GameObject>(w.object("Arrow"));
    if constexpr (requires { goal->Truck_Luggage; }) goal->Truck_Luggage = Ref<GameObject>(w.object("Cargo"));
  });
  w.frames(1);
  w.enter(*goal, *wrong);
  w.seconds(delay + 1);
  EXPECT_FALSE(w.completed());
  w.enter(*goal, *right);
  // Brackets the deadline: with a delay of 3, the checks fall at 2.9 s and 3.1 s after the entry.
  w.seconds(delay - 0.1f);
  EXPECT_FALSE(w.completed());
  w.seconds(0.2f);
  EXPECT_TRUE(w.completed());
  EXPECT_EQ(w.timeScale(), 0.0f);
  EXPECT_EQ(w.engine.log().count("Level Complete"), 1);
  EXPECT_EQ(w.errors(), 0);
}

// The delays are written out here and not read from the classes, so a changed delay has to be
// matched in this table.
TEST(Arrival, EachGoalCompletesOnItsOwnVehicleAfterItsDelay) {
  checkArrival<DestinationCube>("Truck", "Player", 3.0f);
  checkArrival<DestinationPoint>("Truck", "Player", 3.0f);
  checkArrival<DestinationPoint6>("Truck", "Player", 3.0f);
  checkArrival<DL1Final>("Player", "Truck", 2.0f);
}

// The entries at 0 s and 1 s each queue a completion, due at 3 s and 4 s. The first one stops game
// time, so the second is still queued after the 10 s wait.
TEST(Arrival, SecondEntryDoesNotRunBehindTheResultPanel) {
  GameRig w;
  DestinationCube* cube = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    cube = &w.goal<DestinationCube>("Cube");
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*cube, *truck);
  w.seconds(1);
  w.enter(*cube, *truck);
  EXPECT_EQ(cube->pendingInvokes(), 2);
  w.seconds(10);
  EXPECT_TRUE(w.completed());
  EXPECT_EQ(w.engine.log().count("Level Complete"), 1);
  EXPECT_EQ(cube->pendingInvokes(), 1);  // frozen, not dropped
}

// The game is lost 1 s into the 3 s delay, and the long wait shows that the queued completion does
// not replace that result.
TEST(Arrival, GameOverDuringTheDelayWins) {
  GameRig w;
  DestinationCube* cube = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    cube = &w.goal<DestinationCube>("Cube");
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*cube, *truck);
  w.seconds(1);
  GameManagerScript::Instance->GameOverFunc();  // the countdown running out
  w.seconds(10);
  EXPECT_TRUE(w.lost());
  EXPECT_FALSE(w.completed());
}

// The queued completion belongs to the goal's own object, so destroying that object cancels it.
// The 5 s wait goes well past the 3 s delay.
TEST(Arrival, DestroyedGoalDropsItsPendingCompletion) {
  GameRig w;
  DestinationCube* cube = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    cube = &w.goal<DestinationCube>("Cube");
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*cube, *truck);
  cube->gameObject().destroy();
  w.seconds(5);
  EXPECT_FALSE(w.completed());
}

// The load is hidden in the setup, so finding it active after the first frame means the goal's
// start-up switched it on. The arrow goes at the moment of entry, while the completion is still 3
// s away.
TEST(Arrival, DestinationPointShowsTheLoadAtStartAndHidesTheArrowOnArrival) {
  GameRig w;
  DestinationPoint* point = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    point = &w.goal<DestinationPoint>("Point");
    point->craneLuggage = Ref<GameObject>(w.object("Load"));
    point->craneLuggage->setActive(false);
    point->offArrow = Ref<GameObject>(w.object("Arrow"));
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  EXPECT_TRUE(point->craneLuggage->activeSelf());
  w.enter(*point, *truck);
  EXPECT_FALSE(point->offArrow->activeSelf());
  EXPECT_FALSE(w.completed());
  w.seconds(3.1f);
  EXPECT_TRUE(w.completed());
}

TEST(Arrival, MissingArrowStillSkipsTheCompletionAndIsLogged) {
  GameRig w;
  DestinationPoint* point = nullptr;
  Collider* truck = nullptr;
  w.open([&](Scene&) {
    point = &w.goal<DestinationPoint>("Point");
    // Assigned so that the arrow is the one gap this test is about.
    point->craneLuggage = Ref<GameObject>(w.object("Load"));
    truck = &w.body("Truck", "Truck");
  });
  w.frames(1);
  w.enter(*point, *truck);
  w.seconds(4);
  EXPECT_FALSE(w.completed());
  EXPECT_TRUE(w.engine.log().contains("unassigned GameObject 'offArrow'"));
}

// A site with both goals, as it stands before the truck arrives: the camera follows the truck,
// while the excavator, the parked truck, the final goal and the operator controls are hidden.
// These starting states matter, because the test reads the hand-over from what has flipped.
struct HandOver {
  GameRig w;
  DL1* dl1 = nullptr;
  DL1Final* final = nullptr;
  Collider *truckBody = nullptr, *excavatorBody = nullptr;
  FollowCamera* camera = nullptr;

  HandOver() {
    w.open([&](Scene&) {
      GameObject& truck = w.object("Truck", "Truck");
      truckBody = &truck.addComponent<BoxCollider>();
      GameObject& excavator = w.object("Excavator", "Player");
      excavatorBody = &excavator.addComponent<BoxCollider>();
      excavator.setActive(false);
      GameObject& cam = w.object("Camera");
      camera = &cam.addComponent<FollowCamera>();
      camera->target = Ref<Transform>(truck.transform());
      GameObject& marker = w.object("ExcavatorSpot");
      // A place and heading away from the defaults, so the excavator matches them by being moved
      // and not by chance.
      marker.transform().setPosition({40, 2, -7});
      marker.transform().setEulerAngles({0, 90, 0});
      final = &w.goal<DL1Final>("FinalPoint");
      final->gameObject().setActive(false);
      dl1 = &w.goal<DL1>("Site");
      dl1->dummyTruck = Ref<GameObject>(w.object("ParkedTruck"));
      dl1->dummyTruck->setActive(false);
      dl1->excavator = Ref<GameObject>(excavator);
      dl1->excavatorPosition = Ref<Transform>(marker.transform());
      dl1->realTruck = Ref<GameObject>(truck);
      dl1->Cameramain = Ref<GameObject>(cam);
      dl1->destinationPointFinal = Ref<GameObject>(final->gameObject());
      dl1->driveCanvas = w.gm().driveCanvas;
      dl1->operatorCanvas = w.gm().operatorCanvas;
      dl1->operatorCanvas->setActive(false);
      dl1->operatorPad = w.gm().operatorPad;
      dl1->operatorPad->setActive(false);
    });
    w.frames(1);
  }
};

TEST(Arrival, TruckAtTheSiteHandsOverToTheExcavator) {
  HandOver t;
  auto& w = t.w;
  w.enter(*t.dl1, *t.excavatorBody);  // wrong tag: nothing
  EXPECT_TRUE(t.dl1->gameObject().activeSelf());
  w.enter(*t.dl1, *t.truckBody);
  GameObject& ex = t.excavatorBody->gameObject();
  EXPECT_TRUE(t.dl1->dummyTruck->activeSelf());
  EXPECT_TRUE(ex.activeSelf());
  EXPECT_FALSE(t.truckBody->gameObject().activeSelf());
  EXPECT_NEAR(glm::distance(ex.transform().position(), Vec3(40, 2, -7)), 0, 1e-4);
  EXPECT_NEAR(ex.transform().eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(t.camera->target.tryGet(), &ex.transform());
  EXPECT_TRUE(t.final->gameObject().activeSelf());
  EXPECT_FALSE(w.gm().driveCanvas->activeSelf());
  EXPECT_TRUE(w.gm().operatorCanvas->activeSelf());
  EXPECT_TRUE(w.gm().operatorPad->activeSelf());
  EXPECT_TRUE(GameManagerScript::checkBool);
  EXPECT_FALSE(t.dl1->gameObject().activeSelf());
  EXPECT_EQ(w.errors(), 0);

  // Second stage: the truck no longer counts, the excavator completes on the operator panel.
  w.enter(*t.final, *t.truckBody);
  // 3 s is beyond the 2 s delay of DL1Final, so the truck's entry would have completed the level
  // by now if it counted.
  w.seconds(3);
  EXPECT_FALSE(w.completed());
  w.enter(*t.final, *t.excavatorBody);
  w.seconds(2.1f);
  // The two panels are checked separately, since a general completion check would not tell which
  // one came up.
  EXPECT_TRUE(w.gm().LevelComplete_Operator->activeSelf());
  EXPECT_FALSE(w.gm().LevelComplete->activeSelf());
}

}  // namespace
}  // namespace sc
