// What the driving HUD and a demo's plate leave clear, at a small phone, a big phone and a
// desktop window: the screen rectangles of the widgets as the window lays them out against
// where the vehicle, the goal arrow and the job land through the camera, at the moments the
// levels' bots reach.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Trace.h"
#include "client/UiDraw.h"
#include "client/UiLayout.h"
#include "platform/Behaviour.h"
#include "tests/support/BotPlay.h"
#include "tests/support/CityGame.h"
#include "tests/support/ScreenRects.h"
#include "vehicle/DrivingController.h"

namespace sc::client {
namespace {

using test::overlaps;

const Vec2 kSizes[] = {{844, 390}, {1170, 540}, {1280, 720}};
constexpr const char* kLoad =
    "Vehicles/Crane Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack/Load";

std::string show(const Rect& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.w)) + " x " +
         std::to_string(int(r.h)) + ")";
}

// Every widget of the driving HUD on screen: path and rectangle, as the window lays them out.
std::vector<std::pair<std::string, Rect>> driveWidgets(Scene& scene, Vec2 size) {
  UiLayout l;
  l.build(scene, size.x, size.y);
  std::vector<std::pair<std::string, Rect>> out;
  for (const UiNode& n : l.nodes())
    if (n.widget && n.parent >= 0 && !dynamic_cast<Canvas*>(n.widget) && n.object->path().rfind("HUD/Drive/", 0) == 0)
      out.push_back({n.object->path(), n.rect});
  return out;
}

// Watches a bonus job's drive: twice a second while the driving HUD shows, at each size, no
// widget of it covers the machine (with what it carries) or the goal arrow over it.
class DriveWatch : public Behaviour {
  SC_BEHAVIOUR(DriveWatch)

 public:
  static void describe(Describe<DriveWatch>&) {}
  int looked = 0;
  std::string problems;
  void lateUpdate() override {
    Scene& scene = gameObject().scene();
    if (++frame_ % 30 != 0) return;
    const Ref<GameObject> hud = scene.find("HUD/Drive"), arrow = scene.find("Goal Pointer/Arrow"),
                          done = scene.find("HUD/Drive/LevelComplete");
    Camera* cam = test::viewCamera(scene);
    if (!hud || !hud->activeInHierarchy() || (done && done->activeInHierarchy()) || !arrow ||
        !arrow->activeInHierarchy() || !cam || !DrivingController::current().valid())
      return;
    ++looked;
    const GameObject& machine = DrivingController::current()->gameObject();
    for (Vec2 size : kSizes) {
      const std::string at = "at " + std::to_string(frame_ / 60) + " s, " + std::to_string(int(size.x)) + "x" +
                             std::to_string(int(size.y)) + ": ";
      const test::ScreenBox seen[] = {test::screenBox(*cam, test::shownCorners(machine), size.x, size.y),
                                      test::screenBox(*cam, test::shownCorners(*arrow), size.x, size.y)};
      const char* names[] = {"the machine", "the arrow"};
      for (auto& [path, r] : driveWidgets(scene, size))
        for (int k = 0; k < 2; ++k)
          if (seen[k].seen && overlaps(r, seen[k].r))
            problems += at + path + " " + show(r) + " covers " + names[k] + " " + show(seen[k].r) + "\n";
    }
  }

 private:
  int frame_ = 0;
};

class HudClearance : public test::CityGame {
 protected:
  // Where an object of the scene lands on a window of the size; `seen` false when it is behind
  // the camera or shows nothing.
  test::ScreenBox onScreen(const std::string& path, Vec2 size) {
    Camera* cam = test::viewCamera(engine().scene());
    if (!cam) return {};
    return test::screenBox(*cam, test::shownCorners(object(path)), size.x, size.y);
  }
  // Every widget on screen: path and rectangle, as the window lays them out.
  std::vector<std::pair<std::string, Rect>> widgets(Vec2 size) {
    UiLayout l;
    l.build(engine().scene(), size.x, size.y);
    std::vector<std::pair<std::string, Rect>> out;
    for (const UiNode& n : l.nodes())
      if (n.widget && n.parent >= 0 && !dynamic_cast<Canvas*>(n.widget)) out.push_back({n.object->path(), n.rect});
    return out;
  }
  Rect widget(const std::string& path, Vec2 size) {
    for (auto& [p, r] : widgets(size))
      if (p == path) return r;
    ADD_FAILURE() << path << " is not on screen";
    return {};
  }
};

// At each fuel stop, while the bar fills, the bar and its label are clear of the goal arrow over
// the vehicle and of the vehicle itself.
TEST_F(HudClearance, TheFuelBarKeepsClearOfTheGoalArrowAndTheVehicleAtEveryFuelStop) {
  struct Case {
    int level;
    const char *drive, *vehicle;
  };
  const Case cases[] = {
      {5,
       "drive_to -116.5 -70 speed 20 within 4\ndrive_to -130 -60 speed 12 within 3\n"
       "drive_to -141 -60 speed 8 within 2 timeout 30\n",
       "Vehicles/Crane Truck"},
      {7, "drive_to -116.5 -84 speed 8 within 2 timeout 30\n", "Vehicles/Crane Truck"},
      {10, "drive_to 116.5 -150 speed 40 within 4\ndrive_to 116.5 -158 speed 8 within 2 timeout 20\n",
       "Vehicles/Truck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    play(c.level);
    run(std::string(c.drive) + "wait 1.5\n");
    const Slider& bar = *object("HUD/Drive/Fuel").getComponent<Slider>();
    ASSERT_GT(bar.value(), bar.minValue()) << "the bar is not filling";
    ASSERT_TRUE(object("Goal Pointer/Arrow").activeInHierarchy());
    for (Vec2 size : kSizes) {
      SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
      const test::ScreenBox arrow = onScreen("Goal Pointer/Arrow", size), vehicle = onScreen(c.vehicle, size);
      ASSERT_TRUE(arrow.seen && vehicle.seen);
      for (const char* part : {"HUD/Drive/Fuel", "HUD/Drive/Fuel/Fuel Label"}) {
        const Rect r = widget(part, size);
        EXPECT_FALSE(overlaps(r, arrow.r)) << part << " " << show(r) << " covers the arrow " << show(arrow.r);
        EXPECT_FALSE(overlaps(r, vehicle.r)) << part << " " << show(r) << " covers the vehicle " << show(vehicle.r);
      }
    }
  }
}

// A demo's plate covers only the HUD's own pause buttons and level label, which have nothing to
// do in a demo: never the speed and distance readout, and never the job, whether the crane truck
// drives, stands at its bay or carries its first load to its place (level 12).
TEST_F(HudClearance, TheDemoPlateKeepsClearOfTheReadoutsAndOfTheJob) {
  play(12);
  auto check = [&](const char* moment, const std::vector<std::string>& job) {
    SCOPED_TRACE(moment);
    for (Vec2 size : kSizes) {
      SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
      const Rect plate = UiDraw::demoBannerRect(size.x, size.y);
      for (auto& [path, r] : widgets(size)) {
        const bool inert = path == "HUD/Drive/Pause" || path == "HUD/Drive/Music" || path == "HUD/Drive/Camera" ||
                           path == "HUD/Drive/Level" || path == "HUD/Operator/Pause";
        if (!inert) {
          EXPECT_FALSE(overlaps(plate, r)) << "the plate " << show(plate) << " covers " << path << " " << show(r);
        }
      }
      for (const std::string& what : job) {
        const test::ScreenBox b = onScreen(what, size);
        if (b.seen) {
          EXPECT_FALSE(overlaps(plate, b.r)) << "the plate " << show(plate) << " covers " << what << " " << show(b.r);
        }
      }
    }
  };
  run("wait 0.5\ndrive_to -116.5 50 speed 25 within 4\n");
  check("driving", {"Vehicles/Crane Truck", "Goal Pointer/Arrow", "Levels/Level 12/Stand Mark"});
  run("drive_to -130 60 speed 12 within 3\ndrive_to -157 63.5 speed 15 within 2\n"
      "drive_to -163 64 speed 5 within 1.5 timeout 20\nstop_vehicle\ntap HUD/Drive/Stand\nwait 3.5\n");
  ASSERT_TRUE(object("HUD/Pad").activeInHierarchy());
  const std::vector<std::string> job = {"Levels/Level 12/Shelter 1", "Levels/Level 12/Shelter 2",
                                        "Levels/Level 12/Stand Mark"};
  check("standing", job);
  run("arm_to \"Levels/Level 12/Shelter 1\"\nwait_until active \"Levels/Level 12/Roof Place 1\" timeout 2\n");
  check("the first load picked up", {kLoad, "Levels/Level 12/Roof Place 1", "Levels/Level 12/Shelter 2"});
}

// The tipper's buttons of level 5 are not there while the crane truck still drives to its bay,
// and are once it stands there: clear of the pad, the operator's HUD and the job.
TEST_F(HudClearance, TheTippersButtonsShowOnlyWhileTheCraneStandsAndKeepClearOfThePadAndTheJob) {
  play(5);
  run("drive_to -116.5 -70 speed 20 within 4\ndrive_to -130 -60 speed 12 within 3\n"
      "drive_to -141 -60 speed 8 within 2 timeout 30\nwait_until active \"Levels/Level 5/Job\" timeout 15\n"
      "drive_to -172 -60 speed 15 within 2\n");
  const std::string tip = "HUD/Operator/Dump Controls/Tip", lower = "HUD/Operator/Dump Controls/Lower";
  EXPECT_FALSE(object(tip).activeInHierarchy()) << "shown while driving";
  run("drive_to -178 -60 speed 5 within 1.5 timeout 20\nstop_vehicle\ntap HUD/Drive/Stand\nwait 3.5\n");
  ASSERT_TRUE(object(tip).activeInHierarchy() && object(lower).activeInHierarchy()) << "not shown at the stop";
  for (Vec2 size : kSizes) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    for (const std::string& b : {tip, lower}) {
      const Rect r = widget(b, size);
      for (auto& [path, other] : widgets(size))
        if (path.rfind("HUD/Operator/Dump Controls/", 0) != 0) {
          EXPECT_FALSE(overlaps(r, other)) << b << " " << show(r) << " covers " << path << " " << show(other);
        }
      for (const char* what : {"Levels/Level 5/Tipper", "Levels/Level 5/Container 1", "Levels/Level 5/Container 2",
                               "Levels/Level 5/Job/Stand Mark"}) {
        const test::ScreenBox j = onScreen(what, size);
        if (j.seen) {
          EXPECT_FALSE(overlaps(r, j.r)) << b << " " << show(r) << " covers " << what << " " << show(j.r);
        }
      }
    }
  }
  run("tap HUD/Pad/Sit\nwait 0.5\n");
  EXPECT_FALSE(object(tip).activeInHierarchy()) << "still shown after sitting down to drive";
}

// Each bonus job's bot drives its machine to its work (and, with a forklift, to and fro with each
// load): all the while the driving HUD leaves the machine, its load and the goal arrow in sight.
TEST_F(HudClearance, TheDrivingHudLeavesEachBonusJobsMachineAndArrowClear) {
  for (int job = 1; job <= 6; ++job) {
    SCOPED_TRACE("bonus " + std::to_string(job));
    test::RigOptions o = test::RigOptions::playerGame(dir.path);
    o.gameScene = "Bonus_Scene";
    rig = std::make_unique<test::GameRig>(o);
    // As the bot's player has it: the level before the job done, and the job chosen.
    rig->prefs.setInt("jeepLevelCompleted", job + 2);
    rig->prefs.setInt("Level", job + 1);
    rig->prefs.setInt("sc.bonusJob", job);
    Trace trace(engine());
    rig->open();
    DriveWatch& watch = engine().scene().createObject("Drive Watch").addComponent<DriveWatch>();
    const RunOutcome out =
        test::BotPlay::run(engine(), trace, test::BotPlay("bonus0" + std::to_string(job) + ".scn").all());
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_GE(watch.looked, 10);
    EXPECT_EQ(watch.problems, "");
  }
}

}  // namespace
}  // namespace sc::client
