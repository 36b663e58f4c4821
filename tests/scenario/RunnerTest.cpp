// The runner on a scene made in code: taps, waits, expectations, keys and pad keys, failures
// with their line, and the trace of a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/scenario/ScenarioFixture.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using namespace test;
using nlohmann::json;

TEST_F(ScenarioTest, TapsReachTheBoundHandlersAndWaitsCountFrames) {
  RunOutcome r = run(R"(load Game
tap Canvas/Main/Play
tap Canvas/Main/Music     # a toggle: on
tap Canvas/Main/Music     # and off
wait 0.5
expect log "play tapped"
wait 0
)");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(probe().plays, 1);
  EXPECT_EQ(probe().music, (std::vector<bool>{true, false}));
  EXPECT_EQ(r.frames, 3 + 30);  // a tap takes the frame it lands in
  EXPECT_NEAR(r.gameTime, 33.0 / 60.0, 1e-6);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(ScenarioTest, ExpectationsThatHold) {
  RunOutcome r = run(R"(set pref Level 4
set pref Volume 0.25
set pref Controls "Tilt"
expect pref Level == 4
expect pref Level >= 3
expect pref Level != 5
expect pref Level < 4.5
expect pref Volume == 0.25
expect pref Volume > 0
expect pref Controls == Tilt
expect pref Controls != Arrows
load Game
expect scene Game
expect active Canvas/Main/Play
expect inactive HUD/Drive/PausePanel
expect inactive Canvas/Main/Hidden
expect result none
expect near Machine 10 0 -5 within 0.001
expect Machine/Body/Turret localPosition.z == 1.5
expect Machine euler.y > 29.99
expect log "scene loaded: Game"
)");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.frames, 0);                 // none of it needs a frame
  EXPECT_EQ(h.prefs.getInt("Level"), 4);  // written through to the store behind
}

// A failure names the script, the line and what was seen; nothing after it runs.
TEST_F(ScenarioTest, FailuresNameTheLineAndWhatWasSeen) {
  struct Case {
    const char* command;
    const char* seen;
  };
  const std::vector<Case> cases = {
      {"tap Canvas/Main/Nope", "no object 'Canvas/Main/Nope' in scene 'Game'"},
      {"tap Canvas/Main/Hidden", "'Canvas/Main/Hidden' is not active"},
      {"tap Canvas/Main/Locked", "'Canvas/Main/Locked' is not interactable"},
      {"tap Canvas/Main/Label", "'Canvas/Main/Label' has no button or toggle"},
      {"wait_until active HUD/Drive/PausePanel timeout 0.5",
       "timed out after 0.5 s ('HUD/Drive/PausePanel' is inactive)"},
      {"wait_scene Other timeout 0.1", "timed out after 0.1 s (scene is 'Game')"},
      {"expect pref jeepLevelCompleted == 3", "pref 'jeepLevelCompleted' is not set"},
      {"expect pref Level == Arrows", "pref 'Level' is a number"},
      {"expect pref Level > 7", "pref 'Level' is 2"},
      {"expect result complete", "result is none"},
      {"expect active HUD/Drive/PausePanel", "'HUD/Drive/PausePanel' is inactive"},
      {"expect Probe position.y > 1", "position.y of 'Probe' is 0"},
      {"expect near Machine 10 0 0 within 1", "'Machine' is 5 m away"},
      {"expect speed < 3", "no vehicle is being driven"},
      {"load Nowhere", "no scene named 'Nowhere' (scenes: Game, MainMenu, Other)"},
      {"drive 1 0 0 0 for 1", "no vehicle is being driven (no current driving controller)"},
      {"stop_vehicle", "no vehicle is being driven"},
      {"arm_to Canvas/Main", "target 'Canvas/Main' has no collider"},
      {"arm_to Canvas/Main/Hidden", "target 'Canvas/Main/Hidden' is not active"},
      {"hold_until J Machine/Body/Turret euler.y > 200 timeout 0.2", "timed out after 0.2 s (euler.y of"},
      {"level_start", "the level has not started here (scene is 'Game')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    traced.reset();
    trace.reset();  // traces nest: the old one goes before a new one comes
    trace = std::make_unique<Trace>(h.engine);
    traced = std::make_unique<TracedServices>(h.engine, *trace);
    h.clearPrefs();
    RunOutcome r =
        run(std::string("load Game\nset pref Level 2  # then a failure\n") + c.command + "\ntap Canvas/Main/Play\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.message,
              std::string("test.scn:3: ") + c.command + ": " + r.message.substr(r.message.find(": ", 12) + 2));
    EXPECT_NE(r.message.find(c.seen), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_EQ(probe().plays, 0);  // the line after the failure never ran
    auto fails = linesOf("fail");
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0]["line"], 3);
    EXPECT_EQ(linesOf("end").back()["ok"], false);
  }
}

TEST_F(ScenarioTest, WithoutASceneTheFirstOneLoadsAndWithoutOneNothingRuns) {
  RunOutcome r = run("wait 0.1\nexpect scene Game\n");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(linesOf("scene").at(0)["frame"], 0);

  Harness bare;
  Trace t(bare.engine);
  ScenarioRunner runner(bare.engine, t);
  RunOutcome none = runner.run(parse("set pref Level 1\nwait 1\n"));
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.line, 2);
  EXPECT_NE(none.message.find("no scene is loaded and there is none to start with"), std::string::npos);
}

// Keyboard keys come from the script's own input source, pad keys from the operator pad's; each
// change lands at the start of the next frame, so the game sees every press and release.
TEST_F(ScenarioTest, KeyAndPadHoldsReachTheInput) {
  RunOutcome r = run(R"(load Game
key down UpArrow
wait 0.1          # 6 frames held
key up UpArrow
wait 0.1
hold UpArrow 0.2  # 12 more
pad J 0.25        # 15 frames
wait 0.1
pad down J        # down and up in one frame: both are seen, it is never held
pad up J
wait 0.1
pad down K
)");
  ASSERT_TRUE(r.ok) << r.message;
  const Probe& p = probe();
  EXPECT_EQ(p.up.held, 18);
  EXPECT_EQ(p.up.downs, 2);
  EXPECT_EQ(p.up.ups, 2);
  EXPECT_EQ(p.pad.held, 15);
  EXPECT_EQ(p.pad.downs, 2);
  EXPECT_EQ(p.pad.ups, 2);
  // A key still down at the end stays where the script left it; the keyboard does not own it.
  h.engine.input().setKey(KeyCode::UpArrow, false, InputSource::Keyboard);
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::UpArrow));
  EXPECT_TRUE(h.engine.input().getKey(KeyCode::K));  // "pad down K" is made when the run ends
}

TEST_F(ScenarioTest, HoldUntilHoldsAPadKeyUntilTheConditionHolds) {
  // Tilting the main pipe up (W) raises its local Y angle at 10 degrees per second.
  RunOutcome r =
      run("load Game\nhold_until W Machine/Body/Turret/BoomMount/MainPipe localEuler.y >= 15 timeout 2\nwait "
          "0.5\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_NEAR(part(kArmPath).localEulerAngles().y, 15.0f, 0.2f);  // it stopped with the key
  EXPECT_FALSE(h.engine.input().getKey(kTiltUp));
}

TEST_F(ScenarioTest, TheGameQuittingEndsTheRun) {
  RunOutcome early = run("load Game\ntap Canvas/Main/Quit\nwait 1\n");
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.line, 3);
  EXPECT_EQ(early.message, "test.scn:3: the game quit before this line");
  EXPECT_EQ(early.frames, 1);
}

// A host that stops the run (its window closed) fails it on the line under way, the last too.
TEST_F(ScenarioTest, AHostThatStopsTheRunFailsItOnTheLineUnderWay) {
  ScenarioRunner r(h.engine, *trace);
  r.firstScene = "Game";
  int frames = 0;
  r.frameDriver = [&](const std::function<void()>& feed) {
    h.engine.input().beginFrame();
    feed();
    h.engine.frame(ScenarioRunner::kFrameTime);
    if (++frames == 5) r.stop("stopped: told to");
  };
  RunOutcome stopped = r.run(parse("load Game\nwait 10\n"));
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.message, "test.scn:2: wait 10: stopped: told to");
  EXPECT_EQ(stopped.frames, 5);
}

TEST_F(ScenarioTest, TheTraceRecordsLoadsPanelsResultsAdvertsAnalyticsAndPrefs) {
  RunOutcome r = run(R"(set pref Level 1
load Game
tap HUD/Drive/PauseBtn
expect active HUD/Drive/PausePanel
tap HUD/Drive/PausePanel/Resume
tap Canvas/Main/Win
expect result complete
expect pref jeepLevelCompleted == 2
wait 1          # frozen: unscaled time goes on
tap Canvas/Main/Menu
wait_scene Other timeout 1
expect result none
)");
  ASSERT_TRUE(r.ok) << r.message;
  const auto all = lines();
  ASSERT_FALSE(all.empty());
  // Every line is stamped; frames never go back; game time stands while the game is frozen.
  long frame = 0;
  for (auto& j : all) {
    ASSERT_TRUE(j.contains("frame") && j.contains("time") && j.contains("unscaled") && j.contains("kind")) << j;
    EXPECT_GE(j["frame"].get<long>(), frame);
    frame = j["frame"];
  }
  EXPECT_EQ(all.front()["kind"], "run");
  EXPECT_EQ(all.front()["script"], "test.scn");
  EXPECT_EQ(all.back()["kind"], "end");
  EXPECT_EQ(all.back()["ok"], true);
  EXPECT_TRUE(all.back().contains("wall_ms"));

  auto steps = linesOf("step");
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps[2]["line"], 3);
  EXPECT_EQ(steps[2]["command"], "tap HUD/Drive/PauseBtn");
  EXPECT_EQ(steps[8]["command"], "wait 1");

  auto scenes = linesOf("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["name"], "Game");
  EXPECT_EQ(scenes[0]["frame"], 0);
  EXPECT_EQ(scenes[1]["name"], "Other");

  auto panels = linesOf("panel");
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]["panel"], "PausePanel");
  EXPECT_EQ(panels[0]["path"], "HUD/Drive/PausePanel");
  EXPECT_EQ(panels[0]["frame"], 1);
  EXPECT_EQ(panels[1]["panel"], "LevelComplete");
  auto results = linesOf("result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["result"], "complete");
  EXPECT_EQ(results[0]["frame"], panels[1]["frame"]);

  std::vector<json> adverts;
  for (auto& j : linesOf("advert")) {
    j.erase("frame"), j.erase("time"), j.erase("unscaled"), j.erase("kind");
    adverts.push_back(j);
  }
  EXPECT_EQ(adverts, (std::vector<json>{
                         {{"call", "show_banner"}, {"placement", 2}, {"banner", 1}},
                         {{"call", "interstitial"}, {"placement", 2}},
                         {{"call", "hide_banner"}, {"banner", 1}},
                         {{"call", "show_banner"}, {"placement", 3}, {"banner", 1}},
                         {{"call", "interstitial"}, {"placement", 3}},
                     }));
  EXPECT_EQ(h.adverts.calls.size(), 5u);  // and every call went on to the real service

  auto analytics = linesOf("analytics");
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_EQ(analytics[0]["event"], "level_start");
  EXPECT_EQ(analytics[0]["params"], (json{{"level", 1}}));
  EXPECT_EQ(analytics[1]["event"], "level_up");
  EXPECT_EQ(h.analytics.events.size(), 2u);

  auto prefs = linesOf("pref");
  ASSERT_EQ(prefs.size(), 2u);
  EXPECT_EQ(prefs[0]["key"], "Level");
  EXPECT_EQ(prefs[0]["type"], "int");
  EXPECT_EQ(prefs[0]["value"], 1);
  EXPECT_EQ(prefs[0]["frame"], 0);
  EXPECT_EQ(prefs[1]["key"], "jeepLevelCompleted");
  EXPECT_EQ(prefs[1]["value"], 2);
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 2);

  auto scales = linesOf("timescale");
  ASSERT_GE(scales.size(), 3u);
  EXPECT_EQ(scales[0]["scale"], 0);
  EXPECT_EQ(scales[1]["scale"], 1);
  EXPECT_EQ(scales[2]["scale"], 0);
  // During the frozen second the unscaled clock runs on and the game clock does not.
  const json& wait = steps[8];
  const json& menu = steps[9];
  EXPECT_EQ(menu["time"], wait["time"]);
  EXPECT_NEAR(menu["unscaled"].get<double>() - wait["unscaled"].get<double>(), 1.0, 1e-6);

  bool sawLog = false;
  for (auto& j : linesOf("log")) sawLog |= j["text"] == "scene loaded: Game" && j["level"] == "info";
  EXPECT_TRUE(sawLog);

  // The visits the bot table reads.
  ASSERT_EQ(trace->visits().size(), 2u);
  EXPECT_EQ(trace->visits()[0].result, "complete");
  EXPECT_EQ(trace->visits()[1].result, "");
}

// A level that logs every frame must not grow the run: the engine's log and the trace's look-back
// keep the newest lines only, and `log TEXT` looks back over those.
TEST_F(ScenarioTest, LogLinesAreKeptInABoundedWindowThatLogConditionsLookBackOver) {
  h.engine.log().info("early line");
  for (std::size_t i = 0; i < 3 * Log::kKeptLines; ++i) h.engine.log().info("inside " + std::to_string(i));
  EXPECT_EQ(h.engine.log().lines().size(), Log::kKeptLines);
  EXPECT_EQ(h.engine.log().lines().back().text, "inside " + std::to_string(3 * Log::kKeptLines - 1));
  RunOutcome r = run("expect log \"inside " + std::to_string(3 * Log::kKeptLines - Log::kKeptLines / 2) +
                     "\"\nexpect log \"early line\"\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find(":2: expect log"), std::string::npos) << r.message;
}

TEST_F(ScenarioTest, TheDecoratorsStepAsideAfterwards) {
  Prefs* before = &h.engine.prefs();
  EXPECT_NE(before, static_cast<Prefs*>(&h.prefs));
  traced.reset();
  EXPECT_EQ(&h.engine.prefs(), static_cast<Prefs*>(&h.prefs));
  EXPECT_EQ(h.engine.services().adverts, &h.adverts);
  EXPECT_EQ(h.engine.services().analytics, &h.analytics);

  // A service that is absent stays absent.
  Harness bare;
  bare.engine.services().adverts = nullptr;
  Trace t(bare.engine);
  TracedServices s(bare.engine, t);
  EXPECT_EQ(bare.engine.services().adverts, nullptr);
  EXPECT_NE(bare.engine.services().analytics, nullptr);
}

TEST_F(ScenarioTest, FreshForgetsTheSavedValues) {
  RunOutcome r = run("set pref Level 3\nfresh\nexpect pref Level == 3\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("pref 'Level' is not set"), std::string::npos);
}

}  // namespace
}  // namespace sc
