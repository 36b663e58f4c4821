// The real menu scene file with the real game wiring, from a fresh data folder: what the player
// sees first, that every button and toggle reaches the handler it is meant for, and the way from
// a level button into the gameplay scene and back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/Options.h"
#include "frontend/LevelIconController.h"
#include "frontend/Loadiing.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/InitializeAnalytics.h"
#include "platform/Audio.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

constexpr const char* kCanvas = "Menu Canvas";

class MainMenuScene : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<test::GameRig> rig;

  void SetUp() override { start(); }
  void TearDown() override { rig.reset(); }

  // A run of the game on the test's data folder, on the menu.
  void start() {
    rig.reset();
    rig = std::make_unique<test::GameRig>(test::RigOptions::playerGame(dir.path));
    ASSERT_TRUE(engine().hasScene("MainMenu"));
    ASSERT_TRUE(engine().hasScene("City_Scene"));
    engine().loadSceneNow("MainMenu");
    engine().runFrames(2);
  }

  Engine& engine() { return rig->engine; }
  Prefs& prefs() { return rig->prefs; }
  GameObject& object(const std::string& path) {
    Ref<GameObject> o = engine().scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  GameObject& ui(const std::string& path) { return object(std::string(kCanvas) + "/" + path); }
  bool shown(const std::string& path) { return ui(path).activeInHierarchy(); }
  void press(const std::string& path) {
    ui(path).getComponent<Button>()->click();
    engine().runFrames(1);
  }
  void flip(const std::string& path) {
    ui(path).getComponent<Toggle>()->tap();
    engine().runFrames(1);
  }
  Toggle& toggle(const std::string& path) { return *ui("Settings/Card/" + path).getComponent<Toggle>(); }
  GameObject& levelButton(int n) { return ui("Level Selection/Card/Levels/Level " + std::to_string(n)); }
  int problems() {
    int n = 0;
    for (auto& l : engine().log().lines())
      if (l.level != LogLevel::Info) {
        ADD_FAILURE() << l.text;
        ++n;
      }
    return n;
  }
  // Which level buttons can be tapped, and which still show their lock.
  void expectOpenUpTo(int open) {
    for (int n = 1; n <= 12; ++n) {
      GameObject& b = levelButton(n);
      SCOPED_TRACE("level " + std::to_string(n));
      EXPECT_EQ(b.getComponent<LevelIconController>()->level, n);
      EXPECT_EQ(b.getComponent<Button>()->interactable, n <= open);
      EXPECT_EQ(b.transform().child(0).gameObject().activeSelf(), n > open);
    }
  }
};

TEST_F(MainMenuScene, AFreshStartShowsTheMainPanelWithDefaultSettingsAndNoProblems) {
  EXPECT_EQ(problems(), 0);
  EXPECT_TRUE(shown("Main Menu"));
  EXPECT_FALSE(shown("Level Selection"));
  EXPECT_FALSE(shown("Settings"));
  EXPECT_FALSE(shown("Loading"));
  EXPECT_EQ(prefs().getString("Controls"), "Arrows");
  EXPECT_FALSE(prefs().hasKey("Quality"));
  EXPECT_EQ(engine().qualityLevel(), 3);
  EXPECT_TRUE(toggle("Quality/Good").isOn());
  EXPECT_TRUE(toggle("Controls/Arrows").isOn());
  for (const char* other : {"Quality/Fastest", "Quality/Fast", "Quality/Beautiful", "Quality/Fantastic",
                            "Controls/Steering", "Controls/Tilt"})
    EXPECT_FALSE(toggle(other).isOn()) << other;
  EXPECT_FLOAT_EQ(ui("Settings/Card/Music Volume").getComponent<Slider>()->value(), 0.5f);
  Ref<AudioSource> music = object("Music").getComponent<AudioSource>();
  EXPECT_TRUE(music->loop);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  // Only the music plays: the showroom truck makes no engine noise and drives nothing.
  for (auto& o : engine().scene().objects())
    for (auto& src : o->getComponents<AudioSource>()) EXPECT_EQ(src->isPlaying(), o->name() == "Music") << o->path();
  EXPECT_FALSE(DrivingController::current());
  EXPECT_TRUE(engine().log().contains("adverts: initialize, consent true"));
  // The analytics check completes on a worker and comes back to the frame loop.
  auto* analytics = object("Analytics").getComponent<InitializeAnalytics>().tryGet();
  ASSERT_NE(analytics, nullptr);
  for (int i = 0; i < 2000 && !analytics->app.valid(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine().runFrames(1);
  }
  EXPECT_TRUE(analytics->app.valid());
  // The backdrop turns.
  const float yaw = object("Showroom/Turntable").transform().localEulerAngles().y;
  engine().runFrames(3);
  EXPECT_NE(object("Showroom/Turntable").transform().localEulerAngles().y, yaw);
}

TEST_F(MainMenuScene, PlayOpensTheLevelsWithOnlyTheFirstOpenAndBackReturns) {
  press("Main Menu/Buttons/Play");
  EXPECT_FALSE(shown("Main Menu"));
  EXPECT_TRUE(shown("Level Selection"));
  expectOpenUpTo(1);
  // A locked button does nothing.
  press("Level Selection/Card/Levels/Level 2");
  EXPECT_FALSE(shown("Loading"));
  EXPECT_FALSE(prefs().hasKey("Level"));

  press("Level Selection/Card/Back");
  EXPECT_TRUE(shown("Main Menu"));
  EXPECT_FALSE(shown("Level Selection"));
  EXPECT_EQ(problems(), 0);
}

// A quick tap: Play in the menu's very first frame (a double tap on a level's Menu button does
// it). The tap lands after the menu's starts, so their set-up does not put the level choice away
// again under it.
TEST_F(MainMenuScene, PlayTappedInTheMenusFirstFrameStays) {
  engine().loadSceneNow("MainMenu");
  Ref<Button> play = ui("Main Menu/Buttons/Play").getComponent<Button>();
  engine().postToMainThread([play] {
    if (Button* b = play.tryGet()) b->click();
  });
  engine().runFrames(3);
  EXPECT_TRUE(shown("Level Selection"));
  EXPECT_FALSE(shown("Main Menu"));
  EXPECT_EQ(problems(), 0);
}

TEST_F(MainMenuScene, EverySettingsToggleStoresItsOwnChoice) {
  press("Main Menu/Buttons/Settings");
  EXPECT_TRUE(shown("Settings"));
  EXPECT_TRUE(shown("Main Menu"));  // this controller keeps it under the settings
  struct Case {
    const char* toggle;
    const char* key;
    const char* value;
    int quality;  // -1: not a quality choice
  } cases[] = {
      {"Quality/Fastest", "Quality", "Fastest", 0},     {"Quality/Fast", "Quality", "Fast", 1},
      {"Quality/Beautiful", "Quality", "Beautiful", 4}, {"Quality/Fantastic", "Quality", "Fantastic", 5},
      {"Quality/Good", "Quality", "Good", 3},           {"Controls/Steering", "Controls", "Steering", -1},
      {"Controls/Tilt", "Controls", "Tilt", -1},        {"Controls/Arrows", "Controls", "Arrows", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    flip(std::string("Settings/Card/") + c.toggle);
    EXPECT_TRUE(toggle(c.toggle).isOn());
    EXPECT_EQ(prefs().getString(c.key), c.value);
    if (c.quality >= 0) {
      EXPECT_EQ(engine().qualityLevel(), c.quality);
    }
  }
  // One choice per group.
  EXPECT_FALSE(toggle("Quality/Fantastic").isOn());
  EXPECT_FALSE(toggle("Controls/Tilt").isOn());
  EXPECT_TRUE(toggle("Quality/Good").isOn());

  // The music follows the slider; closing keeps its volume for the next run.
  ui("Settings/Card/Music Volume").getComponent<Slider>()->setValue(0.2f, true);
  engine().runFrames(1);
  EXPECT_FLOAT_EQ(object("Music").getComponent<AudioSource>()->volume, 0.2f);
  press("Settings/Card/Close");
  EXPECT_FALSE(shown("Settings"));
  EXPECT_TRUE(shown("Main Menu"));
  EXPECT_FLOAT_EQ(prefs().getFloat("Volume"), 0.2f);
  EXPECT_EQ(problems(), 0);

  start();
  EXPECT_FLOAT_EQ(ui("Settings/Card/Music Volume").getComponent<Slider>()->value(), 0.2f);
  EXPECT_TRUE(toggle("Quality/Good").isOn());
  EXPECT_TRUE(toggle("Controls/Arrows").isOn());
}

TEST_F(MainMenuScene, TiltChosenWithoutAMotionSensorSaysTheArrowsSteer) {
  press("Main Menu/Buttons/Settings");
  EXPECT_FALSE(shown("Settings/Card/Tilt Note"));
  flip("Settings/Card/Controls/Tilt");
  EXPECT_TRUE(shown("Settings/Card/Tilt Note"));
  // A device that reports its tilt needs no note; another choice takes it away as well.
  engine().input().setTiltAvailable(true);
  engine().runFrames(1);
  EXPECT_FALSE(shown("Settings/Card/Tilt Note"));
  engine().input().setTiltAvailable(false);
  flip("Settings/Card/Controls/Steering");
  EXPECT_FALSE(shown("Settings/Card/Tilt Note"));
  EXPECT_EQ(problems(), 0);
}

TEST_F(MainMenuScene, LevelOneLoadsTheCityAfterTheBarFillsAndNextComesBackToTheLevels) {
  press("Main Menu/Buttons/Play");
  press("Level Selection/Card/Levels/Level 1");
  EXPECT_EQ(prefs().getInt("Level"), 1);
  EXPECT_TRUE(shown("Loading"));
  EXPECT_FALSE(shown("Level Selection"));

  // The bar takes about two seconds; the label follows it.
  engine().runSeconds(1.0f);
  EXPECT_EQ(engine().scene().name(), "MainMenu");
  const float fill = ui("Loading/Bar/Fill").getComponent<Image>()->fillAmount();
  EXPECT_GT(fill, 0.3f);
  EXPECT_LT(fill, 0.9f);
  EXPECT_EQ(ui("Loading/Percent").getComponent<Text>()->text, Loadiing::percentLabel(fill));
  int frames = 0;
  while (engine().scene().name() != "City_Scene" && frames < 5 * 60) {
    engine().runFrames(1);
    ++frames;
  }
  ASSERT_EQ(engine().scene().name(), "City_Scene");
  EXPECT_LT(frames, 3 * 60);
  // The stored level is the one the city sets up.
  EXPECT_TRUE(object("Levels/Level 1").activeSelf());
  EXPECT_FALSE(object("Levels/Level 2").activeSelf());

  // Back through the result panel's Next: the menu opens on the levels, progress shown.
  engine().runFrames(2);
  prefs().setInt("jeepLevelCompleted", 5);
  GameManagerScript* gm = GameManagerScript::Instance.tryGet();
  ASSERT_NE(gm, nullptr);
  engine().guard(*gm, "Next", [gm] { gm->Next(); });
  engine().runFrames(2);
  ASSERT_EQ(engine().scene().name(), "MainMenu");
  EXPECT_TRUE(shown("Level Selection"));
  expectOpenUpTo(5);
}

TEST_F(MainMenuScene, StoredProgressOpensThatManyLevels) {
  for (int open : {5, 12, 40}) {
    SCOPED_TRACE(open);
    prefs().setInt("jeepLevelCompleted", open);
    start();
    press("Main Menu/Buttons/Play");
    expectOpenUpTo(open);
  }
}

}  // namespace
}  // namespace sc
