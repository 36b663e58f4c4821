// The widget tree as the window lays it out and hit-tests it, and the house adverts' taps. No
// window needed.
#include <gtest/gtest.h>

#include "client/DemoScene.h"
#include "client/HouseAdverts.h"
#include "client/UiLayout.h"
#include "tests/client/WidgetRig.h"
#include "tests/support/Harness.h"
#include "vehicle/DriveControls.h"

namespace sc::client {
namespace {

using rig::add;
using rig::box;

bool overlap(const Rect& a, const Rect& b) {
  const float e = 0.5f;  // touching edges are fine
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

// The demo HUD at a wide screen, a 4:3 tablet, a tall phone held upright and a long phone on its
// side: every widget inside the window, and no two siblings on top of each other.
TEST(UiLayout, TheDemoHudFitsEveryScreenShape) {
  test::Harness h;
  h.load("Demo", [](Scene& s) { buildDemoScene(s, {4, true}); });
  const struct {
    float w, h;
  } sizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {540, 960}, {720, 1280}, {2340, 1080}, {800, 480}};
  for (auto sz : sizes) {
    SCOPED_TRACE(std::to_string(static_cast<int>(sz.w)) + "x" + std::to_string(static_cast<int>(sz.h)));
    UiLayout l;
    l.build(h.engine.scene(), sz.w, sz.h);
    ASSERT_GT(l.nodes().size(), 30u);
    const auto& n = l.nodes();
    for (std::size_t i = 0; i < n.size(); ++i) {
      if (!n[i].widget) continue;
      const Rect& r = n[i].rect;
      EXPECT_GE(r.x, -0.5f) << n[i].object->path();
      EXPECT_GE(r.y, -0.5f) << n[i].object->path();
      EXPECT_LE(r.x + r.w, sz.w + 0.5f) << n[i].object->path();
      EXPECT_LE(r.y + r.h, sz.h + 0.5f) << n[i].object->path();
      EXPECT_GT(r.w, 4.0f) << n[i].object->path();
      for (std::size_t j = i + 1; j < n.size(); ++j)
        if (n[j].parent == n[i].parent && n[j].widget && n[i].parent >= 0) {
          EXPECT_FALSE(overlap(r, n[j].rect)) << n[i].object->path() << " and " << n[j].object->path();
        }
    }
  }
}

class Tree : public ::testing::Test {
 protected:
  test::Harness h;
  Scene* s = nullptr;
  void SetUp() override {
    s = &h.load("UI", [](Scene&) {});
  }
  UiLayout layout(float w = 1280, float hgt = 720) {
    UiLayout l;
    l.build(*s, w, hgt);
    return l;
  }
};

TEST_F(Tree, ATapGoesToTheTopmostControlAndTextOnAButtonPassesItOn) {
  GameObject& c = s->createObject("HUD");
  c.addComponent<Canvas>();
  auto& under = add<Button>(*s, "Under", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {200, 200}));
  auto& over = add<Button>(*s, "Over", &c.transform(), box({0.5f, 0.5f}, {50, 0}, {200, 200}));
  add<Text>(*s, "Label", &over.transform(), box({0.5f, 0.5f}, {0, 0}, {100, 40}));
  UiLayout l = layout();
  EXPECT_EQ(l.controlAt({590, 360}), &over);   // both cover it; the later sibling is on top
  EXPECT_EQ(l.controlAt({690, 360}), &over);   // on the label: the button under it takes it
  EXPECT_EQ(l.controlAt({545, 360}), &under);  // only the first one is there
  EXPECT_EQ(l.controlAt({10, 10}), nullptr);   // the canvas itself takes nothing

  // A panel image over the buttons swallows the tap; a disabled one or a non-target does not.
  auto& panel = add<Image>(*s, "Panel", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {600, 400}));
  EXPECT_EQ(layout().controlAt({690, 360}), nullptr);
  panel.raycastTarget = false;
  EXPECT_EQ(layout().controlAt({690, 360}), &over);
  panel.raycastTarget = true;
  panel.setEnabled(false);
  EXPECT_EQ(layout().controlAt({690, 360}), &over);
  // Hidden and non-interactable controls are not there for taps.
  over.gameObject().setActive(false);
  EXPECT_EQ(layout().controlAt({690, 360}), &under);
  under.interactable = false;
  EXPECT_EQ(layout().controlAt({545, 360}), nullptr);
}

TEST_F(Tree, CanvasesStackBySortOrderAndDriveWidgetsAreControls) {
  GameObject& top = s->createObject("Top");
  top.addComponent<Canvas>().sortOrder = 5;
  GameObject& low = s->createObject("Low");
  low.addComponent<Canvas>().sortOrder = -1;
  auto& a = add<DriveButton>(*s, "Gas", &top.transform(), box({0.5f, 0.5f}, {0, 0}, {100, 100}));
  add<PadButton>(*s, "Pad", &low.transform(), box({0.5f, 0.5f}, {0, 0}, {100, 100}));
  auto& wheel = add<SteeringWheel>(*s, "Wheel", &low.transform(), box({0, 0}, {100, 100}, {150, 150}));
  UiLayout l = layout();
  EXPECT_EQ(l.controlAt({640, 360}), &a);
  EXPECT_EQ(l.controlAt({100, 620}), &wheel);
  EXPECT_LT(l.find(low), l.find(top));  // drawn first, under
}

TEST_F(Tree, AnchorsScaleWithTheCanvas) {
  GameObject& c = s->createObject("HUD");
  c.addComponent<Canvas>().referenceSize = {1280, 720};
  RectLayout corner;
  corner.anchorMin = corner.anchorMax = {1, 1};
  corner.pivot = {1, 1};
  corner.position = {-10, -10};
  corner.size = {100, 50};
  auto& b = add<Button>(*s, "Corner", &c.transform(), corner);
  UiLayout l = layout(640, 360);  // half the reference size: everything halves
  const Rect& r = l.nodes()[static_cast<std::size_t>(l.find(b.gameObject()))].rect;
  EXPECT_FLOAT_EQ(r.x, 640 - 5 - 50);
  EXPECT_FLOAT_EQ(r.y, 5);
  EXPECT_FLOAT_EQ(r.w, 50);
  EXPECT_FLOAT_EQ(r.h, 25);
}

TEST(HouseAdverts, BannersFollowTheirHandlesAndTheCardTakesTapsUntilClosed) {
  HouseAdverts ads;
  BannerView a, b;
  ads.showBanner(2, a);
  ads.showBanner(3, b);
  ads.showBanner(4, a);  // the same handle moves its strip
  ASSERT_EQ(ads.banners().size(), 2u);
  EXPECT_EQ(ads.banners().at(a.id()), 4);
  ads.hideBanner(a);
  EXPECT_EQ(ads.banners().size(), 1u);
  ads.hideBanner(a);                           // hiding twice is harmless
  EXPECT_FALSE(ads.tap({10, 10}, 1280, 720));  // nothing modal up: taps go to the game

  ads.showInterstitial(5);
  EXPECT_TRUE(ads.interstitialOpen());
  EXPECT_TRUE(ads.tap({5, 5}, 1280, 720));  // outside the card: swallowed, still open
  EXPECT_TRUE(ads.interstitialOpen());
  Rect x = HouseAdverts::closeRect(1280, 720);
  Rect card = HouseAdverts::cardRect(1280, 720);
  EXPECT_GE(x.x, card.x);
  EXPECT_LE(x.x + x.w, card.x + card.w);
  EXPECT_TRUE(ads.tap({x.x + x.w / 2, x.y + x.h / 2}, 1280, 720));
  EXPECT_FALSE(ads.interstitialOpen());
  for (int p = 0; p < 6; ++p) {
    Rect r = HouseAdverts::bannerRect(p, 540, 960);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, 540.5f);
  }
}

// A close button is 48 points (CSS pixels in a browser) or more on any screen and at any pixel
// density the drawing buffer has, and a tap on it closes the card.
TEST(HouseAdverts, TheCloseButtonIsAThumbWideAtAnyPixelDensity) {
  for (Vec2 points : {Vec2(844, 390), Vec2(1170, 540), Vec2(1280, 720), Vec2(390, 844)})
    for (float density : {1.0f, 1.517f, 2.0f, 3.0f}) {
      const float w = points.x * density, h = points.y * density;
      HouseAdverts ads;
      ads.pixelsPerPoint = density;
      const Rect x = ads.closeRectHere(w, h), card = HouseAdverts::cardRect(w, h);
      EXPECT_GE(x.w / density, 48 - 1e-3f) << points.x << "x" << points.y << " at " << density;
      EXPECT_GE(x.h / density, 48 - 1e-3f) << points.x << "x" << points.y << " at " << density;
      EXPECT_TRUE(x.x >= card.x && x.y >= card.y && x.x + x.w <= card.x + card.w && x.y + x.h <= card.y + card.h);
      ads.showInterstitial(1);
      ads.tap({x.x + x.w - 2, x.y + x.h - 2}, w, h);  // the button's far corner
      EXPECT_FALSE(ads.interstitialOpen());
    }
}

}  // namespace
}  // namespace sc::client
