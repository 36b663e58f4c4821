// Standing the machine on its jacks and back, the delayed body freeze, and the camera toggle.
#include <gtest/gtest.h>

#include "tests/support/RigTest.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

// Each test starts the level with play(), presses buttons by calling the game manager's methods
// directly, and moves time on only through the harness, so the state right after a press can be
// checked before a frame has run.
class OperatorMode : public test::RigTest {
 protected:
  // One flag decides all eight checks, because the two modes are exact opposites: an object left
  // on from the other mode fails here. The static checkBool is true while the machine stands in
  // operator mode.
  void expectDriving(bool driving) {
    EXPECT_EQ(active("HUD/Drive"), driving);
    EXPECT_EQ(active("HUD/DriveEvents"), driving);
    EXPECT_EQ(active("HUD/Operator"), !driving);
    EXPECT_EQ(active("HUD/OperatorEvents"), !driving);
    EXPECT_EQ(active("HUD/Pad"), !driving);
    EXPECT_EQ(active("OtherCamera"), !driving);
    EXPECT_EQ(active("DriveCamera"), driving);
    EXPECT_EQ(GameManagerScript::checkBool, !driving);
  }
};

TEST_F(OperatorMode, StandSwitchesHudsAndFreezesTheBodyThreeSecondsLater) {
  play();
  // Raised beforehand so that the false read below can only come from the stand clearing it.
  for (int k = 0; k < 4; ++k) jack(k).setBool("Reverse", true);
  gm().StandJeckButton();
  expectDriving(false);
  const char* stand[] = {"StandAnimation", "StandAnimation2", "StandAnimation3", "StandAnimation4"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(jack(k).currentState(), stand[k]);
    EXPECT_FALSE(jack(k).getBool("Reverse"));
  }
  EXPECT_FALSE(machineBody().isKinematic());
  // 2.9 s and then 0.2 s bracket the three-second delay: still free at 2.9, frozen by 3.1. The
  // margin keeps the test independent of the exact frame on which the delay ends.
  h.seconds(2.9f);
  EXPECT_FALSE(machineBody().isKinematic());
  h.seconds(0.2f);
  EXPECT_TRUE(machineBody().isKinematic());
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(OperatorMode, SitPlaysTheReverseStatesAndUnfreezesAtOnce) {
  play();
  gm().StandJeckButton();
  // Runs past the delay, so that there is a real freeze for the sit to undo.
  h.seconds(3.5f);
  ASSERT_TRUE(machineBody().isKinematic());
  gm().SitJeckButton();
  expectDriving(true);
  EXPECT_FALSE(machineBody().isKinematic());
  const char* sit[] = {"StandAnimation_Rev", "StandAnimation2_Rev2", "StandAnimation3_Rev3", "StandAnimation4_Rev4"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(jack(k).currentState(), sit[k]);
    EXPECT_FALSE(jack(k).getBool("Reverse"));  // as the stand left it
  }
  // The earlier stand had already cleared the flag, so a false value could not tell "left alone"
  // from "cleared". Raising it by hand and sitting again does.
  jack(0).setBool("Reverse", true);
  gm().SitJeckButton();
  EXPECT_TRUE(jack(0).getBool("Reverse"));  // sitting does not touch it
}

// Sitting down does not cancel the pending freeze: the body freezes under the driving HUD.
TEST_F(OperatorMode, EarlySitLeavesThePendingFreeze) {
  play();
  gm().StandJeckButton();
  h.seconds(1);
  gm().SitJeckButton();
  EXPECT_FALSE(machineBody().isKinematic());
  // The stand's switch is due at 3 s and this reaches 3.5 s, so the sit at 1 s freed the body only
  // until then.
  h.seconds(2.5f);
  EXPECT_TRUE(machineBody().isKinematic());
  expectDriving(true);
}

// Every stand queues a switch of its own. The first is due at 3 s and the second, pressed at 1 s,
// at 4 s: at 3.5 s one is left, and at 4.5 s none.
TEST_F(OperatorMode, StandTwiceRestartsTheJacksAndLeavesTwoSwitches) {
  play();
  gm().StandJeckButton();
  h.seconds(1);
  gm().StandJeckButton();
  EXPECT_EQ(gm().pendingInvokes(), 2);
  EXPECT_EQ(jack(3).playCount("StandAnimation4"), 2);
  // The second press plays the state again from its beginning instead of letting it run on from 1
  // s.
  EXPECT_EQ(jack(3).stateTime(), 0.0f);
  h.seconds(2.5f);
  EXPECT_EQ(gm().pendingInvokes(), 1);
  // The first switch has already frozen the body. Sitting frees it, so the freeze found at the end
  // must come from the second switch.
  gm().SitJeckButton();
  h.seconds(1);
  EXPECT_EQ(gm().pendingInvokes(), 0);
  EXPECT_TRUE(machineBody().isKinematic());
}

TEST_F(OperatorMode, FreezeWaitsWhileTheGameIsPaused) {
  play();
  gm().StandJeckButton();
  // No time passes between the stand and the pause, so the whole delay is still to run after
  // Resume. The panel that opens belongs to the HUD on show, here the operator's.
  gm().Pause();
  EXPECT_TRUE(active("HUD/Operator/PausePanel"));
  EXPECT_FALSE(active("HUD/Drive/PausePanel"));
  h.seconds(10);
  EXPECT_FALSE(machineBody().isKinematic());
  gm().Resume();
  EXPECT_FALSE(active("HUD/Operator/PausePanel"));
  h.seconds(3.1f);
  EXPECT_TRUE(machineBody().isKinematic());
}

TEST_F(OperatorMode, MissingBodyIsLoggedWhenTheSwitchFires) {
  // Swaps in an object without a rigid body. The hook has to be set before play(), which builds
  // the scene with it.
  customize = [](Scene& s, GameManagerScript& g) { g.mainVehicle = Ref<GameObject>(s.createObject("Bare")); };
  play();
  gm().StandJeckButton();
  h.seconds(3.1f);
  EXPECT_EQ(h.errors(), 1);
  EXPECT_TRUE(h.engine.log().contains("IsKinematicFunc"));
}

TEST_F(OperatorMode, CameraAlternatesBetweenTwoDistancesFromEachLoad) {
  play();
  EXPECT_EQ(followCam().distance, 22);  // the scene's values until the first press
  gm().Camera();
  EXPECT_EQ(followCam().distance, 35);
  EXPECT_EQ(followCam().height, 17);
  gm().Camera();
  EXPECT_EQ(followCam().distance, 30);
  EXPECT_EQ(followCam().height, 15);
  gm().Camera();
  EXPECT_EQ(followCam().distance, 35);
  EXPECT_EQ(followCam().height, 17);
  // The last press gave 35, so a toggle that lived through the restart would give 30 next. Getting
  // 35 again shows that it starts over with the level.
  gm().Restart();
  h.frames(2);
  gm().Camera();
  EXPECT_EQ(followCam().distance, 35);
  EXPECT_EQ(followCam().height, 17);
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// Gear buttons shift the controller of the vehicle that was activated last.
TEST_F(OperatorMode, GearButtonsShiftTheCurrentVehicle) {
  // Both vehicles wake with the scene and Crane is created last, so it is the current one. Gears
  // count from 1: two shifts up give 3, one down gives 2, and the truck stays in 1.
  customize = [](Scene& s, GameManagerScript&) {
    for (const char* name : {"Truck", "Crane"}) {
      GameObject& v = s.createObject(name);
      v.addComponent<DrivingController>().gearSpeeds = List<float>{20, 40, 60, 80};
    }
  };
  play();
  DrivingController& truck = *obj("Truck").getComponent<DrivingController>();
  DrivingController& crane = *obj("Crane").getComponent<DrivingController>();
  ASSERT_EQ(DrivingController::current().tryGet(), &crane);
  gm().GearUp();
  gm().GearUp();
  EXPECT_EQ(crane.gear(), 3);
  gm().GearDown();
  EXPECT_EQ(crane.gear(), 2);
  EXPECT_EQ(truck.gear(), 1);
  // The truck is already active, so it has to be switched off and on again to become the vehicle
  // activated last.
  obj("Crane").setActive(false);
  obj("Truck").setActive(false);
  obj("Truck").setActive(true);
  gm().GearUp();
  EXPECT_EQ(truck.gear(), 2);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(OperatorMode, GearButtonWithoutAVehicleIsLogged) {
  play();
  // Called through the engine rather than on gm() directly, so that the missing vehicle ends as a
  // log entry that can be counted.
  h.engine.callHandler(Ref<Behaviour>(&gm()), "GearUp", {});
  EXPECT_EQ(h.errors(), 1);
  EXPECT_TRUE(h.engine.log().contains("current driving controller"));
}

}  // namespace
}  // namespace sc
