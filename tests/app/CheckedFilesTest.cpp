// Start-up compiles the game's files once: the check keeps what it compiled for the run.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sc
