// The level selection's feedback: a tap on a locked level shakes its button, says which level
// opens it and hides the notice again; a completed level shows the stars it was won with.
#include <gtest/gtest.h>

#include "frontend/LevelStars.h"
#include "frontend/LockedLevelTap.h"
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
    face->rect.position = {100, 50};
    button.addComponent<Button>().interactable = false;
    GameObject& lock = s.createObject("Lock", &button.transform());
    tap = &lock.addComponent<LockedLevelTap>();
    tap->level = 4;
    GameObject& n = s.createObject("Notice");
    notice = &n.addComponent<Text>();
    n.setActive(false);
    tap->notice = Ref<Text>(notice);
  });
  h.frames(1);
  tap->Tapped();
  h.frames(5);
  EXPECT_TRUE(notice->gameObject().activeSelf());
  EXPECT_EQ(notice->text, "Finish level 3 first");
  EXPECT_TRUE(tap->shaking());
  EXPECT_NE(face->rect.position.x, 100);
  h.seconds(1);
  EXPECT_FALSE(tap->shaking());
  EXPECT_FLOAT_EQ(face->rect.position.x, 100);  // back where it was
  EXPECT_FLOAT_EQ(face->rect.position.y, 50);
  tap->Tapped();  // a second tap keeps the notice up for its whole time again
  h.seconds(2);
  tap->Tapped();
  h.seconds(2);
  EXPECT_TRUE(notice->gameObject().activeSelf());
  h.seconds(1);
  EXPECT_FALSE(notice->gameObject().activeSelf());
  EXPECT_EQ(h.errors(), 0);
}

TEST(LevelStars, ShowsTheStarsKeptForItsLevel) {
  for (auto [kept, shown] : {std::pair{0, 0}, std::pair{2, 2}, std::pair{3, 3}, std::pair{9, 3}}) {
    test::Harness h;
    if (kept) h.prefs.setInt(ResultCard::starsKey(5), kept);
    h.prefs.setInt(ResultCard::starsKey(6), 3);  // another level's stars are not these
    LevelStars* ls = nullptr;
    h.load("MainMenu", [&](Scene& s) {
      GameObject& row = s.createObject("Stars");
      ls = &row.addComponent<LevelStars>();
      ls->level = 5;
      for (int k = 0; k < 3; ++k) {
        GameObject& star = s.createObject("Star", &row.transform());
        star.setActive(false);
        ls->stars.push_back(Ref<GameObject>(&star));
      }
    });
    h.frames(1);
    int on = 0;
    for (auto& s : ls->stars) on += s->activeSelf();
    EXPECT_EQ(on, shown) << "kept " << kept;
  }
}

}  // namespace
}  // namespace sc
