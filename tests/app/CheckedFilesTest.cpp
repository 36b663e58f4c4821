// Start-up compiles the game's files once: the check keeps what it compiled for the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/Main.h"
#include "app/Options.h"
#include "app/Runtime.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/Scene.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

TEST(CheckedFiles, TheCheckHandsItsScenesToTheFirstRunOnly) {
  ASSERT_TRUE(checkGameFiles().empty());
  test::TempDir tmp;  // its own folder: another build's copy of this test may run at the same time
  const std::string dir = tmp.path;
  {
    Runtime rt(Options{}, dir, SystemApp::logOnly);
    rt.engine().log().setEcho(false, false);
    ASSERT_GE(rt.registerScenes(), 2);
    EXPECT_EQ(takeCheckedGameFiles(), nullptr);  // used up by that run
    // The scenes build with the assets the check loaded, now in this run's engine.
    EXPECT_TRUE(rt.engine().hasScene("City_Scene"));
    EXPECT_FALSE(rt.engine().assets().all().empty());
    rt.prefs().setInt("Level", 2);
    rt.engine().loadSceneNow("City_Scene");
    rt.engine().runFrames(3);
    EXPECT_GT(rt.engine().scene().objects().size(), 100u);
    for (const auto& line : rt.engine().log().lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  }
  resetGameStatics();
  // A run with no check before it compiles the files itself.
  Runtime again(Options{}, dir, SystemApp::logOnly);
  again.engine().log().setEcho(false, false);
  EXPECT_GE(again.registerScenes(), 2);
}

// Checked at its first load instead of at start-up (where no worker could check beside the
// window): the check passes on the asset file alone, and the run learns of a bad scene file
// when it loads it, to stop there as start-up would have.
TEST(CheckedFiles, ASceneLeftForItsFirstLoadReportsItsProblemsToTheRun) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "assets/scenes");
  test::writeText(dir / "assets/assets.json", "{}");
  test::writeText(dir / "assets/scenes/MainMenu.json", R"({"objects": [{"name": "Menu"}]})");
  test::writeText(dir / "assets/scenes/City_Scene.json",
                  R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  setenv("SC_ASSETS", (dir / "assets").c_str(), 1);
  startGameFileCheck(true);
  EXPECT_TRUE(gameFileProblems().empty());
  {
    std::filesystem::create_directories(dir / "data");
    Runtime rt(Options{}, dir / "data", SystemApp::logOnly);
    rt.engine().log().setEcho(false, false);
    std::vector<std::string> told;
    rt.onSceneFileProblems = [&](const std::string& scene, const std::vector<std::string>& lines) {
      told.push_back(scene);
      told.insert(told.end(), lines.begin(), lines.end());
    };
    EXPECT_EQ(rt.registerScenes(), 2);
    rt.engine().loadSceneNow("MainMenu");
    EXPECT_TRUE(told.empty());
    rt.engine().loadSceneNow("City_Scene");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "City_Scene");
    EXPECT_NE(told[1].find("City_Scene.json:/objects/0/components/0/type"), std::string::npos) << told[1];
  }
  unsetenv("SC_ASSETS");
  resetGameStatics();
}

}  // namespace
}  // namespace sc
