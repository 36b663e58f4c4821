// The real City_Scene with the real game wiring, headless: every level loads and plays quietly
// with its vehicle resting at its spawn, the crane truck stands on its jacks and sits down again,
// the arm reaches as far as the scene generator says, and the HUDs fit every window shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/Options.h"
#include "app/Scenario.h"
#include "app/Trace.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/Timer.h"
#include "levels/LevelManager.h"
#include "machines/OperatorView.h"
#include "platform/Animation.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"
#include "tests/support/GameRig.h"
#include "vehicle/DriveControls.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

constexpr const char* kCrane = "Vehicles/Crane Truck";
constexpr const char* kTruck = "Vehicles/Truck";
constexpr const char* kTurret = "Vehicles/Crane Truck/Body/Turret";
constexpr const char* kJack =
    "Vehicles/Crane Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack";
constexpr float kGroundTop = 0.05f;

class CityScene : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<test::GameRig> rig;

  void TearDown() override { rig.reset(); }

  // A fresh run of the game on level n of the city (on the test's data folder).
  void play(int level) {
    rig.reset();
    rig = std::make_unique<test::GameRig>(test::RigOptions::playerGame(dir.path, level));
    ASSERT_TRUE(engine().hasScene("City_Scene")) << logText();
    rig->open();
  }
  Engine& engine() { return rig->engine; }
  GameObject& object(const std::string& path) {
    Ref<GameObject> o = engine().scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool active(const std::string& path) { return object(path).activeInHierarchy(); }
  Vec3 at(const std::string& path) { return object(path).transform().position(); }
  std::string logText(bool problemsOnly = false) {
    std::string out;
    for (auto& l : engine().log().lines())
      if (!problemsOnly || l.level != LogLevel::Info) out += l.text + "\n";
    return out;
  }
  void frames(int n) { engine().runFrames(n); }
  void hold(KeyCode k, int n) {
    engine().input().setKey(k, true, InputSource::Pad);
    frames(n);
    engine().input().setKey(k, false, InputSource::Pad);
    frames(1);
  }
  void tap(const std::string& path) {
    object(path).getComponent<Button>()->click();
    frames(1);
  }
};

bool truckLevel(int level) { return level == 1 || level == 6 || level == 10; }

TEST_F(CityScene, EveryLevelLoadsAndPlaysTenSecondsQuietlyWithItsVehicleRestingAtItsSpawn) {
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    play(level);
    frames(600);
    EXPECT_EQ(logText(true), "");
    const char* vehicle = truckLevel(level) ? kTruck : kCrane;
    const char* other = truckLevel(level) ? kCrane : kTruck;
    EXPECT_TRUE(active(vehicle));
    EXPECT_FALSE(active(other));
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(active("Levels/Level " + std::to_string(n)), n == level) << n;

    LevelManager& lm = *object("LevelManager").getComponent<LevelManager>();
    Vec3 spawn = lm.Pos[level - 1];
    Vec3 now = at(vehicle);
    // Standing on the road where it was put: not in a wall, not falling, not rolling away.
    EXPECT_NEAR(now.x, spawn.x, 0.3f);
    EXPECT_NEAR(now.z, spawn.z, 0.3f);
    EXPECT_NEAR(now.y, spawn.y - 0.05f, 0.15f);
    EXPECT_LT(DrivingController::current()->speed(), 0.3f);
    EXPECT_EQ(&DrivingController::current()->gameObject(), &object(vehicle));

    // Both countdowns got the level's limit; the driving one has run ten seconds of it.
    Timer& drive = *object("HUD/Drive/Timer").getComponent<Timer>();
    Timer& op = *object("HUD/Operator/Timer").getComponent<Timer>();
    Vec2 limit = lm.timer[level - 1];
    EXPECT_GT(limit.x * 59 + limit.y, 30);
    EXPECT_NEAR(drive.minutes * 59 + drive.seconds, limit.x * 59 + limit.y - 10, 1.5f);
    EXPECT_EQ(op.minutes, limit.x);
    EXPECT_FALSE(drive.timeOver);
    EXPECT_EQ(object("HUD/Drive/Mission").getComponent<Text>()->text, LevelManager::missionText(level));
    EXPECT_EQ(active("HUD/Drive/Stand"), !truckLevel(level));
    // The fuel bar is for the levels that fill and empty it at their stops.
    bool barLevel = level == 5 || level == 7 || level == 10;
    EXPECT_TRUE(barLevel || !active("HUD/Drive/Fuel"));
    EXPECT_TRUE(level != 10 || active("HUD/Drive/Fuel"));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
  }
}

// Each crane level hangs its own cargo on the hook; the crate is only the look of none.
TEST_F(CityScene, EachCraneLevelHangsItsOwnCargoOnTheHook) {
  const std::string load =
      "Vehicles/Crane Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/"
      "PipeHead/Jack/Load/";
  const std::vector<std::pair<int, std::string>> looks = {{2, "Look Sheets"}, {3, "Look Beam"},    {4, "Look Bricks"},
                                                          {5, "Look Bin"},    {7, "Look Bin"},     {8, "Look Panel"},
                                                          {9, "Look Pillar"}, {11, "Look Pillar"}, {12, "Look Roof"}};
  for (const auto& [level, look] : looks) {
    SCOPED_TRACE(level);
    play(level);
    frames(2);
    EXPECT_TRUE(object(load + look).activeSelf());
    EXPECT_FALSE(object(load + "Load Crate").activeSelf());
    int shown = 0;
    for (Transform* c : object(load).transform().children()) shown += c->gameObject().activeSelf();
    EXPECT_EQ(shown, 1) << "one look at a time";
  }
}

// Two jobs in one yard look like two sites: each lays its own ground over the yard's (which it
// hides), its own hoarding over the fence and its own props, none of which collides; the city's
// ground is back for a level that dresses nothing there.
TEST_F(CityScene, EachCraneJobDressesItsYardItsOwnWayWithNothingThatCollides) {
  struct Yard {
    const char* ground;  // the city's, hidden while the job is played
    int first, second;   // the two jobs in it
  };
  const Yard yards[] = {{"City/House Lot/House Lot Ground", 2, 8},
                        {"City/West Yard/West Yard Ground", 3, 12},
                        {"City/East Yard/East Yard Ground", 4, 9},
                        {"City/Market Yard/Market Yard Ground", 5, 7}};
  auto look = [&](int level) {
    const std::string root = "Levels/Level " + std::to_string(level) + "/Yard Dressing";
    std::string materials = object(root + "/Ground").getComponent<MeshRenderer>()->drawnMaterial()->name();
    materials += " " + object(root + "/Hoarding")
                           .transform()
                           .child(0)
                           .gameObject()
                           .getComponent<MeshRenderer>()
                           ->drawnMaterial()
                           ->name();
    for (Transform* p : object(root + "/Props").transform().children()) materials += " " + p->gameObject().name();
    for (auto& o : engine().scene().objects()) {
      bool under = false;
      for (Transform* t = &o->transform(); t && !under; t = t->parent()) under = t == &object(root).transform();
      if (under) {
        EXPECT_FALSE(o->getComponent<Collider>()) << o->name() << " of level " << level;
      }
    }
    return materials;
  };
  for (const Yard& y : yards) {
    SCOPED_TRACE(y.ground);
    play(y.first);
    frames(1);
    EXPECT_FALSE(active(y.ground));
    EXPECT_TRUE(active("Levels/Level " + std::to_string(y.first) + "/Yard Dressing/Ground"));
    const std::string first = look(y.first);
    play(y.second);
    frames(1);
    EXPECT_FALSE(active(y.ground));
    EXPECT_NE(look(y.second), first);
  }
  play(10);  // a truck level: no job in the yards
  frames(1);
  for (const Yard& y : yards) EXPECT_TRUE(active(y.ground));
}

TEST_F(CityScene, TheCraneTruckStandsOnItsFourJacksAndSitsDownAgain) {
  play(2);
  object("Levels/Level 2").setActive(false);
  frames(60);
  GameObject& crane = object(kCrane);
  tap("HUD/Drive/Stand");
  EXPECT_TRUE(active("HUD/Operator"));
  EXPECT_TRUE(active("HUD/Pad"));
  EXPECT_TRUE(active("HUD/Pad/Sit"));
  EXPECT_FALSE(active("HUD/Drive"));
  EXPECT_TRUE(active("Vehicles/Crane Truck/Body/Turret/Operator Camera"));
  frames(200);
  EXPECT_TRUE(crane.getComponent<RigidBody>()->isKinematic());
  for (const char* side : {"FL", "FR", "RL", "RR"}) {
    SCOPED_TRACE(side);
    std::string rig = std::string(kCrane) + "/Body/Outrigger " + side;
    Vec3 foot = at(rig + "/Foot");
    Vec3 body = at(kCrane);
    // Out to the side beyond the wheels, and down on the road.
    Vec3 local = crane.transform().inverseTransformPoint(foot);
    EXPECT_GT(std::abs(local.x), 1.6f);
    float bottom = foot.y - 0.3f;
    EXPECT_NEAR(bottom, kGroundTop, 0.12f) << "foot bottom " << bottom << ", body at " << body.y;
  }
  tap("HUD/Pad/Sit");
  EXPECT_TRUE(active("HUD/Drive"));
  EXPECT_FALSE(active("HUD/Pad"));
  EXPECT_FALSE(crane.getComponent<RigidBody>()->isKinematic());
  frames(120);
  for (const char* side : {"FL", "FR", "RL", "RR"}) {
    Vec3 local = crane.transform().inverseTransformPoint(at(std::string(kCrane) + "/Body/Outrigger " + side + "/Foot"));
    EXPECT_LT(std::abs(local.x), 1.45f) << side;
  }
  EXPECT_EQ(logText(true), "");
}

// On every crane level the pad's turn buttons turn the cockpit the way their icons show: the
// left one (counter-clockwise arrow) swings the boom to the operator's left, seen from above.
TEST_F(CityScene, ThePadTurnButtonsTurnTheCockpitTheWayTheirIconsShow) {
  for (int level = 2; level <= 12; ++level) {
    if (truckLevel(level)) continue;
    SCOPED_TRACE(level);
    play(level);
    object("Levels/Level " + std::to_string(level)).setActive(false);
    frames(60);
    tap("HUD/Drive/Stand");
    frames(200);
    for (auto [button, icon, side] :
         {std::tuple{"Rotate Left", "turn_left", -1.0f}, std::tuple{"Rotate Right", "turn_right", 1.0f}}) {
      PadButton& pad = *object(std::string("HUD/Pad/") + button).getComponent<PadButton>();
      EXPECT_EQ(pad.label, icon);
      Transform& turret = object(kTurret).transform();
      const Vec3 right = turret.right();
      hold(pad.key, 60);
      const float swing = glm::dot(turret.forward(), right);
      EXPECT_GT(swing * side, 0.05f) << button << " swung " << swing << " toward the right";
    }
  }
}

TEST_F(CityScene, TheArmReachesSeveralMetresOutAndFromTheGroundUp) {
  play(2);
  // The rig alone: the level's own goals would take the load or end the level.
  object("Levels/Level 2").setActive(false);
  frames(60);
  tap("HUD/Drive/Stand");
  // Time enough for the whole sweep.
  object("HUD/Operator/Timer").getComponent<Timer>()->minutes = 30;
  frames(200);
  GameManagerScript& gm = *object("GameManager").getComponent<GameManagerScript>();
  Vec3 pivot = at(kTurret);
  struct Pose {
    float radius, height;
  };
  auto measure = [&] {
    Vec3 j = at(kJack);
    return Pose{std::hypot(j.x - pivot.x, j.z - pivot.z), j.y - kGroundTop};
  };
  // Each corner of the arm's range, reached through the pad keys only.
  std::map<std::string, Pose> corners;
  const int kFar = 400;  // frames: more than any travel needs
  for (bool out : {false, true})
    for (bool high : {false, true})
      for (bool down : {false, true}) {
        hold(out ? gm.forwardpipe : gm.backwardpipe, kFar / 2);
        hold(high ? gm.rotateUp : gm.rotateDown, kFar);
        hold(down ? gm.pipeHeadDown : gm.pipeHeadUp, kFar / 4);
        std::string name =
            std::string(out ? "out" : "in") + (high ? ", tilt 35" : ", tilt 1") + (down ? ", head down" : ", head up");
        corners[name] = measure();
      }
  float rMin = 1e9f, rMax = 0, hMin = 1e9f, hMax = -1e9f;
  for (auto& [name, p] : corners) {
    std::printf("  jack %-26s radius %5.2f m  height %5.2f m\n", name.c_str(), p.radius, p.height);
    rMin = std::min(rMin, p.radius);
    rMax = std::max(rMax, p.radius);
    hMin = std::min(hMin, p.height);
    hMax = std::max(hMax, p.height);
  }
  std::printf("  reach: radius %.1f .. %.1f m, height %.1f .. %.1f m; pivot %.2f m above the ground\n", rMin, rMax,
              hMin, hMax, pivot.y - kGroundTop);
  Pose inLow = corners["in, tilt 1, head up"], outLow = corners["out, tilt 1, head up"];
  Pose downLow = corners["in, tilt 1, head down"];
  EXPECT_NEAR(outLow.radius - inLow.radius, 7.05f, 0.2f) << "the slide";
  // 0.12 of travel at a scale of 25, and a step past each limit.
  EXPECT_NEAR(inLow.height - downLow.height, 3.1f, 0.2f) << "the head";
  EXPECT_LT(hMin, 0.5f) << "the jack reaches down to a load on the ground";
  EXPECT_GT(hMax, 9.0f) << "and lifts it over a roof";
  EXPECT_GT(rMax, 13.0f);

  // Turning the cockpit swings the jack round the pivot at the same radius.
  Pose before = measure();
  Vec3 j0 = at(kJack);
  hold(gm.rotateLeft, 120);
  Pose after = measure();
  Vec3 j1 = at(kJack);
  EXPECT_NEAR(after.radius, before.radius, 0.05f);
  EXPECT_NEAR(after.height, before.height, 0.05f);
  EXPECT_GT(glm::length(j1 - j0), 1.0f);
  EXPECT_EQ(logText(true), "");
}

// At the drop on the last two crane levels the operator's view shows the hook, the load and the
// place it goes inside the work area between the pad's clusters, big enough to aim at and not
// behind the boom, on a small phone (844 x 390).
TEST_F(CityScene, TheOperatorSeesHookLoadAndTargetAtTheDrop) {
  const std::string load = std::string(kJack) + "/Load";
  struct Case {
    int level;
    const char *drive, *pickup, *target;
  };
  const Case cases[] = {
      {11,
       "drive_to 3.5 170 speed 25 within 4\ndrive_to -10 180 speed 10 within 3\ndrive_to -29 180 speed 15 within 2\n"
       "drive_to -35 180 speed 5 within 1.5 timeout 20\n",
       "Levels/Level 11/Pillar 1", "Levels/Level 11/Footing 1"},
      {12,
       "drive_to -116.5 50 speed 25 within 4\ndrive_to -130 60 speed 12 within 3\ndrive_to -157 63.5 speed 15 within "
       "2\n"
       "drive_to -163 64 speed 5 within 1.5 timeout 20\n",
       "Levels/Level 12/Shelter 1", "Levels/Level 12/Roof Place 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    play(c.level);
    engine().setScreenSize({844, 390});
    const std::string text = std::string(c.drive) + "stop_vehicle\ntap HUD/Drive/Stand\nwait 3.5\narm_to \"" +
                             c.pickup + "\"\nwait_until active \"" + c.target + "\" timeout 2\narm_to \"" + c.target +
                             "\" bring \"" + load + "\"\n";
    Script script;
    std::vector<ScriptError> errors;
    ASSERT_TRUE(parseScript(text, script, errors)) << errors.front().message;
    Trace trace(engine());
    ScenarioRunner runner(engine(), trace);
    const RunOutcome out = runner.run(script);
    ASSERT_TRUE(out.ok) << out.message;
    frames(30);  // the view settles on the drop
    GameObject& cam = object(std::string(kTurret) + "/Operator Camera");
    ASSERT_TRUE(cam.activeInHierarchy());
    const Transform& t = cam.transform();
    const float w = 844, h = 390,
                focal = h * 0.5f / std::tan(cam.getComponent<Camera>()->fieldOfView * 0.5f * kDeg2Rad);
    struct Shot {
      float x, y, depth;
    };
    auto shoot = [&](Vec3 p) {
      const Vec3 d = p - t.position();
      const float z = glm::dot(d, t.forward());
      return Shot{w * 0.5f + glm::dot(d, t.right()) / z * focal, h * 0.5f - glm::dot(d, t.up()) / z * focal, z};
    };
    const Vec3 boomFoot = object(std::string(kTurret) + "/BoomMount").transform().position();
    const Vec3 boomHead = object(std::string(kJack)).transform().parent()->position();
    for (const std::string& what : {std::string(kJack), load, std::string(c.target)}) {
      const Shot at = shoot(object(what).transform().position());
      ASSERT_GT(at.depth, 1.0f) << what << " is behind the camera";
      // Between the pad's two clusters and under the timer and mission line, big enough to aim.
      const Rect area = cam.getComponent<OperatorView>()->area();
      EXPECT_TRUE(area.contains({at.x, at.y})) << what << " at " << at.x << ", " << at.y;
      EXPECT_GT(focal / at.depth, 17.5f) << what << ": pixels a metre at its distance";
      // The boom, from its foot to its head, drawn in front of it within a few pixels hides it.
      float nearest = 1e9f;
      for (int k = 0; k <= 40; ++k) {
        const Vec3 b = boomFoot + (boomHead - boomFoot) * (static_cast<float>(k) / 40);
        const Shot s = shoot(b);
        if (s.depth < at.depth - 0.5f) nearest = std::min(nearest, std::hypot(s.x - at.x, s.y - at.y));
      }
      EXPECT_GT(nearest, 12.0f) << what << " is behind the boom";
    }
  }
}

// ---- hazards ----

// Puts the current vehicle at (x, z) heading `yaw` and drives it straight on at `throttle`.
void driveFrom(Engine& e, GameObject& vehicle, float x, float z, float yaw, float throttle) {
  Transform& t = vehicle.transform();
  t.setPosition(Vec3(x, t.position().y, z));
  t.setEulerAngles(Vec3(0, yaw, 0));
  DrivingController& c = DrivingController::current().get();
  c.externalInput = true;
  c.throttleInput = throttle;
  c.steerInput = 0;
  e.runFrames(1);
}

TEST_F(CityScene, DrivingIntoAHazardLosesTheLevel) {
  struct Case {
    const char* name;
    int level;
    float x, z, yaw, throttle;
    float seconds;
  };
  const Case cases[] = {
      {"the truck into the road works' barrels", 6, -123.5f, -5, 180, 0.6f, 6},
      {"the truck off the park road into the lake", 10, 60, -178, 180, 0.5f, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(c.level);
    frames(30);
    driveFrom(engine(), object(kTruck), c.x, c.z, c.yaw, c.throttle);
    EXPECT_FALSE(active("HUD/Drive/GameOver"));
    frames(static_cast<int>(c.seconds * 60));
    EXPECT_TRUE(active("HUD/Drive/GameOver"));
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
  }
}

TEST_F(CityScene, TheExcavatorTakesOverAtTheBayAndMustKeepOutOfThePit) {
  play(1);
  frames(30);
  driveFrom(engine(), object(kTruck), 150, 128, 0, 0.3f);
  frames(240);  // a laden truck is slow off the mark
  ASSERT_TRUE(active("Levels/Level 1/Excavator"));
  EXPECT_FALSE(active(kTruck));
  EXPECT_TRUE(active("HUD/Operator/Excavator"));
  EXPECT_TRUE(GameManagerScript::checkBool);
  // Level 1 writes only the driving HUD's mission line: the operator HUD's shows no empty plate.
  frames(1);
  EXPECT_EQ(object("HUD/Operator/Mission").getComponent<Text>()->text, "");
  EXPECT_FALSE(object("HUD/Operator/Mission").getComponent<Image>()->enabled());
  EXPECT_TRUE(object("HUD/Drive/Mission").getComponent<Image>()->enabled());
  GameObject& excavator = object("Levels/Level 1/Excavator");
  EXPECT_EQ(&DrivingController::current()->gameObject(), &excavator);
  // Its own buttons drive it.
  DriveButton& throttle = *object("HUD/Operator/Excavator/Throttle").getComponent<DriveButton>();
  Vec3 before = excavator.transform().position();
  throttle.setHeld(true);
  frames(60);
  throttle.setHeld(false);
  EXPECT_GT(glm::length(excavator.transform().position() - before), 1.0f);
  // Into the pit: lost four seconds later, on the operator HUD's panel.
  driveFrom(engine(), excavator, 178, 178, 90, 0.5f);
  frames(10 * 60);
  Vec3 e = excavator.transform().position();
  EXPECT_TRUE(active("HUD/Operator/GameOver")) << "the excavator is at " << e.x << ", " << e.z;
}

TEST_F(CityScene, TheCheckpointGateOpensForTheTruckAndClosesSevenSecondsAfterIt) {
  play(6);
  frames(30);
  auto armAngle = [&] { return object("Levels/Level 6/Checkpoint Gate/Arm Pivot").transform().localEulerAngles().z; };
  EXPECT_NEAR(armAngle(), 0, 1);
  driveFrom(engine(), object(kTruck), -123.5f, 90, 180, 0.4f);
  // Through the gate and on; the arm is up by the time the truck is under it.
  float widest = 0;
  for (int i = 0; i < 20 * 60 && object(kTruck).transform().position().z > 40; ++i) {
    frames(1);
    if (std::abs(object(kTruck).transform().position().z - 60) < 1) {
      EXPECT_GT(armAngle(), 60);
    }
    widest = std::max(widest, armAngle());
  }
  ASSERT_LT(object(kTruck).transform().position().z, 40);
  EXPECT_GT(widest, 80);
  DrivingController::current()->throttleInput = 0;
  DrivingController::current()->brakeInput = 1;
  frames(4 * 60);
  EXPECT_GT(armAngle(), 80) << "still open a few seconds after";
  frames(6 * 60);
  EXPECT_NEAR(armAngle(), 0, 1) << "closed again";
  EXPECT_FALSE(active("HUD/Drive/GameOver"));
}

// ---- layout ----

struct Box {
  std::string path;
  Rect r;
};

// Lays out every active widget below `o` the way the window does: an object's first widget is its
// rectangle; an object without one passes its parent's on.
void layoutTree(GameObject& o, const Rect& parent, float scale, const std::string& path, std::vector<Box>& out) {
  if (!o.activeSelf()) return;
  Rect r = parent;
  for (auto& c : o.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled()) {
      if (!dynamic_cast<Canvas*>(w)) {
        r = w->layout(parent, scale);
        out.push_back({path, r});
      }
      break;
    }
  for (Transform* t : o.transform().children())
    layoutTree(t->gameObject(), r, scale, path + "/" + t->gameObject().name(), out);
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
}

TEST_F(CityScene, EachHudShowsItsWidgetsInsideTheWindowWithoutOverlapsOnWideSquareAndTallScreens) {
  play(10);
  frames(2);
  // What is on screen together: the driving HUD with arrows or with the wheel, the operator HUD
  // with the pad or with the excavator's controls, and each panel over its HUD.
  struct Group {
    const char* name;
    std::vector<std::string> show, hide;
  };
  const std::vector<Group> groups = {
      {"driving, arrows", {"HUD/Drive"}, {"HUD/Drive/Controls/Steering Wheel"}},
      {"driving, wheel",
       {"HUD/Drive", "HUD/Drive/Controls/Steering Wheel"},
       {"HUD/Drive/Controls/Left", "HUD/Drive/Controls/Right"}},
      {"operating", {"HUD/Operator", "HUD/Pad"}, {}},
      {"operating, with the tipper's buttons", {"HUD/Operator", "HUD/Pad", "HUD/Operator/Dump Controls"}, {}},
      {"excavator", {"HUD/Operator", "HUD/Operator/Excavator"}, {}},
  };
  const char* panels[] = {"LevelComplete", "GameOver", "PausePanel"};
  for (Vec2 window : {Vec2(1280, 720), Vec2(1024, 768), Vec2(720, 1280), Vec2(2400, 1080)}) {
    for (const Group& g : groups) {
      for (int panel = -1; panel < 3; ++panel) {
        SCOPED_TRACE(std::string(g.name) + (panel < 0 ? "" : std::string(", ") + panels[panel]) + " at " +
                     std::to_string(int(window.x)) + "x" + std::to_string(int(window.y)));
        std::vector<Ref<GameObject>> touched;
        for (auto& p : g.show) {
          object(p).setActive(true);
          touched.push_back(Ref<GameObject>(&object(p)));
        }
        for (auto& p : g.hide) object(p).setActive(false);
        std::string canvasPath = g.show[0];
        std::vector<Box> boxes;
        if (panel >= 0) {
          // A panel covers its HUD: only the panel's own widgets count.
          GameObject& pn = object(canvasPath + "/" + panels[panel]);
          pn.setActive(true);
          Canvas& cv = *object(canvasPath).getComponent<Canvas>();
          float s = cv.scaleFor(window.x, window.y);
          for (Transform* t : pn.transform().children())
            layoutTree(t->gameObject(), Rect{0, 0, window.x, window.y}, s, t->gameObject().name(), boxes);
          pn.setActive(false);
        } else {
          for (auto& p : g.show) {
            GameObject& root = object(p);
            Ref<Canvas> cv = root.getComponent<Canvas>();
            if (!cv) continue;  // a part of a canvas already laid out
            float s = cv->scaleFor(window.x, window.y);
            for (Transform* t : root.transform().children()) {
              const std::string& n = t->gameObject().name();
              if (n == "LevelComplete" || n == "GameOver" || n == "PausePanel" || n == "Result") continue;
              layoutTree(t->gameObject(), Rect{0, 0, window.x, window.y}, s, p + "/" + n, boxes);
            }
          }
        }
        for (auto& b : boxes) {
          EXPECT_TRUE(b.r.x >= -0.5f && b.r.y >= -0.5f && b.r.x + b.r.w <= window.x + 0.5f &&
                      b.r.y + b.r.h <= window.y + 0.5f)
              << b.path << " is off the screen";
        }
        auto backdrop = [](const Box& b) {
          return b.path == "Card" || b.path == "Banner";  // what a panel's widgets sit on
        };
        for (std::size_t i = 0; i < boxes.size(); ++i)
          for (std::size_t k = i + 1; k < boxes.size(); ++k) {
            const Box &a = boxes[i], &b = boxes[k];
            if (backdrop(a) || backdrop(b)) continue;
            // A widget sits on its own parent by design.
            if (b.path.rfind(a.path + "/", 0) == 0 || a.path.rfind(b.path + "/", 0) == 0) continue;
            EXPECT_FALSE(overlap(a.r, b.r)) << a.path << " overlaps " << b.path;
          }
        for (auto& p : g.hide) object(p).setActive(true);
        for (auto& t : touched)
          if (t->name() != "Drive") t->setActive(false);
      }
    }
  }
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// How the two trucks of the city drive, measured on a flat pad away from the streets with the
// scene's own prefabs: 0-50 km/h in 5-8 s, a full brake from 60 km/h stopping in 18-25 m (the
// crane truck tops out near 50), the body leaning in a hard turn, the engine holding the truck
// back when the pedal is let go. Prints the handling table.
class Handling : public CityScene {
 protected:
  struct Figures {
    float top = 0, zeroTo50 = -1, brakeFrom = 0, brakeMetres = 0, circle = 0, roll = 0, coastLoss = 0;
    float flatOutRoll = 0, upright = 0;
  };
  Figures measure(int level, const char* path) {
    play(level);
    frames(2);
    object("Levels/Level " + std::to_string(level)).setActive(false);
    for (const char* t : {"HUD/Drive/Timer", "HUD/Operator/Timer"}) object(t).getComponent<Timer>()->minutes = 60;
    GameObject& pad = engine().scene().createObject("Test Pad");
    pad.transform().setPosition({6000, -200.5f, 0});
    pad.addComponent<BoxCollider>().size = {3000, 1, 3000};
    GameObject& v = object(path);
    DrivingController& c = *v.getComponent<DrivingController>();
    RigidBody& rb = *v.getComponent<RigidBody>();
    v.transform().setPosition({6000, -200 + 1.6f, -1200});
    v.transform().setRotation(Quat(1, 0, 0, 0));
    rb.setVelocity({0, 0, 0});
    rb.setAngularVelocity({0, 0, 0});
    c.externalInput = true;
    auto drive = [&](float throttle, float brake, float steer) {
      c.throttleInput = throttle;
      c.brakeInput = brake;
      c.steerInput = steer;
      c.handbrakeInput = 0;
    };
    const float dt = 1.0f / 60;
    drive(0, 0, 0);
    frames(90);
    Figures f;
    // Away from rest, flat out.
    drive(1, 0, 0);
    for (int i = 0; i < 60 * 40; ++i) {
      frames(1);
      if (f.zeroTo50 < 0 && c.speedKmh() >= 50) f.zeroTo50 = static_cast<float>(i + 1) * dt;
      f.top = std::max(f.top, c.speedKmh());
      if (i > 60 * 15 && f.zeroTo50 >= 0) break;
    }
    // Let go at speed: the engine and rolling hold it back.
    f.brakeFrom = std::min(60.0f, f.top - 1);
    drive(0, 0, 0);
    const float coastStart = c.speedKmh();
    frames(180);
    f.coastLoss = coastStart - c.speedKmh();
    // Back up to speed, then stand on the brake.
    drive(1, 0, 0);
    for (int i = 0; i < 60 * 30 && c.speedKmh() < f.brakeFrom; ++i) frames(1);
    f.brakeFrom = c.speedKmh();
    Vec3 from = v.transform().position();
    drive(0, 1, 0);
    for (int i = 0; i < 60 * 20 && c.speedKmh() > 0.5f; ++i) frames(1);
    Vec3 to = v.transform().position();
    f.brakeMetres = std::hypot(to.x - from.x, to.z - from.z);
    // A hard turn at 35 km/h: the circle, and how far the body leans.
    drive(1, 0, 0);
    for (int i = 0; i < 60 * 20 && c.speedKmh() < 35; ++i) frames(1);
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
      drive(c.speedKmh() < 35 ? 1.0f : 0.0f, 0, 1);
      frames(1);
      const Vec3 p = v.transform().position();
      if (i > 120) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
      }
      f.roll = std::max(f.roll, std::abs(std::asin(std::clamp(v.transform().right().y, -1.0f, 1.0f))) * kRad2Deg);
    }
    f.circle = maxX - minX;
    // Flat out, then full lock: it leans hard but stays on its wheels.
    drive(1, 0, 0);
    for (int i = 0; i < 60 * 20 && c.speedKmh() < f.top - 2; ++i) frames(1);
    for (int i = 0; i < 60 * 6; ++i) {
      drive(1, 0, 1);
      frames(1);
      f.flatOutRoll =
          std::max(f.flatOutRoll, std::abs(std::asin(std::clamp(v.transform().right().y, -1.0f, 1.0f))) * kRad2Deg);
    }
    f.upright = v.transform().up().y;
    std::printf(
        "%-12s top %5.1f km/h  0-50 %4.1f s  brake %4.1f m from %4.1f km/h  turning circle %4.1f m  roll %4.1f deg"
        "  coast -%4.1f km/h in 3 s  flat-out full lock roll %4.1f deg\n",
        path, f.top, f.zeroTo50, f.brakeMetres, f.brakeFrom, f.circle, f.roll, f.coastLoss, f.flatOutRoll);
    return f;
  }
};

TEST_F(Handling, TheTrucksDriveLikeTrucks) {
  // Both lean visibly in a hard turn (the crane truck's tall body about as much as the truck). The
  // body rocks on its springs through the turn (between 0.5 and 3 degrees, peaking past 4): the
  // largest lean moves by a degree or two with the last bit of any number, so the bar is a little
  // below where the peaks reach.
  for (auto [level, path, minRoll] : {std::tuple{6, kTruck, 3.5f}, std::tuple{2, kCrane, 3.5f}}) {
    SCOPED_TRACE(path);
    const Figures f = measure(level, path);
    EXPECT_GE(f.zeroTo50, 5.0f);
    EXPECT_LE(f.zeroTo50, 8.0f);
    if (f.brakeFrom >= 55) {
      EXPECT_GE(f.brakeMetres, 18.0f);
      EXPECT_LE(f.brakeMetres, 25.0f);
    }
    EXPECT_GE(f.roll, minRoll) << "a hard turn leans the body";
    EXPECT_LT(f.roll, 20.0f) << "but does not tip it";
    EXPECT_LT(f.flatOutRoll, 20.0f) << "nor does full lock at top speed";
    EXPECT_GT(f.upright, 0.95f);
    EXPECT_GE(f.coastLoss, 6.0f) << "the engine holds it back";
  }
}

// Street furniture stands still once it has settled (so it sleeps and the physics step passes it
// by): nothing loose creeps between the fourth and the seventh second of the levels with signs.
TEST_F(CityScene, LooseStreetFurnitureComesToRest) {
  for (int level : {1, 6, 10}) {
    SCOPED_TRACE("level " + std::to_string(level));
    play(level);
    frames(60 * 4);
    std::map<std::string, Vec3> was;
    auto loose = [&](std::function<void(GameObject&)> f) {
      for (auto& o : engine().scene().objects())
        if (o->activeInHierarchy() && o->getComponent<RigidBody>() && !o->getComponent<DrivingController>() &&
            (o->name().find("Sign") != std::string::npos || o->name().find("Cone") != std::string::npos ||
             o->name().find("Barrier") != std::string::npos))
          f(*o);
    };
    loose([&](GameObject& o) { was[o.path()] = o.transform().position(); });
    EXPECT_GE(was.size(), 14u);
    frames(60 * 3);
    loose([&](GameObject& o) {
      EXPECT_LT(glm::length(o.transform().position() - was[o.path()]), 1e-4f) << o.path();
      EXPECT_GT(o.transform().up().y, 0.999f) << o.path() << " leans";
    });
  }
}

// Street furniture gives way: a stop sign, a route sign and a traffic barrier, each stood in the
// truck's path on a flat pad, are hit at 30 km/h. The truck keeps most of its speed and the thing
// it hit is shoved or knocked over.
TEST_F(Handling, ATruckAt30KnocksStreetFurnitureAsideAndKeepsMostOfItsSpeed) {
  for (const char* what :
       {"City/Street Furniture/Stop Sign 0", "Levels/Level 6/Route/Sign Start", "City/Site A/Site A Pit Barrier 0"}) {
    SCOPED_TRACE(what);
    play(6);
    frames(2);
    for (const char* t : {"HUD/Drive/Timer", "HUD/Operator/Timer"}) object(t).getComponent<Timer>()->minutes = 60;
    GameObject& pad = engine().scene().createObject("Test Pad");
    pad.transform().setPosition({6000, -200.5f, 0});
    pad.addComponent<BoxCollider>().size = {3000, 1, 3000};
    GameObject& thing = object(what);
    const Vec3 stand{6000, -200 + kGroundTop - 0.05f, -1150};
    thing.transform().setPosition(stand);
    thing.transform().setEulerAngles({0, 90, 0});  // broadside on (the barrier's board across the road)
    object("Levels/Level 6").setActive(std::string(what).starts_with("Levels/Level 6"));
    GameObject& v = object(kTruck);
    DrivingController& c = *v.getComponent<DrivingController>();
    v.transform().setPosition({6000, -200 + 1.6f, -1210});
    v.transform().setRotation(Quat(1, 0, 0, 0));
    c.externalInput = true;
    c.steerInput = 0;
    frames(60);
    float before = 0, least = 1e9f;
    for (int i = 0; i < 60 * 20 && v.transform().position().z < stand.z + 8; ++i) {
      const float z = v.transform().position().z;
      // Held at 30 km/h all the way: what it loses from 12 m short of the thing to 8 m past it
      // is the hit's.
      c.throttleInput = c.speedKmh() < 30 ? 1.0f : 0.0f;
      if (z >= stand.z - 12) {
        if (before == 0) before = c.speedKmh();
        least = std::min(least, c.speedKmh());
      }
      frames(1);
    }
    ASSERT_GT(before, 27.0f);
    EXPECT_GE(least, 0.75f * before) << "the truck was held up: " << least << " km/h from " << before;
    EXPECT_GT(v.transform().position().z, stand.z + 7) << "the truck got past";
    const Vec3 now = thing.transform().position();
    const float tilt = std::acos(std::clamp(thing.transform().up().y, -1.0f, 1.0f)) * kRad2Deg;
    EXPECT_TRUE(std::hypot(now.x - stand.x, now.z - stand.z) > 1.0f || tilt > 30)
        << "it stood its ground: moved " << std::hypot(now.x - stand.x, now.z - stand.z) << " m, tilted " << tilt;
    std::printf("%-40s %4.1f km/h before, %4.1f at least; moved %4.1f m, tilted %3.0f deg\n", what, before, least,
                std::hypot(now.x - stand.x, now.z - stand.z), tilt);
  }
}

}  // namespace
}  // namespace sc
