// The six bonus jobs in their real scene (Bonus_Scene), headless: each arranges its own machine, site and clock
// and leaves the levels' keys alone; each is lost by a careless driver and by the clock. (Each one's
// win is its bot's, assets/bots/bonusNN.scn, played by the bots test and as a demo.)
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gameplay/GameManagerScript.h"
#include "gameplay/Timer.h"
#include "platform/Animation.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

const char* const kMachine[] = {"", "Forklift", "Forklift", "Digger", "Roller", "Roller", "Digger"};

class BonusJobs : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<test::GameRig> rig;

  void TearDown() override { rig.reset(); }

  // A fresh run of the game on bonus job n, with level 9 as the last level played.
  void play(int n) {
    rig.reset();
    test::RigOptions o = test::RigOptions::playerGame(dir.path);
    o.gameScene = "Bonus_Scene";
    rig = std::make_unique<test::GameRig>(o);
    ASSERT_TRUE(engine().hasScene("Bonus_Scene"));
    rig->prefs.setInt("Level", 9);
    rig->prefs.setInt("jeepLevelCompleted", 9);
    rig->prefs.setInt("sc.bonusJob", n);
    rig->open();
  }
  Engine& engine() { return rig->engine; }
  GameObject& object(const std::string& path) {
    Ref<GameObject> o = engine().scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool active(const std::string& path) { return object(path).activeInHierarchy(); }
  void frames(int n) { engine().runFrames(n); }
  std::string machine(int n) { return std::string("Vehicles/") + kMachine[n]; }
  // The machine put at (x, z) heading `yaw`, driven straight on at `throttle`.
  void driveFrom(int n, float x, float z, float yaw, float throttle) {
    Transform& t = object(machine(n)).transform();
    t.setPosition(Vec3(x, t.position().y, z));
    t.setEulerAngles(Vec3(0, yaw, 0));
    DrivingController& c = DrivingController::current().get();
    c.externalInput = true;
    c.throttleInput = throttle;
    c.steerInput = 0;
    frames(1);
  }
};

TEST_F(BonusJobs, EachArrangesItsOwnMachineSiteAndClockAndLeavesTheLevelsAlone) {
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("bonus " + std::to_string(n));
    play(n);
    frames(60);
    GameObject& m = object(machine(n));
    EXPECT_TRUE(m.activeSelf());
    EXPECT_EQ(&DrivingController::current()->gameObject(), &m);
    EXPECT_LT(DrivingController::current()->speed() * 1.2f, 1.0f);  // resting at its spawn
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(active("Levels/Bonus " + std::to_string(k)), k == n);
    EXPECT_FALSE(active("Levels/Level 9"));
    EXPECT_FALSE(active("Vehicles/Crane Truck"));
    // Only the digger stands on jacks to work an arm.
    EXPECT_EQ(active("HUD/Drive/Stand"), kMachine[n] == std::string("Digger"));
    EXPECT_EQ(object("HUD/Drive/Level").getComponent<Text>()->text, "BONUS " + std::to_string(n));
    const std::string mission = object("HUD/Drive/Mission").getComponent<Text>()->text;
    EXPECT_FALSE(mission.empty());
    EXPECT_EQ(object("HUD/Operator/Mission").getComponent<Text>()->text, mission);
    Timer& drive = *object("HUD/Drive/Timer").getComponent<Timer>();
    EXPECT_GT(drive.startSeconds(), 50);
    EXPECT_FLOAT_EQ(object("HUD/Operator/Timer").getComponent<Timer>()->secondsLeft(), drive.startSeconds());
    EXPECT_TRUE(active("Goal Pointer/Arrow"));
    EXPECT_EQ(rig->prefs.getInt("Level"), 9);
    EXPECT_EQ(rig->prefs.getInt("jeepLevelCompleted"), 9);
    EXPECT_EQ(rig->errors(), 0) << rig->logText(true);
  }
}

// A won job's card says so from the first frame it is drawn: its title and its way on name the
// bonus job, not the level a card of the levels' scene would.
TEST_F(BonusJobs, TheWonCardNamesTheJobFromItsFirstFrame) {
  play(4);
  frames(30);
  GameObject& card = object("HUD/Drive/LevelComplete");
  ASSERT_FALSE(card.activeSelf());
  card.setActive(true);  // as a win opens it, between two frames
  EXPECT_EQ(object("HUD/Drive/LevelComplete/Title").getComponent<Text>()->text, "BONUS 4 DONE");
  EXPECT_EQ(object("HUD/Drive/LevelComplete/Next Caption").getComponent<Text>()->text, "More jobs");
}

// The digger is worked as the crane truck is: the same stand and sit buttons and pad keys, on its
// own jacks, body, arm and camera; the crane truck's are left alone.
TEST_F(BonusJobs, TheDiggerStandsOnItsJacksAndThePadWorksItsArm) {
  play(6);
  frames(30);
  GameObject& digger = object("Vehicles/Digger");
  Transform& turret = object("Vehicles/Digger/Body/Turret").transform();
  const Quat craneTurret = object("Vehicles/Crane Truck/Body/Turret").transform().localRotation();
  object("HUD/Drive/Stand").getComponent<Button>()->click();
  frames(2);
  EXPECT_TRUE(active("HUD/Operator"));
  EXPECT_TRUE(active("HUD/Pad"));
  EXPECT_TRUE(active("Vehicles/Digger/Body/Turret/Operator Camera"));
  EXPECT_FALSE(active("Main Camera"));
  EXPECT_EQ(object("Vehicles/Digger/Body/Outrigger FL").getComponent<Animator>()->currentState(), "StandAnimation");
  EXPECT_EQ(object("HUD/Operator/Stage/Tag").getComponent<Text>()->text, "DIGGER");  // the clock's stage
  frames(3 * 60);
  EXPECT_TRUE(digger.getComponent<RigidBody>()->isKinematic());
  const float before = turret.localEulerAngles().y;
  engine().input().setKey(KeyCode::L, true, InputSource::Pad);  // the pad's turn to the right
  frames(60);
  engine().input().setKey(KeyCode::L, false, InputSource::Pad);
  frames(1);
  EXPECT_NEAR(std::fmod(turret.localEulerAngles().y - before + 360.0f, 360.0f), 10, 0.5f);
  EXPECT_EQ(object("Vehicles/Crane Truck/Body/Turret").transform().localRotation(), craneTurret);
  object("HUD/Pad/Sit").getComponent<Button>()->click();
  frames(2);
  EXPECT_FALSE(digger.getComponent<RigidBody>()->isKinematic());
  EXPECT_TRUE(active("HUD/Drive"));
  EXPECT_EQ(rig->errors(), 0) << rig->logText(true);
}

TEST_F(BonusJobs, ACarelessDriverLosesTheJob) {
  struct Case {
    int job;
    const char* what;
    float x, z, yaw, throttle, seconds;
  };
  const Case cases[] = {
      {1, "the forklift into a barrel by the loading dock", -128, 339, 0, 0.4f, 5},
      {2, "the forklift off the quay into the harbour", 100, -346, 180, 0.5f, 6},
      {4, "the roller into a barrel past the lanes' end", -364, -122, 270, 0.6f, 9},
      {5, "the roller off its strip into a barrel", 116.6f, 306, 0, 0.6f, 8},
      {6, "the digger into the trench", -102, -303, 180, 0.5f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.job);
    frames(30);
    driveFrom(c.job, c.x, c.z, c.yaw, c.throttle);
    EXPECT_FALSE(active("HUD/Drive/GameOver"));
    frames(static_cast<int>(c.seconds * 60));
    EXPECT_TRUE(active("HUD/Drive/GameOver"));
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
    EXPECT_FALSE(rig->prefs.hasKey("sc.bonusStars." + std::to_string(c.job)));
  }
}

TEST_F(BonusJobs, TheClockBeatsAJobLeftUndone) {
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("bonus " + std::to_string(n));
    play(n);
    frames(2);
    const float limit = object("HUD/Drive/Timer").getComponent<Timer>()->startSeconds();
    frames(static_cast<int>((limit - 2) * 60));
    EXPECT_FALSE(active("HUD/Drive/GameOver"));
    frames(4 * 60);
    EXPECT_TRUE(active("HUD/Drive/GameOver"));
    EXPECT_EQ(GameManagerScript::Instance->gameOverReason, "Time is up!");
  }
}

}  // namespace
}  // namespace sc
