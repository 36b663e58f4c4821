#pragma once
// The game as a player runs it (its wiring and scene files, on a fresh data folder) with a window
// over it: the start of every window test that plays the real game.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Runtime.h"
#include "client/Client.h"
#include "gameplay/GameRegistry.h"
#include "tests/client/Display.h"
#include "tests/support/GameRig.h"

namespace sc::client {

class GameWindowTest : public ::testing::Test {
 protected:
  std::string data;
  std::unique_ptr<sc::test::GameRig> rig;  // the game's own wiring and files, on `data`
  Runtime* rt = nullptr;
  std::unique_ptr<Client> client;

  // No vsync and no sound: frames as fast as the test steps them.
  static WindowConfig quietWindow() {
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.audio = false;
    return cfg;
  }
  // Call after SC_REQUIRE_DISPLAY(). `beforeWindow` runs once the game is wired and before its
  // window opens (to plug in a service the window takes).
  void openGame(const std::string& tag, const WindowConfig& cfg = quietWindow(),
                const std::function<void()>& beforeWindow = {}) {
    data = sc::test::tempDir(tag);
    rig = std::make_unique<sc::test::GameRig>(sc::test::RigOptions::playerGame(data));
    rt = rig->runtime;
    if (beforeWindow) beforeWindow();
    client = std::make_unique<Client>(rt->engine(), cfg);
    // The window system's focus changes would pause the level.
    sc::test::keepWindowSystemFocusOut();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    client.reset();
    rig.reset();
    resetGameStatics();
    if (!data.empty()) std::filesystem::remove_all(data);
  }

  Engine& engine() { return rt->engine(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) client->step(1.0f / 60);
  }
};

}  // namespace sc::client
