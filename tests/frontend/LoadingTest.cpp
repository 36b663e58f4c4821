// The loading screen: a bar on time alone, its label, one advert and one load per run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/Loadiing.h"
#include "gameplay/GameRegistry.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using AdKind = RecordingAdverts::Call::Kind;

// What the screen showed at the end of each frame, before a requested load replaced the scene.
struct Shown {
  float fill;
  std::string label;
  std::string pending;
};
// Shared by the whole file because Watch has no link back to the fixture. SetUp empties it, and a
// test that opens the screen more than once and reads it by index must clear it itself.
std::vector<Shown> gShown;

// Sits on the loading panel and records in lateUpdate, after the bar has moved for that frame: the
// first entry already holds 0.1, not the starting 0. The scene is still the old one then, so the
// final frame can be recorded along with the name of the scene it asked for.
class Watch : public Behaviour {
  SC_BEHAVIOUR(Watch)
 public:
  static void describe(Describe<Watch>&) {}
  Ref<Image> bar;
  Ref<Text> label;
  void lateUpdate() override { gShown.push_back({bar->fillAmount(), label->text, engine().pendingScene()}); }
};

struct Loading : ::testing::Test {
  test::Harness h;
  float speed = 1;
  float startFill = 0;
  bool authoredFlags = false;

  void SetUp() override {
    // The advert counter is static and outlives the harness. Without this reset, the placement a
    // test expects (1 for the first advert) would depend on which tests ran before it.
    resetFrontendStatics();
    gShown.clear();
    h.engine.registerScene("City_Scene", [](Scene& s) { s.createObject("City"); });
  }
  void TearDown() override { resetFrontendStatics(); }
  // Uses speed, startFill and authoredFlags as they stand when the scene is built, so set them
  // before calling. It may be called again in the same test: the scene is replaced, while recorded
  // adverts and gShown carry over.
  void open() {
    h.load("MainMenu", [this](Scene& s) {
      auto& panel = s.createObject("Loading");
      auto& bar = s.createObject("Bar", &panel.transform());
      bar.addComponent<Image>().setFillAmount(startFill);
      auto& label = s.createObject("Label", &panel.transform());
      label.addComponent<Text>();
      auto& l = panel.addComponent<Loadiing>();
      l.loading = Ref<Image>(bar.getComponent<Image>());
      l.loadTxt = Ref<Text>(label.getComponent<Text>());
      l.speed = speed;
      l.once = l.loadOnce = authoredFlags;
      auto& w = panel.addComponent<Watch>();
      w.bar = l.loading;
      w.label = l.loadTxt;
    });
  }
  bool inCity() { return h.engine.scene().name() == "City_Scene"; }
  // Dereferences what find returns without a check, so fill() and label() are for use while the
  // loading scene is up. Once the city has replaced it, the path leads nowhere.
  float fill() { return h.engine.scene().find("Loading/Bar")->getComponent<Image>()->fillAmount(); }
  std::string label() { return h.engine.scene().find("Loading/Label")->getComponent<Text>()->text; }
  std::vector<AdKind> kinds() {
    std::vector<AdKind> out;
    for (auto& c : h.adverts.calls) out.push_back(c.kind);
    return out;
  }
};

TEST_F(Loading, BarClosesItsGapAndCrossesEachMomentOnce) {
  open();
  // After n frames the fill is 1 - 0.9^n: 0.1, then 0.1 + 0.1 x 0.9 = 0.19. It passes 0.55 on
  // frame 8 (0.5695) and 0.9 on frame 22 (about 0.9015), so 60 frames leave ample room.
  h.frames(60, 0.1f);  // speed 1 at 0.1 s: a tenth of the gap per frame
  ASSERT_TRUE(inCity());
  ASSERT_GE(gShown.size(), 3u);
  EXPECT_FLOAT_EQ(gShown[0].fill, 0.1f);
  EXPECT_EQ(gShown[0].label, "10%");
  EXPECT_FLOAT_EQ(gShown[1].fill, 0.19f);
  EXPECT_EQ(gShown[1].label, "19%");
  // The load was asked for on the first frame past 0.9, and that frame was the screen's last.
  EXPECT_GT(gShown.back().fill, 0.9f);
  // The frame before the last was still at or under 0.9 and had asked for nothing, which pins the
  // request to the crossing itself and not to some later frame.
  EXPECT_LE(gShown[gShown.size() - 2].fill, 0.9f);
  EXPECT_EQ(gShown.back().pending, "City_Scene");
  EXPECT_EQ(gShown[gShown.size() - 2].pending, "");
  EXPECT_EQ(kinds(), (std::vector<AdKind>{AdKind::ShowBanner, AdKind::Interstitial, AdKind::HideBanner}));
  EXPECT_EQ(h.adverts.banners(), std::vector<int>{2});
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{1});
  EXPECT_EQ(h.adverts.calls[0].bannerId, h.adverts.calls[2].bannerId);  // its own banner
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Loading, AdvertOnTheFirstFramePastHalfway) {
  open();
  std::size_t advertFrame = 0;
  for (int i = 0; i < 60 && !inCity(); ++i) {
    h.frames(1, 0.1f);
    // With one frame per step, the size of gShown is the one-based number of the frame just run.
    // The zero test keeps the first sighting, so gShown[advertFrame - 1] is the advert's own frame
    // and [advertFrame - 2] the one before, hence the minimum of 2 asserted below.
    if (advertFrame == 0 && !h.adverts.interstitials().empty()) advertFrame = gShown.size();
  }
  ASSERT_GE(advertFrame, 2u);
  EXPECT_GT(gShown[advertFrame - 1].fill, 0.55f);
  EXPECT_LE(gShown[advertFrame - 2].fill, 0.55f);
  EXPECT_EQ(h.adverts.interstitials().size(), 1u);
}

TEST_F(Loading, ThresholdsAreStrict) {
  struct Case {
    float fill;
    bool advert, load;
  };
  // nextafter gives the very next float above the threshold, so a comparison that accepted
  // equality, or a threshold off by one step, would fail one of the four cases.
  const Case cases[] = {{0.55f, false, false},
                        {std::nextafter(0.55f, 1.0f), true, false},
                        {0.9f, true, false},
                        {std::nextafter(0.9f, 1.0f), true, true}};
  // Speed 0 keeps the bar exactly where it was authored, so each case tests one fill value and not
  // whatever an animated bar happens to reach.
  speed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    startFill = c.fill;
    // The recorder belongs to the harness, not to the scene, so adverts of the previous case would
    // otherwise be counted again.
    h.adverts.calls.clear();
    gShown.clear();
    open();
    h.frames(3);
    // Exact comparison on purpose: EXPECT_FLOAT_EQ tolerates a few float steps and could not tell
    // 0.55f from its neighbour.
    EXPECT_EQ(gShown.at(0).fill, c.fill);
    EXPECT_EQ(h.adverts.interstitials().size(), c.advert ? 1u : 0u);
    EXPECT_EQ(inCity(), c.load);
    EXPECT_EQ(h.adverts.count(AdKind::HideBanner), c.load ? 1 : 0);
  }
}

TEST_F(Loading, FullInOneFrameLoadsBeforeTheAdvert) {
  speed = 20;
  open();
  // A step of 2 times the gap would carry the bar to 2; the fill must stop at 1 and the label at
  // 100%.
  h.frames(1, 0.1f);  // speed x delta = 2
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].fill, 1.0f);
  EXPECT_EQ(gShown[0].label, "100%");
  EXPECT_TRUE(inCity());
  // When both moments fall in one frame the load is handled first, so the banner goes before the
  // interstitial, the reverse of the slow run above. The advert is still shown although the scene
  // change has already been requested.
  EXPECT_EQ(kinds(), (std::vector<AdKind>{AdKind::ShowBanner, AdKind::HideBanner, AdKind::Interstitial}));
}

TEST_F(Loading, StandsStillWithoutSpeedOrTime) {
  startFill = 0.3f;
  speed = 0;
  open();
  h.frames(30);
  EXPECT_EQ(fill(), 0.3f);
  EXPECT_EQ(label(), "30%");
  speed = 5;
  open();
  h.engine.time().setTimeScale(0);
  h.frames(30);
  EXPECT_EQ(fill(), 0.3f);
  // The recorder was not cleared between the two halves, so this covers the run without speed as
  // well as the one without time.
  EXPECT_TRUE(h.adverts.interstitials().empty());
  EXPECT_EQ(h.adverts.count(AdKind::HideBanner), 0);
  EXPECT_FALSE(inCity());
  h.engine.time().setTimeScale(1);
  // At speed 5 the gap of 0.7 falls below 0.1 after roughly 0.4 s, so two seconds are plenty once
  // time runs again.
  h.seconds(2);
  EXPECT_TRUE(inCity());
}

TEST_F(Loading, AuthoredFlagsAreClearedAtStart) {
  authoredFlags = true;
  startFill = 0.95f;  // above both moments: load, then advert, in the first frame
  speed = 0;
  open();
  h.frames(1);
  EXPECT_TRUE(inCity());
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{1});
}

// Ties go both ways: 1.5 rises to 2 while 2.5 falls to 2, so adding a half and truncating would
// fail here. Values off the tie round to the nearest, and NaN reads as 0%.
TEST(LoadingLabel, HalvesGoToTheEvenNeighbour) {
  struct Case {
    float fill;
    const char* text;
  };
  // fill x 100 in single precision gives 12.5, 1.5, 2.5, 13.5, 99.5, 12.6 and 0.
  const Case cases[] = {{0.125f, "12%"},  {0.015f, "2%"},  {0.025f, "2%"}, {0.135f, "14%"},
                        {0.995f, "100%"}, {0.126f, "13%"}, {0.0f, "0%"},   {1.0f, "100%"},
                        {0.574f, "57%"},  {0.0049f, "0%"}, {0.005f, "0%"}, {0.0051f, "1%"}};
  for (const Case& c : cases) EXPECT_EQ(Loadiing::percentLabel(c.fill), c.text) << c.fill;
  EXPECT_EQ(Loadiing::percentLabel(std::nanf("")), "0%");
}

TEST_F(Loading, EveryThirdAdvertOfTheRunGoesToPlacementFive) {
  speed = 100;
  std::vector<int> placements;
  // An ASSERT in here leaves only the lambda, not the test. A run that fails adds no placement,
  // and the comparison of the whole list then fails too.
  auto run = [&] {
    h.adverts.calls.clear();
    open();
    h.frames(1);
    ASSERT_TRUE(inCity());
    placements.push_back(h.adverts.interstitials().at(0));
  };
  for (int i = 0; i < 6; ++i) run();
  EXPECT_EQ(placements, (std::vector<int>{1, 1, 5, 1, 1, 5}));
  // The counter keeps counting past each third advert instead of starting over: the 3rd and the
  // 6th went to placement 5.
  EXPECT_EQ(Loadiing::ad_Loading, 6);
  resetFrontendStatics();  // a new run of the application
  placements.clear();
  for (int i = 0; i < 3; ++i) run();
  EXPECT_EQ(placements, (std::vector<int>{1, 1, 5}));
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// The tip and the picture show the job of the level (or bonus job) on its way; one the lists have
// no entry for keeps what was authored.
TEST(LoadingTip, TipAndPictureFitTheLevelBeingLoaded) {
  struct Case {
    int level, bonus;
    const char* shown;
  };
  // Entries are found at number minus one: level 2 takes tips[1], bonus 2 takes bonusTips[1].
  // Bonus 5 has no entry, yet it does not fall back to level 3's truck, so the authored tip stays.
  // Bonus 9 does not count as a job at all, so level 2 decides and shows the crane.
  for (auto [level, bonus, shown] :
       {Case{2, 0, "crane"}, Case{3, 0, "truck"}, Case{4, 0, "authored"}, Case{0, 0, "authored"}, Case{3, 2, "roller"},
        Case{3, 5, "authored"}, Case{2, 9, "crane"}}) {
    test::Harness h;
    // The sprites carry the same names as the tips, which lets one expected string check both the
    // text and the picture.
    for (const char* n : {"digger", "crane", "truck", "authored", "forklift", "roller"})
      h.engine.assets().add<Sprite>(n);
    Image* picture = nullptr;
    h.engine.registerScene("City_Scene", [](Scene& s) { s.createObject("City"); });
    h.prefs.setInt("Level", level);
    h.prefs.setInt("sc.bonusJob", bonus);
    Text* tip = nullptr;
    h.load("MainMenu", [&](Scene& s) {
      auto& panel = s.createObject("Loading");
      auto& bar = s.createObject("Bar", &panel.transform());
      bar.addComponent<Image>().setFillAmount(0);  // a full bar would load the level in this frame
      tip = &s.createObject("Tip", &panel.transform()).addComponent<Text>();
      tip->text = "authored";
      auto& l = panel.addComponent<Loadiing>();
      l.loading = Ref<Image>(bar.getComponent<Image>());
      l.loadTxt = Ref<Text>(&s.createObject("Label", &panel.transform()).addComponent<Text>());
      l.tipTxt = Ref<Text>(tip);
      l.tips = List<std::string>{"digger", "crane", "truck"};
      l.bonusTips = List<std::string>{"forklift", "roller"};
      picture = &s.createObject("Picture", &panel.transform()).addComponent<Image>();
      picture->sprite = h.engine.assets().get<Sprite>("authored");
      l.picture = Ref<Image>(picture);
      for (const char* n : {"digger", "crane", "truck"}) l.pictures.push_back(h.engine.assets().get<Sprite>(n));
      for (const char* n : {"forklift", "roller"}) l.bonusPictures.push_back(h.engine.assets().get<Sprite>(n));
    });
    h.frames(1);
    EXPECT_EQ(tip->text, shown) << "level " << level << ", bonus " << bonus;
    EXPECT_EQ(picture->sprite->name(), shown) << "level " << level << ", bonus " << bonus;
    EXPECT_EQ(h.errors(), 0);
  }
}

}  // namespace
}  // namespace sc
