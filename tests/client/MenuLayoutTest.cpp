// The real menu laid out as the window lays it out, at a wide screen, 16:9, 4:3 and a tall phone:
// every panel's widgets inside the window and inside the card they sit on, and no two controls
// one over the other. No window is needed for the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runtime.h"
#include "client/UiLayout.h"
#include "gameplay/GameRegistry.h"
#include "tests/client/Display.h"

namespace sc::client {
namespace {

bool inside(const Rect& r, const Rect& outer) {
  const float e = 0.5f;
  return r.x >= outer.x - e && r.y >= outer.y - e && r.x + r.w <= outer.x + outer.w + e &&
         r.y + r.h <= outer.y + outer.h + e;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string show(const Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
         std::to_string(static_cast<int>(r.w)) + " x " + std::to_string(static_cast<int>(r.h)) + ")";
}

TEST(MenuLayout, EveryPanelFitsWideSquareAndTallWindows) {
  resetGameStatics();
  const std::string data = test::tempDir("menu-layout");
  {
    Runtime rt(Options{}, data, SystemApp::logOnly);
    rt.engine().log().setEcho(false, false);
    rt.registerScenes();
    ASSERT_TRUE(rt.engine().hasScene("MainMenu"));
    rt.engine().loadSceneNow("MainMenu");
    rt.engine().runFrames(1);
    Scene& scene = rt.engine().scene();
    const std::vector<std::string> panels = {"Main Menu", "Level Selection", "Settings", "Keys", "Loading"};

    for (const std::string& panel : panels) {
      for (const std::string& p : panels) scene.find("Menu Canvas/" + p)->setActive(p == panel);
      GameObject& root = *scene.find("Menu Canvas/" + panel);
      for (Vec2 size : {Vec2{2400, 1080}, Vec2{1280, 720}, Vec2{1024, 768}, Vec2{720, 1280}}) {
        SCOPED_TRACE(panel + " at " + std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        UiLayout l;
        l.build(scene, size.x, size.y);
        const Rect window{0, 0, size.x, size.y};
        std::vector<const UiNode*> controls;
        for (const UiNode& n : l.nodes()) {
          if (!n.widget || n.parent < 0) continue;
          bool under = false;
          for (Transform* t = &n.object->transform(); t && !under; t = t->parent()) under = &t->gameObject() == &root;
          if (!under) continue;
          EXPECT_TRUE(inside(n.rect, window)) << n.object->path() << " at " << show(n.rect);
          // Whatever sits on a card stays on it (a badge may stand over a button's corner).
          for (int p = n.parent; p >= 0; p = l.nodes()[static_cast<std::size_t>(p)].parent) {
            const UiNode& up = l.nodes()[static_cast<std::size_t>(p)];
            if (up.object->name() == "Card") {
              EXPECT_TRUE(inside(n.rect, up.rect)) << n.object->path() << " leaves its card: " << show(n.rect);
              break;
            }
          }
          for (Widget* w : UiLayout::widgetsOf(*n.object))
            if (dynamic_cast<Button*>(w) || dynamic_cast<Toggle*>(w) || dynamic_cast<Slider*>(w)) {
              controls.push_back(&n);
              break;
            }
        }
        EXPECT_GE(controls.size(), panel == "Loading" ? 0u : 3u);
        // A control stacked on its own button (a locked level's lock, which takes its taps) may
        // cover it; no two others meet.
        auto within = [&](const UiNode* a, const UiNode* b) {
          for (int p = a->parent; p >= 0; p = l.nodes()[static_cast<std::size_t>(p)].parent)
            if (&l.nodes()[static_cast<std::size_t>(p)] == b) return true;
          return false;
        };
        for (std::size_t i = 0; i < controls.size(); ++i)
          for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (!within(controls[i], controls[j]) && !within(controls[j], controls[i])) {
              EXPECT_FALSE(overlap(controls[i]->rect, controls[j]->rect))
                  << controls[i]->object->path() << " " << show(controls[i]->rect) << " and "
                  << controls[j]->object->path() << " " << show(controls[j]->rect);
            }
      }
    }
  }
  resetGameStatics();
}

}  // namespace
}  // namespace sc::client

namespace sc::client {
namespace {

// Everything a thumb works (close buttons too) is at least 48 pixels high and wide on a small
// phone (844 x 390; 48 CSS pixels in its browser), and no text is smaller than 12 pixels there:
// every menu panel, both HUDs with their panels, the pad, and the controls a level adds.
TEST(PhoneSizes, ControlsAThumbHighAndTextReadableOnASmallPhone) {
  resetGameStatics();
  const std::string data = test::tempDir("phone-sizes");
  Runtime rt(Options{}, data, SystemApp::logOnly);
  rt.engine().log().setEcho(false, false);
  rt.registerScenes();
  auto check = [&](const std::string& what) {
    SCOPED_TRACE(what);
    UiLayout l;
    l.build(rt.engine().scene(), 844, 390);
    for (const UiNode& n : l.nodes()) {
      if (!n.widget || n.parent < 0) continue;
      for (Widget* w : UiLayout::widgetsOf(*n.object)) {
        if (UiLayout::isControl(*w)) {
          EXPECT_GE(std::min(n.rect.w, n.rect.h), 47.95f) << n.object->path() << " " << show(n.rect);
        }
        if (auto* t = dynamic_cast<Text*>(w); t && !t->text.empty()) {
          EXPECT_GE(t->fontSize * n.scale, 11.95f) << n.object->path() << " '" << t->text << "'";
        }
      }
    }
  };
  rt.engine().loadSceneNow("MainMenu");
  rt.engine().runFrames(1);
  for (const char* panel : {"Main Menu", "Level Selection", "Settings", "Keys", "Loading"}) {
    Scene& s = rt.engine().scene();
    for (const char* p : {"Main Menu", "Level Selection", "Settings", "Keys", "Loading"})
      s.find(std::string("Menu Canvas/") + p)->setActive(std::string(p) == panel);
    check(panel);
  }
  for (int level : {1, 5}) {
    rt.prefs().setInt("Level", level);
    rt.engine().loadSceneNow("City_Scene");
    rt.engine().runFrames(1);
    Scene& s = rt.engine().scene();
    // Every part at once: what shows together is checked elsewhere, here only the sizes.
    for (const char* p :
         {"HUD/Drive", "HUD/Operator", "HUD/Pad", "HUD/Operator/Excavator", "HUD/Drive/Fuel", "HUD/Drive/LevelComplete",
          "HUD/Drive/GameOver", "HUD/Drive/PausePanel", "HUD/Drive/Readout/Goal Distance"})
      s.find(p)->setActive(true);
    if (level == 5) s.find("Levels/Level 5/Job")->setActive(true);
    check("level " + std::to_string(level));
  }
  resetGameStatics();
}

}  // namespace
}  // namespace sc::client
