// The level selection's feedback and the settings kept in the preferences: a tap on a locked
// level shakes it, says which level opens it and hides the notice again; a completed level shows its stars.
#include <gtest/gtest.h>

#include "frontend/LevelStars.h"
#include "frontend/LockedLevelTap.h"
#include "frontend/PrefSlider.h"
#include "frontend/PrefToggle.h"
#include "gameplay/ResultCard.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

TEST(LockedLevel, ATapShakesTheButtonSaysWhichLevelOpensItAndTheNoticeGoes) {
  test::Harness h;
  LockedLevelTap* tap = nullptr;
  Image* face = nullptr;
  Text* notice = nullptr;
  h.load("MainMenu", [&](Scene& s) {
    GameObject& button = s.createObject("Level 4");
    face = &button.addComponent<Image>();
    // The image to shake is on the parent button, while the tap component sits on the lock beneath
    // it. A position away from the origin shows that the shake ends where it began and not at
    // zero.
    face->rect.position = {100, 50};
    button.addComponent<Button>().interactable = false;
    GameObject& lock = s.createObject("Lock", &button.transform());
    tap = &lock.addComponent<LockedLevelTap>();
    tap->level = 4;
    GameObject& n = s.createObject("Notice");
    notice = &n.addComponent<Text>();
    // Starts hidden, so finding it active later proves that the tap brought it up.
    n.setActive(false);
    tap->notice = Ref<Text>(notice);
  });
  h.frames(1);
  tap->Tapped();
  // Long enough for the shake to have moved the button, short enough that it is still going on; a
  // second later it must be over.
  h.frames(5);
  EXPECT_TRUE(notice->gameObject().activeSelf());
  EXPECT_EQ(notice->text, "Finish level 3 first");
  EXPECT_TRUE(tap->shaking());
  EXPECT_NE(face->rect.position.x, 100);
  h.seconds(1);
  EXPECT_FALSE(tap->shaking());
  EXPECT_FLOAT_EQ(face->rect.position.x, 100);  // back where it was
  EXPECT_FLOAT_EQ(face->rect.position.y, 50);
  // The checks come 2 s and 3 s after the third tap, which are 4 s and 5 s after the second. If a
  // tap did not restart the time, the notice would already be gone at the first check.
  tap->Tapped();  // a second tap keeps the notice up for its whole time again
  h.seconds(2);
  tap->Tapped();
  h.seconds(2);
  EXPECT_TRUE(notice->gameObject().activeSelf());
  h.seconds(1);
  EXPECT_FALSE(notice->gameObject().activeSelf());
  EXPECT_EQ(h.errors(), 0);
}

TEST(LockedLevel, ALockedBonusTileNamesTheLevelThatOpensIt) {
  test::Harness h;
  LockedLevelTap* tap = nullptr;
  Text* notice = nullptr;
  h.load("MainMenu", [&](Scene& s) {
    GameObject& tile = s.createObject("Bonus 3");
    tap = &s.createObject("Lock", &tile.transform()).addComponent<LockedLevelTap>();
    // Bonus 3 names level 4: a bonus job opens one level later than its own number. The level
    // field is left alone here, since the bonus number decides.
    tap->bonus = 3;
    notice = &s.createObject("Notice").addComponent<Text>();
    tap->notice = Ref<Text>(notice);
  });
  h.frames(1);
  // The text is checked without running another frame, so Tapped itself has to write it.
  tap->Tapped();
  EXPECT_EQ(notice->text, "Finish level 4 to open it");
}

TEST(LevelStars, ShowsTheStarsKeptForItsLevelAndNoneWhileItIsLocked) {
  struct Case {
    int kept, open, shown;
    bool row;
  };
  // The level is 5, so a stored progress of 5 opens it and 4 does not. Nothing kept on an open
  // level leaves the row up with no stars lit, and a kept 9 lights the three stars there are. The
  // last case has no progress stored at all.
  for (auto [kept, open, shown, row] : {Case{0, 5, 0, true}, Case{2, 5, 2, true}, Case{3, 9, 3, true},
                                        Case{9, 5, 3, true}, Case{0, 4, 0, false}, Case{0, 0, 0, false}}) {
    test::Harness h;
    // Zero stands for a key that is not written, so these cases test an empty store and not a
    // stored 0.
    if (kept) h.prefs.setInt(ResultCard::starsKey(5), kept);
    if (open) h.prefs.setInt("jeepLevelCompleted", open);
    h.prefs.setInt(ResultCard::starsKey(6), 3);  // another level's stars are not these
    h.prefs.setInt("sc.bonusStars.5", 1);        // nor are bonus job 5's
    LevelStars* ls = nullptr;
    h.load("MainMenu", [&](Scene& s) {
      // Inside this lambda the name row is the scene object; in the check after the frame it is
      // the case's expected flag again.
      GameObject& row = s.createObject("Stars");
      ls = &row.addComponent<LevelStars>();
      ls->level = 5;
      for (int k = 0; k < 3; ++k) {
        GameObject& star = s.createObject("Star", &row.transform());
        // Stars start off here, so the component has to turn the earned ones on. The bonus test
        // below leaves them on, so there it has to turn the surplus off.
        star.setActive(false);
        ls->stars.push_back(Ref<GameObject>(&star));
      }
    });
    h.frames(1);
    int on = 0;
    // activeSelf is the star's own flag and does not depend on the row, so a locked level must
    // leave its stars unlit as well as hide the row.
    for (auto& s : ls->stars) on += s->activeSelf();
    EXPECT_EQ(on, shown) << "kept " << kept;
    EXPECT_EQ(ls->gameObject().activeSelf(), row) << "open " << open;
  }
}

TEST(LevelStars, ABonusTileShowsItsJobsStarsNotTheLevels) {
  test::Harness h;
  h.prefs.setInt("jeepLevelCompleted", 4);  // level 3 done: bonus 2 is open
  h.prefs.setInt("sc.bonusStars.2", 2);
  h.prefs.setInt(ResultCard::starsKey(2), 3);
  LevelStars* ls = nullptr;
  h.load("MainMenu", [&](Scene& s) {
    GameObject& row = s.createObject("Stars");
    ls = &row.addComponent<LevelStars>();
    // Both numbers are 2 on purpose: level 2 has three stars stored and bonus job 2 only two, so a
    // third star lit would mean the level's key was read.
    ls->level = 2;
    ls->bonus = 2;
    for (int k = 0; k < 3; ++k) ls->stars.push_back(Ref<GameObject>(&s.createObject("Star", &row.transform())));
  });
  h.frames(1);
  EXPECT_TRUE(ls->stars[1]->activeSelf());
  EXPECT_FALSE(ls->stars[2]->activeSelf());
  // While the job is locked its row goes, as a locked level's does.
  h.prefs.setInt("jeepLevelCompleted", 3);
  h.load("MainMenu", [&](Scene& s) {
    ls = &s.createObject("Stars").addComponent<LevelStars>();
    // No stars are wired this time, so hiding the row must also work with an empty list.
    ls->bonus = 2;
  });
  h.frames(1);
  EXPECT_FALSE(ls->gameObject().activeSelf());
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

TEST(PrefSlider, ShowsTheStoredValueAndStoresWhatThePlayerSets) {
  test::Harness h;
  h.prefs.setFloat("sc.effectsVolume", 0.3f);
  Slider* kept = nullptr;
  Slider* fresh = nullptr;
  h.load("MainMenu", [&](Scene& s) {
    // Gives each slider its own default, so the two checks tell a stored value (0.3, not the
    // default 1) from a missing one (0.75). The returned pointer belongs to the scene and holds
    // until the next load.
    auto make = [&](const char* key, float def) {
      GameObject& o = s.createObject(key);
      Slider& sl = o.addComponent<Slider>();
      auto& p = o.addComponent<PrefSlider>();
      p.key = key;
      p.defaultValue = def;
      return &sl;
    };
    kept = make("sc.effectsVolume", 1);
    fresh = make("sc.other", 0.75f);
  });
  h.frames(1);
  EXPECT_FLOAT_EQ(kept->value(), 0.3f);
  EXPECT_FLOAT_EQ(fresh->value(), 0.75f);
  EXPECT_FALSE(h.prefs.hasKey("sc.other"));  // showing a default stores nothing
  kept->setValue(0.8f, true);
  // The frame lets the component pick up the change before the store is read.
  h.frames(1);
  EXPECT_FLOAT_EQ(h.prefs.getFloat("sc.effectsVolume", 0), 0.8f);
}

TEST(PrefToggle, ShowsTheStoredChoiceAndStoresATap) {
  test::Harness h;
  h.prefs.setInt("sc.ghost", 0);
  Toggle* kept = nullptr;
  Toggle* fresh = nullptr;
  h.load("MainMenu", [&](Scene& s) {
    auto make = [&](const char* key) {
      GameObject& o = s.createObject(key);
      Toggle& t = o.addComponent<Toggle>();
      o.addComponent<PrefToggle>().key = key;
      return &t;
    };
    kept = make("sc.ghost");
    fresh = make("sc.other");
  });
  h.frames(1);
  EXPECT_FALSE(kept->isOn());
  EXPECT_TRUE(fresh->isOn());                // on by default
  EXPECT_FALSE(h.prefs.hasKey("sc.other"));  // showing a default stores nothing
  kept->tap();
  fresh->tap();
  h.frames(1);
  // The fallback of -1 separates a missing key from a stored 0, which matters for the second
  // toggle: it went from on by default to off, and that off must really be written.
  EXPECT_EQ(h.prefs.getInt("sc.ghost", -1), 1);
  EXPECT_EQ(h.prefs.getInt("sc.other", -1), 0);
}

}  // namespace
}  // namespace sc
