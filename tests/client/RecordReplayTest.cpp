// A player's session in a window, recorded with the game's recorder and played back headless:
// menu taps, driving with the keyboard, a pause and a resume. The replay must pass (its last
// line checks where the truck ended) and trace the same scenes, panels, time scales, preference
// writes and results in the same frames as the window did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Main.h"
#include "app/Options.h"
#include "app/Recorder.h"
#include "app/Runtime.h"
#include "app/Trace.h"
#include "client/Client.h"
#include "gameplay/GameRegistry.h"
#include "tests/client/Display.h"

namespace sc::client {
namespace {

// The lines of a trace from its first scene on, without the scenario's own lines and the log.
std::vector<std::string> comparable(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // Stays false until the first scene line, which is itself kept. Kinds run, log, scene, step,
  // scene come out as the two scene lines.
  bool started = false;
  for (auto& l : lines) {
    auto j = nlohmann::json::parse(l);
    const std::string kind = j["kind"];
    started = started || kind == "scene";
    // Dumping the parsed object again gives both traces one spelling, so the later comparison sees
    // content and not spacing or key order.
    if (started && kind != "run" && kind != "step" && kind != "end" && kind != "log") out.push_back(j.dump());
  }
  return out;
}

TEST(RecordReplay, AWindowSessionPlaysBackHeadlessToTheSameTrace) {
  SC_REQUIRE_DISPLAY();
  resetGameStatics();
  // The replay gets a directory of its own, so preferences written during the window session
  // cannot reach it.
  const std::string data = test::tempDir("record-window"), replayData = test::tempDir("record-replay");
  const std::string file = data + "/session.scn";
  // Declared outside the block because it must outlive the engine, window and trace, which are
  // gone before the replay starts.
  std::vector<std::string> windowTrace;
  {
    Runtime rt(Options{}, data, SystemApp::logOnly);
    Engine& engine = rt.engine();
    engine.log().setEcho(false, false);
    rt.registerScenes();
    ASSERT_TRUE(engine.hasScene("City_Scene"));
    Trace trace(engine);
    TracedServices traced(engine, trace);
    SessionRecorder recorder(engine);
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.audio = false;
    cfg.width = 640;  // a small window draws the city quickly
    cfg.height = 360;
    Client client(engine, cfg);
    test::keepWindowSystemFocusOut();
    SDL_PumpEvents();
    // Drops what opening the window queued, so that the session holds just the events pushed
    // below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    client.recorder = &recorder;
    // Begun before the scene loads and before any step, so the recording starts from the
    // preferences as they stand here.
    recorder.begin(engine.prefs(), "MainMenu", 0);
    engine.loadSceneNow("MainMenu");
    trace.poll();

    auto step = [&](int n) {
      for (int i = 0; i < n; ++i) {
        // A fixed sixtieth of a second instead of the clock: the frame counts below mean the same
        // on a slow machine.
        client.step(1.0f / 60);
        trace.poll();
      }
    };
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    // A fatal assertion in here leaves only the lambda; the test itself carries on with its next
    // step.
    auto tap = [&](const std::string& path) {
      Ref<GameObject> o = engine.scene().find(path);
      ASSERT_TRUE(o && o->activeInHierarchy()) << path;
      int i = client.layout().find(*o);
      ASSERT_GE(i, 0) << path;
      const Rect& r = client.layout().nodes()[static_cast<std::size_t>(i)].rect;
      // Press and release each get their own frame, so one tap takes two frames of the session.
      for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(client.window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(r.x + r.w / 2);
        e.button.y = static_cast<int>(r.y + r.h / 2);
        push(e);
        step(1);
      }
    };
    // Only queues the event: it is handled at the next step, and the key counts as held until its
    // release is pushed.
    auto key = [&](SDL_Keycode k, bool down) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = SDL_GetWindowID(client.window());
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = k;
      push(e);
    };

    // Taps look their target up in the client's layout, so a few frames run first.
    step(3);
    tap("Menu Canvas/Main Menu/Buttons/Play");
    tap("Menu Canvas/Level Selection/Card/Levels/Level 1");
    // Waits for the level to load, at most 600 frames or ten seconds of stepped time; the
    // assertion after it tells a timeout from an arrival.
    for (int i = 0; i < 600 && engine.scene().name() != "City_Scene"; ++i) step(1);
    ASSERT_EQ(engine.scene().name(), "City_Scene");
    step(10);
    key(SDLK_UP, true);
    step(90);
    // Pressed with the throttle still down: 30 frames, half a second, of driving and steering
    // together.
    key(SDLK_RIGHT, true);
    step(30);
    key(SDLK_RIGHT, false);
    key(SDLK_ESCAPE, true);  // pause
    step(1);
    // Released before the second press, so that one arrives as a new press and not as a key still
    // held.
    key(SDLK_ESCAPE, false);
    step(10);
    key(SDLK_ESCAPE, true);  // and resume, the throttle still held
    step(1);
    key(SDLK_ESCAPE, false);
    step(40);
    key(SDLK_UP, false);
    step(10);
    client.recorder = nullptr;
    std::string error;
    ASSERT_TRUE(recorder.save(file, error)) << error;
    // Taken while the trace still exists; it goes at the end of this block.
    windowTrace = comparable(trace.lines());
  }
  resetGameStatics();

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Spot checks that taps, keys, the pause and the closing position check were really written,
  // with the whole recording printed if one is absent.
  for (const char* line : {"click \"Menu Canvas/Main Menu/Buttons/Play\"", "key down UpArrow", "key up RightArrow",
                           "pause", "drive 1 0 ", "expect near "})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << " is not in the recording:\n" << text.str();

  std::ostringstream out, err;
  const std::string traceFile = replayData + "/trace.jsonl";
  int status = runMain({"--headless", "--script", file, "--trace", traceFile, "--data-dir", replayData + "/data"},
                       nullptr, out, err);
  resetGameStatics();
  EXPECT_EQ(status, 0) << err.str() << "\n" << text.str();
  std::vector<std::string> replayed;
  std::ifstream t(traceFile);
  for (std::string l; std::getline(t, l);) replayed.push_back(l);
  // Two empty traces would compare equal, so the window must have given at least six lines.
  EXPECT_GT(windowTrace.size(), 5u);
  EXPECT_EQ(comparable(replayed), windowTrace);
  std::filesystem::remove_all(data);
  std::filesystem::remove_all(replayData);
}

}  // namespace
}  // namespace sc::client
