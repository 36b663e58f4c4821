// A pause that lands in the very frame in which a level would end, or a bar would move, holds
// that frame: the real City_Scene on the recording services, played by scripts (the bots where a
// level has to be played up to the moment), once to find the frame and once with the pause key
// landing in it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "app/Trace.h"
#include "engine/Paths.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/Timer.h"
#include "platform/Ui.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

using test::GameRig;
using test::SceneSource;

std::string botText(const std::string& name) {
  std::ifstream in(assetsDir() + "/bots/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One play of a script on a fresh game; `each` runs after every frame, and the pause key lands
// in frame `pauseAt` (engine frame count; 0: never).
struct Play {
  GameRig rig{{.scenes = SceneSource::Files}};
  Trace trace{rig.engine};
  ScenarioRunner runner{rig.engine, trace};
  RunOutcome outcome;

  Play(const std::string& text, long pauseAt, const std::function<void(Play&)>& each) {
    Script script;
    std::vector<ScriptError> errors;
    EXPECT_TRUE(parseScript(text, script, errors));
    Engine& e = rig.engine;
    runner.frameDriver = [&](const std::function<void()>& feed) {
      e.input().beginFrame();
      feed();
      if (e.time().frameCount() + 1 == pauseAt)
        e.postToMainThread([&e] {
          if (GameManagerScript* gm = GameManagerScript::of(e)) gm->PauseKey();
        });
      e.frame(ScenarioRunner::kFrameTime);
      if (each) each(*this);
    };
    outcome = runner.run(script);
  }
  long frame() { return rig.engine.time().frameCount(); }
  bool up(const char* path) { return rig.engine.scene().find(path)->activeSelf(); }
  float slider(const char* path) { return rig.engine.scene().find(path)->getComponent<Slider>()->value(); }
};

constexpr const char* kPause = "HUD/Drive/PausePanel";

// Level 12 left to run out: the frame in which its countdown would end.
TEST(PauseFrame, APauseInTheRunOutFrameKeepsTheLevelGoing) {
  const std::string script = "set pref Level 12\nload City_Scene\nwait 90\n";
  long runOut = 0;
  Play first(script, 0, [&](Play& p) {
    if (!runOut && p.rig.engine.scene().find("HUD/Drive/Timer")->getComponent<Timer>()->timeOver) runOut = p.frame();
  });
  ASSERT_GT(runOut, 0);
  ASSERT_TRUE(first.up("HUD/Drive/GameOver"));

  Play paused(script, runOut, nullptr);
  Timer& timer = *paused.rig.engine.scene().find("HUD/Drive/Timer")->getComponent<Timer>();
  EXPECT_TRUE(paused.up(kPause));
  EXPECT_FALSE(timer.timeOver);
  EXPECT_FALSE(paused.up("HUD/Drive/GameOver"));
  EXPECT_EQ(paused.rig.analytics.count("GameOver"), 0);
  EXPECT_EQ(paused.rig.adverts.interstitials(), (std::vector<int>{2}));  // the pause's alone
  // Resumed, it runs out as it would have.
  paused.rig.gm().Resume();
  paused.rig.frames(2);
  EXPECT_TRUE(paused.up("HUD/Drive/GameOver"));
  EXPECT_EQ(paused.rig.analytics.count("GameOver"), 1);
}

// Plays a bot twice: the frame in which `moved` first holds, then again with the pause key
// landing in that frame. Returns the second play.
std::unique_ptr<Play> pauseWhere(const std::string& bot, const std::function<bool(Play&)>& moved, long& at) {
  at = 0;
  {  // one game at a time: a rig's end resets the game's statics
    Play first(botText(bot), 0, [&](Play& p) {
      if (!at && p.rig.engine.hasActiveScene() && p.rig.engine.scene().name() == "City_Scene" && moved(p))
        at = p.frame();
    });
    EXPECT_TRUE(first.outcome.ok) << first.outcome.message;
    EXPECT_GT(at, 0);
  }
  return std::make_unique<Play>(botText(bot), at, nullptr);
}

// Level 10: the frame in which the unloading stop empties the fuel bar.
TEST(PauseFrame, APauseInTheFrameThatEmptiesTheUnloadingBarKeepsTheLevelGoing) {
  long at = 0;
  auto paused = pauseWhere(
      "level10.scn", [](Play& p) { return p.rig.engine.scene().find("HUD/Drive/LevelComplete")->activeSelf(); }, at);
  ASSERT_FALSE(paused->outcome.ok);  // it waits for a result that does not come
  EXPECT_TRUE(paused->up(kPause));
  EXPECT_FALSE(paused->up("HUD/Drive/LevelComplete"));
  EXPECT_GT(paused->slider("HUD/Drive/Fuel"), 0.0f);
  EXPECT_EQ(paused->rig.adverts.interstitials(), (std::vector<int>{1, 2}));  // the loading screen's, the pause's
  EXPECT_EQ(paused->rig.prefs.getInt("jeepLevelCompleted", 0), 10);
}

// Level 5: a frame in which the loading stop fills the fuel bar.
TEST(PauseFrame, APauseInAFrameThatFillsTheFuelBarHoldsTheBar) {
  long at = 0;
  float last = 0, held = 0;
  auto paused = pauseWhere(
      "level05.scn",
      [&](Play& p) {
        const float v = p.slider("HUD/Drive/Fuel");
        const bool moved = last > 0 && v != last;  // half-way, not the bar's first step
        if (moved) held = last;
        last = v;
        return moved;
      },
      at);
  ASSERT_FALSE(paused->outcome.ok);
  EXPECT_TRUE(paused->up(kPause));
  EXPECT_GT(held, 0.0f);
  EXPECT_EQ(paused->slider("HUD/Drive/Fuel"), held);
}

}  // namespace
}  // namespace sc
