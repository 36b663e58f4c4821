// The level list's BONUS page: a bonus job's tile opens once the level before it in the main list
// is done, and the list opens on the page of the job chosen last.
#include <gtest/gtest.h>

#include <string>

#include "frontend/BonusIconController.h"
#include "frontend/LevelPages.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Ui.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

struct BonusList : ::testing::Test {
  test::Harness h;
  LevelPages* pages = nullptr;

  // Six tiles (each with its lock overlay first and its face) on the bonus page, and the levels'
  // page beside it.
  void open() {
    h.load("MainMenu", [this](Scene& s) {
      GameObject& card = s.createObject("Card");
      GameObject& levels = s.createObject("Levels", &card.transform());
      GameObject& bonus = s.createObject("Bonus Jobs", &card.transform());
      for (int n = 1; n <= 6; ++n) {
        GameObject& tile = s.createObject("Bonus " + std::to_string(n), &bonus.transform());
        tile.addComponent<Button>();
        BonusIconController& c = tile.addComponent<BonusIconController>();
        c.bonus = n;
        s.createObject("Lock", &tile.transform());
        c.face = Ref<GameObject>(s.createObject("Face", &tile.transform()));
      }
      pages = &card.addComponent<LevelPages>();
      pages->levels = Ref<GameObject>(levels);
      pages->bonus = Ref<GameObject>(bonus);
    });
    h.frames(1);
  }
  GameObject& tile(int n) { return *h.engine.scene().find("Card/Bonus Jobs/Bonus " + std::to_string(n)); }
  bool usable(int n) { return tile(n).getComponent<Button>()->interactable; }
  bool locked(int n) { return tile(n).transform().child(0).gameObject().activeSelf(); }
  bool faceShown(int n) { return tile(n).transform().child(1).gameObject().activeSelf(); }
  bool page(const char* name) { return h.engine.scene().find(std::string("Card/") + name)->activeSelf(); }
};

TEST_F(BonusList, ATileOpensOnceTheLevelBeforeItIsDone) {
  struct Case {
    int stored;  // "jeepLevelCompleted"; 0: nothing stored
    int open;    // bonus jobs 1..open are open
  };
  for (Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 3}, Case{8, 6}, Case{13, 6}, Case{-4, 0}}) {
    SCOPED_TRACE(c.stored);
    h.prefs.clear();
    if (c.stored) h.prefs.setInt("jeepLevelCompleted", c.stored);
    open();
    pages->ShowBonus();
    h.frames(1);
    for (int n = 1; n <= 6; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(usable(n), n <= c.open);
      EXPECT_EQ(locked(n), n > c.open);
      EXPECT_EQ(faceShown(n), n <= c.open);
    }
    EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted", 0), c.stored);  // nothing of the levels' is written
  }
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(BonusList, TheListOpensOnThePageOfTheJobChosenLast) {
  open();
  EXPECT_TRUE(page("Levels"));
  EXPECT_FALSE(page("Bonus Jobs"));
  pages->ShowBonus();
  EXPECT_TRUE(page("Bonus Jobs"));
  EXPECT_FALSE(page("Levels"));
  for (auto [stored, bonusPage] : {std::pair{2, true}, std::pair{0, false}, std::pair{7, false}}) {
    h.prefs.setInt("sc.bonusJob", stored);
    open();
    EXPECT_EQ(page("Bonus Jobs"), bonusPage) << stored;
    EXPECT_EQ(page("Levels"), !bonusPage) << stored;
  }
  EXPECT_EQ(h.errors(), 0);
}

// A bonus job's best results only rise when two copies of the store are merged, as the levels'
// do; which job is chosen is a setting like any other.
TEST(BonusKeys, BestResultsRiseOnlyAndTheChoiceDoesNot) {
  for (int n : {1, 6}) {
    EXPECT_TRUE(PrefKeys::onlyRises(BonusJobs::starsKey(n))) << n;
    EXPECT_TRUE(PrefKeys::onlyRises(BonusJobs::bestTimeKey(n))) << n;
  }
  EXPECT_FALSE(PrefKeys::onlyRises(PrefKeys::BonusJob));
  EXPECT_NE(BonusJobs::starsKey(1), "sc.stars.1");
}

}  // namespace
}  // namespace sc
