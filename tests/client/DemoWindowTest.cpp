// Demos in a window, played with the mouse and the keyboard: the level list's watch button starts
// one, its speed button doubles the bot's frames, Escape stops it and the list is there again;
// the attract mode ends at a click that reaches nothing of the menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Demo.h"
#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/Renderer.h"
#include "client/UiDraw.h"
#include "gameplay/GameRegistry.h"
#include "platform/Ui.h"
#include "tests/client/Display.h"
#include "tests/client/GameWindow.h"
#include "tests/support/GameRig.h"

namespace sc::client {
namespace {

class DemoWindow : public GameWindowTest {
 protected:
  std::unique_ptr<DemoDirector> demos;
  const std::string levels = "Menu Canvas/Level Selection/Card/Levels/";

  void SetUp() override {
    SC_REQUIRE_DISPLAY();
    WindowConfig cfg = quietWindow();
    cfg.width = 844;
    cfg.height = 390;
    openGame("demo-window", cfg, [this] {
      demos = std::make_unique<DemoDirector>(*rt, Options{});
      demos->attractAfter = 0;
    });
    client->setDemos(demos.get());
    rt->prefs().setInt("jeepLevelCompleted", 2);
    engine().loadSceneNow("MainMenu");
    step(3);
  }
  void TearDown() override {
    client.reset();  // the window lets go of the demos first
    demos.reset();
    GameWindowTest::TearDown();
  }
  Rect rectOf(const std::string& path) {
    Ref<GameObject> o = engine().scene().find(path);
    int i = o && o->activeInHierarchy() ? client->layout().find(*o) : -1;
    return i < 0 ? Rect{} : client->layout().nodes()[static_cast<std::size_t>(i)].rect;
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void click(Vec2 p) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(client->window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(p.x);
      e.button.y = static_cast<int>(p.y);
      push(e);
      step();
    }
  }
  void click(const std::string& path) {
    Rect r = rectOf(path);
    ASSERT_GT(r.w, 0) << path << " is not on screen";
    click(Vec2{r.x + r.w / 2, r.y + r.h / 2});
  }
  void clickIn(const Rect& r) { click(Vec2{r.x + r.w / 2, r.y + r.h / 2}); }
};

TEST_F(DemoWindow, TheWatchButtonPlaysAtOneOrTwoFramesADrawAndEscapeBringsTheListBack) {
  click("Menu Canvas/Main Menu/Buttons/Play");
  EXPECT_GT(rectOf(levels + "Watch 2").w, 0);
  EXPECT_EQ(rectOf(levels + "Watch 3").w, 0);  // locked
  // Thumb-sized at a small phone's size.
  EXPECT_GE(rectOf(levels + "Watch 2").h, 48);
  click(levels + "Watch 2");
  step();
  ASSERT_TRUE(demos->playing());
  Engine& guest = demos->engine();
  ASSERT_NE(&guest, &engine());
  const float w = static_cast<float>(client->width()), h = static_cast<float>(client->height());
  EXPECT_GE(UiDraw::demoStopRect(w, h).h, 48);
  EXPECT_GE(UiDraw::demoSpeedRect(w, h).h, 48);

  long before = guest.time().frameCount();
  step(10);
  EXPECT_EQ(guest.time().frameCount() - before, 10);
  clickIn(UiDraw::demoSpeedRect(w, h));
  EXPECT_EQ(demos->speed(), 2.0f);
  before = guest.time().frameCount();
  step(10);
  EXPECT_EQ(guest.time().frameCount() - before, 20);
  // A click anywhere else does nothing to the demo or to the player's game.
  click(Vec2{w / 2, h / 3});
  EXPECT_TRUE(demos->playing());

  SDL_Event esc{};
  esc.type = SDL_KEYDOWN;
  esc.key.windowID = SDL_GetWindowID(client->window());
  esc.key.keysym.sym = SDLK_ESCAPE;
  esc.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  push(esc);
  step();
  EXPECT_FALSE(demos->playing());
  EXPECT_EQ(demos->lastEnd(), "stopped");
  step();
  EXPECT_FALSE(engine().quitRequested());  // the menu's Escape did not see it
  EXPECT_GT(rectOf(levels + "Level 1").w, 0);
  EXPECT_EQ(rt->prefs().getInt("Level", -1), -1);
}

// A demo draws its own engine's assets: once it has ended, the window keeps nothing of them (the
// attract mode plays one demo after another for as long as the menu sits).
TEST_F(DemoWindow, WhatTheWindowMadeForADemosAssetsGoesWithIt) {
  Renderer& r = client->renderer();
  const std::size_t textures = r.texturesKept(), models = r.modelMeshesKept();
  for (int round = 0; round < 2; ++round) {
    demos->watch(2);
    step(20);
    ASSERT_TRUE(demos->playing());
    EXPECT_GT(r.modelMeshesKept(), models);
    EXPECT_GT(r.texturesKept(), textures);
    demos->stop();
    step(2);
    EXPECT_EQ(r.modelMeshesKept(), models) << round;
    EXPECT_EQ(r.texturesKept(), textures) << round;
  }
}

TEST_F(DemoWindow, TheAttractModeEndsAtAClickThatReachesNothingBehindIt) {
  const Rect play = rectOf("Menu Canvas/Main Menu/Buttons/Play");
  demos->attractAfter = 0.001;
  step(2);
  ASSERT_TRUE(demos->playing());
  EXPECT_EQ(demos->kind(), DemoDirector::Kind::Attract);
  demos->attractAfter = 0;
  clickIn(play);  // where the menu's Play button is, under the demo
  EXPECT_FALSE(demos->playing());
  EXPECT_GT(rectOf("Menu Canvas/Main Menu/Buttons/Play").w, 0);
  EXPECT_EQ(rectOf(levels + "Level 1").w, 0);
}

}  // namespace
}  // namespace sc::client
