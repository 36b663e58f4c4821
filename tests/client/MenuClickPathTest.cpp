// The real game in a window on a fresh data folder, played with the mouse the way a player would:
// menu, Play, level 1, the loading bar, the level's HUD, pause and resume, pause again and back to
// the menu. Every tap is an SDL mouse event at the centre of the widget's rectangle, so a button
// hidden under another widget or laid out off screen fails here. Pictures of the menu and of the
// level must not be blank. Set SC_CLIENT_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/HouseAdverts.h"
#include "gameplay/GameRegistry.h"
#include "platform/Ui.h"
#include "tests/client/Display.h"
#include "tests/client/GameWindow.h"
#include "tests/support/GameRig.h"

namespace sc::client {
namespace {

class MenuClickPath : public GameWindowTest {
 protected:
  HouseAdverts* house = nullptr;

  void SetUp() override {
    SC_REQUIRE_DISPLAY();
    openGame("menu-click-path", quietWindow(), [this] {
      auto ads = std::make_unique<HouseAdverts>(&engine().log());
      house = ads.get();
      rt->setAdverts(std::move(ads));
    });
    client->setAdverts(house);
  }
  std::string sceneName() { return engine().hasActiveScene() ? engine().scene().name() : std::string(); }
  // Steps until `done` holds, at most `seconds` of game frames; false if it never did.
  bool stepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }

  // The widget's rectangle as the window lays it out; none when the object is hidden.
  bool rectOf(const std::string& path, Rect& out) {
    Ref<GameObject> o = engine().scene().find(path);
    if (!o || !o->activeInHierarchy()) return false;
    const UiLayout& l = client->layout();
    int i = l.find(*o);
    if (i < 0) return false;
    out = l.nodes()[static_cast<std::size_t>(i)].rect;
    return true;
  }
  bool visible(const std::string& path) {
    Rect r;
    return rectOf(path, r) && r.w > 0 && r.h > 0;
  }
  void mouse(bool down, Vec2 p) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(client->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A click at the middle of a widget, checked to be inside the window. The window is not on a
  // high-density screen here, so window pixels are SDL's mouse coordinates.
  void tap(const std::string& path) {
    Rect r;
    ASSERT_TRUE(rectOf(path, r)) << path << " is not on screen";
    Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    ASSERT_TRUE(c.x >= 0 && c.y >= 0 && c.x < static_cast<float>(client->width()) &&
                c.y < static_cast<float>(client->height()))
        << path << " lies outside the window";
    mouse(true, c);
    step();
    mouse(false, c);
    step();
  }
  // An advert card takes every tap until it is closed by its button.
  void closeAdvert() {
    if (!house->interstitialOpen()) return;
    const auto w = static_cast<float>(client->width()), h = static_cast<float>(client->height());
    Rect x = HouseAdverts::closeRect(w, h);
    Vec2 c{x.x + x.w / 2, x.y + x.h / 2};
    mouse(true, c);
    mouse(false, c);
    step();
    EXPECT_FALSE(house->interstitialOpen());
  }
  void expectPicture(const std::string& name) {
    PixelImage img;
    client->step(1.0f / 60, &img);
    ASSERT_EQ(img.width, client->width());
    PixelStats st = pixelStats(img);
    EXPECT_GE(st.distinctColours, 50) << name;
    EXPECT_LE(st.commonestShare, 0.95f) << name;
    if (const char* keep = std::getenv("SC_CLIENT_SHOTS")) {
      std::string err;
      std::filesystem::create_directories(keep);
      EXPECT_TRUE(writePng(std::string(keep) + "/" + name + ".png", img, err)) << err;
    }
  }
};

TEST_F(MenuClickPath, MenuToLevelOnePauseResumeAndBackToTheMenu) {
  ASSERT_TRUE(engine().hasScene("MainMenu"));
  engine().loadSceneNow("MainMenu");
  step(3);
  const std::string menu = "Menu Canvas/";
  ASSERT_TRUE(visible(menu + "Main Menu/Buttons/Play"));
  expectPicture("menu");

  tap(menu + "Main Menu/Buttons/Play");
  ASSERT_TRUE(visible(menu + "Level Selection/Card/Levels/Level 1"));
  EXPECT_FALSE(visible(menu + "Main Menu/Buttons/Play"));
  expectPicture("levels");

  // The settings and back again: every control of the way is where the layout says.
  tap(menu + "Level Selection/Card/Back");
  tap(menu + "Main Menu/Buttons/Settings");
  ASSERT_TRUE(visible(menu + "Settings/Card/Close"));
  expectPicture("settings");
  tap(menu + "Settings/Card/Quality/Fast");
  EXPECT_EQ(rt->prefs().getString("Quality"), "Fast");
  tap(menu + "Settings/Card/Close");
  closeAdvert();
  tap(menu + "Main Menu/Buttons/Play");

  tap(menu + "Level Selection/Card/Levels/Level 1");
  EXPECT_EQ(rt->prefs().getInt("Level"), 1);
  ASSERT_TRUE(visible(menu + "Loading/Bar/Fill"));
  step(15);  // before the loading screen's advert covers it
  expectPicture("loading");
  const float fill = engine().scene().find(menu + "Loading/Bar/Fill")->getComponent<Image>()->fillAmount();
  EXPECT_GT(fill, 0.05f);
  EXPECT_LT(fill, 0.9f);

  if (!engine().hasScene("City_Scene")) GTEST_SKIP() << "no gameplay scene file yet";
  // The loading screen's advert stands everything still, the bar too, until it is closed.
  ASSERT_TRUE(stepUntil([&] { return house->interstitialOpen(); }, 5)) << "no advert on the way";
  const float held = engine().scene().find(menu + "Loading/Bar/Fill")->getComponent<Image>()->fillAmount();
  step(60);
  EXPECT_EQ(engine().scene().find(menu + "Loading/Bar/Fill")->getComponent<Image>()->fillAmount(), held);
  closeAdvert();
  ASSERT_TRUE(stepUntil([&] { return sceneName() == "City_Scene"; }, 5)) << "the loading bar never loaded the city";
  step(5);
  const std::string hud = "HUD/Drive/";
  ASSERT_TRUE(visible(hud + "Pause"));
  expectPicture("level");

  tap(hud + "Pause");
  EXPECT_EQ(engine().time().timeScale(), 0.0f);
  closeAdvert();
  ASSERT_TRUE(visible(hud + "PausePanel/Resume"));
  tap(hud + "PausePanel/Resume");
  EXPECT_EQ(engine().time().timeScale(), 1.0f);
  EXPECT_FALSE(visible(hud + "PausePanel"));

  tap(hud + "Pause");
  closeAdvert();
  tap(hud + "PausePanel/MainMenu");
  ASSERT_TRUE(stepUntil([&] { return sceneName() == "MainMenu"; }, 1));
  step(2);
  EXPECT_TRUE(visible(menu + "Main Menu/Buttons/Play"));
  EXPECT_FALSE(visible(menu + "Level Selection"));
  EXPECT_EQ(engine().time().timeScale(), 1.0f);
}

}  // namespace
}  // namespace sc::client
