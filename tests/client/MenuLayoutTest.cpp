// The real menu laid out as the window lays it out, at a wide screen, 16:9, 4:3 and a tall phone:
// every panel's widgets inside the window and inside the card they sit on, and no two controls
// one over the other. No window is needed for the layout.
#include <gtest/gtest.h>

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
    const std::vector<std::string> panels = {"Main Menu", "Level Selection", "Settings", "Loading"};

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
