/*
 * Checks the loading and unloading stops on scripted speeds and trigger events, without simulated
 * driving. Entering a stop holds the truck; the work is then done while the truck's own collider
 * stays inside, either at once when the speed value drops below 2 or, on a bar level, gradually
 * through the slider. Finishing at the start reveals the end stop, and finishing at the end
 * completes the level, which freezes time. Tests that go straight to the end stop must first
 * activate it and run a frame.
 */
#include <gtest/gtest.h>

#include "objectives/OnLoadOffLoad.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using test::GameRig;

// A delivery run: the truck, a loading stop (P1S) with its marker, an unloading stop (P1D, hidden
// until loading is done), the cargo and the progress bar.
struct DeliveryRun {
  GameRig w;
  DrivingController* truck = nullptr;
  Collider *truckBody = nullptr, *mirror = nullptr;
  OnLoadOffLoad *startPoint = nullptr, *endPoint = nullptr;
  Ref<GameObject> cargo, marker;
  Slider* bar = nullptr;

  // Level 0 leaves the stored preference unset. Levels 0 and 6 load by showing the cargo, while
  // level 5 uses the bar.
  explicit DeliveryRun(int level) {
    if (level) w.prefs.setInt("Level", level);
    w.open([this](Scene&) {
      GameObject& t = w.object("Truck", "Truck");
      truckBody = &t.addComponent<BoxCollider>();
      t.addComponent<RigidBody>();
      truck = &t.addComponent<DrivingController>();
      // Carries the same tag as the truck but sits on a child object, so a test can tell a check
      // on the tag from one on the truck's own collider.
      mirror = &w.body("Mirror", "Truck", &t.transform());
      cargo = Ref<GameObject>(w.object("Cargo", "Untagged", &t.transform()));
      cargo->setActive(false);
      GameObject& barObj = w.object("FuelBar");
      bar = &barObj.addComponent<Slider>();
      // At one unit per second, a maximum of 5 makes a full load or unload take 5 s.
      bar->setMaxValue(5);
      barObj.setActive(false);

      startPoint = &w.goal<OnLoadOffLoad>("P1S");
      startPoint->StartingPoint = true;
      marker = Ref<GameObject>(w.object("Marker", "Untagged", &startPoint->transform()));
      endPoint = &w.goal<OnLoadOffLoad>("P1D");
      endPoint->gameObject().setActive(false);
      // Both stops refer to the same cargo, bar and pair of stop objects, so what the start
      // changes is what the end finds.
      for (OnLoadOffLoad* s : {startPoint, endPoint}) {
        s->luggage = cargo;
        s->Fuel = Ref<Slider>(*bar);
        s->P1S = Ref<GameObject>(startPoint->gameObject());
        s->P1D = Ref<GameObject>(endPoint->gameObject());
      }
    });
    w.frames(1);
  }
  // Sets the truck's speed value (velocity in m/s times 3) along its heading.
  void drive(float speedValue) { truck->gameObject().getComponent<RigidBody>()->setVelocity({0, 0, speedValue / 3}); }
  // Needs both the hold flag and a fully applied handbrake, so a half-finished release does not
  // count as held.
  bool held() const { return truck->brakeHold && truck->handbrakeInput == 1.0f; }
  bool startBoxOn() { return startPoint->gameObject().getComponent<BoxCollider>()->enabled(); }
};

TEST(LoadingStop, HoldsTheTruckUntilItHasNearlyStoppedThenLoadsAndLetsItGo) {
  DeliveryRun r(6);
  EXPECT_FALSE(r.bar->gameObject().activeSelf());
  r.drive(10);
  r.w.enter(*r.startPoint, *r.truckBody);
  EXPECT_TRUE(r.held());
  EXPECT_TRUE(OnLoadOffLoad::BusIsOnStop);
  EXPECT_TRUE(r.startPoint->EnableBrake);
  // Entering alone starts the hold; loading is worked out on the steps the truck spends inside, so
  // the contact has to be kept up.
  r.w.stayIn(*r.startPoint, *r.truckBody);
  r.w.seconds(0.5f);
  EXPECT_FALSE(r.cargo->activeSelf());
  EXPECT_GE(r.w.engine.log().count("Start Point"), 20);

  r.drive(2);  // 2 is not below 2
  r.w.seconds(0.1f);
  EXPECT_FALSE(r.cargo->activeSelf());
  r.drive(1.5f);
  r.w.frames(2);
  EXPECT_TRUE(r.cargo->activeSelf());
  EXPECT_TRUE(r.endPoint->gameObject().activeSelf());
  EXPECT_FALSE(r.marker->activeSelf());
  EXPECT_TRUE(r.held());

  r.w.seconds(0.2f);  // the brake lets go about 0.1 s later
  EXPECT_FALSE(r.startPoint->EnableBrake);
  EXPECT_FALSE(r.truck->brakeHold);
  EXPECT_EQ(r.truck->handbrakeInput, 0.0f);
  // Lines have been logged since loading finished, so the count is taken here and only its growth
  // over the next 0.2 s is checked.
  int endpoint = r.w.engine.log().count("Endpoint");
  EXPECT_GE(endpoint, 1);
  r.w.seconds(0.2f);
  EXPECT_GE(r.w.engine.log().count("Endpoint"), endpoint + 9);  // every step while still inside

  r.drive(6);
  r.w.leave(*r.startPoint, *r.truckBody);
  EXPECT_FALSE(r.startBoxOn());
  EXPECT_FALSE(OnLoadOffLoad::BusIsOnStop);
  EXPECT_EQ(r.w.errors(), 0);
}

TEST(LoadingStop, UnloadingCompletesOnTheFirstStepBelowSpeedTwoAndKeepsHolding) {
  DeliveryRun r(0);
  // Loading is skipped in this test, so the cargo is shown by hand to give unloading something to
  // hide.
  r.cargo->setActive(true);
  r.endPoint->gameObject().setActive(true);
  r.w.frames(1);
  r.drive(8);
  r.w.enter(*r.endPoint, *r.truckBody);
  r.w.stayIn(*r.endPoint, *r.truckBody);
  r.w.seconds(1);
  EXPECT_FALSE(r.w.completed());
  EXPECT_TRUE(r.cargo->activeSelf());
  r.drive(0.5f);
  r.w.frames(2);
  EXPECT_FALSE(r.cargo->activeSelf());
  EXPECT_TRUE(r.w.completed());
  EXPECT_EQ(r.w.timeScale(), 0.0f);
  r.w.seconds(3);
  EXPECT_TRUE(r.held());  // the pending release waits on frozen time
  EXPECT_TRUE(r.endPoint->EnableBrake);
}

TEST(LoadingStop, ChildColliderStartsNoHoldAtTheStartButDoesAtTheEnd) {
  DeliveryRun r(0);
  r.w.enter(*r.startPoint, *r.mirror);
  EXPECT_FALSE(r.truck->brakeHold);
  EXPECT_FALSE(r.startPoint->EnableBrake);
  r.endPoint->gameObject().setActive(true);
  r.w.frames(1);
  r.w.enter(*r.endPoint, *r.mirror);
  EXPECT_TRUE(r.held());
  EXPECT_TRUE(r.endPoint->EnableBrake);
  // Unloading still waits for the truck's own collider.
  r.cargo->setActive(true);
  // No speed was ever set, so the speed limit is not what blocks unloading here; the collider
  // being the child's is.
  r.w.stayIn(*r.endPoint, *r.mirror);
  r.w.seconds(1);
  EXPECT_FALSE(r.w.completed());
  EXPECT_TRUE(r.cargo->activeSelf());
}

TEST(LoadingStop, AnythingLeavingTheStartPointSwitchesItsBoxOff) {
  DeliveryRun r(0);
  Collider& cone = r.w.body("Cone");
  r.w.enter(*r.startPoint, *r.truckBody);
  // The cone never entered and has no vehicle tag, yet its exit event is enough to disable the
  // box.
  r.w.exit(*r.startPoint, cone);
  EXPECT_FALSE(r.startBoxOn());
  EXPECT_TRUE(r.held());  // only the truck itself leaving frees it
}

TEST(LoadingStop, BarLevelsFillAndEmptyTheBarOneUnitPerSecond) {
  DeliveryRun r(5);
  EXPECT_TRUE(r.bar->gameObject().activeSelf());
  r.drive(0);
  r.w.enter(*r.startPoint, *r.truckBody);
  r.w.stayIn(*r.startPoint, *r.truckBody);
  r.w.seconds(4.9f);
  EXPECT_NEAR(r.bar->value(), 4.9f, 0.03f);
  EXPECT_FALSE(r.endPoint->gameObject().activeSelf());
  // After 5.1 s the bar reads exactly 5, not 5.1, and the end stop appears only once it is full.
  r.w.seconds(0.2f);
  EXPECT_EQ(r.bar->value(), 5.0f);
  EXPECT_TRUE(r.endPoint->gameObject().activeSelf());
  EXPECT_FALSE(r.marker->activeSelf());
  EXPECT_FALSE(r.cargo->activeSelf());  // bar levels never show the cargo
  // Leaves time for the brake to let go, about 0.1 s after loading, before the truck drives out.
  r.w.seconds(0.2f);
  r.w.leave(*r.startPoint, *r.truckBody);

  r.cargo->setActive(true);
  r.w.enter(*r.endPoint, *r.truckBody);
  r.w.stayIn(*r.endPoint, *r.truckBody);
  // The bar drains from 5 at the same rate, so about 0.1 is left after 4.9 s and the level is not
  // yet complete.
  r.w.seconds(4.9f);
  EXPECT_FALSE(r.w.completed());
  r.w.seconds(0.2f);
  EXPECT_TRUE(r.w.completed());
  EXPECT_EQ(r.bar->value(), 0.0f);
  EXPECT_EQ(r.w.engine.log().count("Fuel unLoaded Successfully"), 1);
  EXPECT_TRUE(r.cargo->activeSelf());  // not touched on a bar level
  EXPECT_EQ(r.w.errors(), 0);
}

}  // namespace
}  // namespace sc
