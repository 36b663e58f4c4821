// Level buttons open up to the stored count; badges unlock on the exact stored word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/LevelIconController.h"
#include "frontend/UnlockWeapons.h"
#include "platform/Ui.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

// Twelve level buttons, each with its lock overlay as first child; one extra button without
// an overlay.
void buildLevelPanel(Scene& s) {
  // The names matter, since the tests find buttons by paths such as "Levels/Level3".
  auto& panel = s.createObject("Levels");
  for (int l = 1; l <= 12; ++l) {
    auto& b = s.createObject("Level" + std::to_string(l), &panel.transform());
    b.addComponent<Button>();
    b.addComponent<LevelIconController>().level = l;
    // The order of creation counts: Lock becomes child 0 and Label child 1, and the tests look
    // them up by index.
    s.createObject("Lock", &b.transform());
    s.createObject("Label", &b.transform());
  }
  // It has no children at all, which checks that the controller copes without an overlay to hide.
  auto& bare = s.createObject("Bare", &panel.transform());
  bare.addComponent<Button>();
  bare.addComponent<LevelIconController>().level = 2;
}

struct LevelSelect : ::testing::Test {
  test::Harness h;
  // Loads the menu afresh and runs one frame, so the controllers have applied the stored count
  // before a test looks. Preferences must be set before this call.
  void open() {
    h.load("MainMenu", buildLevelPanel);
    h.frames(1);
  }
  GameObject& button(int l) { return *h.engine.scene().find("Levels/Level" + std::to_string(l)); }
  bool interactable(int l) { return button(l).getComponent<Button>()->interactable; }
  bool lockShown(int l) { return button(l).transform().child(0).gameObject().activeSelf(); }
};

TEST_F(LevelSelect, ButtonsOpenUpToTheStoredCount) {
  struct Case {
    int stored;  // 0: nothing stored
    int open;
  };
  // With nothing stored the first level is still open. Counts of 13 and 99 exceed the twelve
  // buttons and simply open them all.
  for (Case c : {Case{0, 1}, Case{5, 5}, Case{12, 12}, Case{13, 12}, Case{99, 12}}) {
    SCOPED_TRACE(c.stored);
    // Removes the count of the previous case; the harness and its preferences live through the
    // whole loop.
    h.prefs.clear();
    if (c.stored) h.prefs.setInt("jeepLevelCompleted", c.stored);
    open();
    for (int l = 1; l <= 12; ++l) {
      SCOPED_TRACE(l);
      EXPECT_EQ(interactable(l), l <= c.open);
      EXPECT_EQ(lockShown(l), l > c.open);
      // Only the overlay goes; the other children stay.
      EXPECT_TRUE(button(l).transform().child(1).gameObject().activeSelf());
    }
  }
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(LevelSelect, CountIsReadOncePerMenuLoad) {
  h.prefs.setInt("jeepLevelCompleted", 2);
  open();
  // Written after the menu has read its count, so levels 3 to 6 must stay closed until the next
  // open().
  h.prefs.setInt("jeepLevelCompleted", 6);
  h.frames(2);
  EXPECT_TRUE(interactable(2));
  EXPECT_FALSE(interactable(3));
  // A closed button keeps its overlay as authored, hidden included, and an open one hides it
  // again every frame.
  button(4).transform().child(0).gameObject().setActive(false);
  // With a count of 2, level 1 is open and level 4 closed. Both overlays are set against what
  // their buttons would normally show, and one frame tells which of them the controller touches.
  button(1).transform().child(0).gameObject().setActive(true);
  h.frames(1);
  EXPECT_FALSE(lockShown(4));
  EXPECT_FALSE(lockShown(1));
  open();
  EXPECT_TRUE(interactable(6));
  EXPECT_FALSE(interactable(7));
}

TEST_F(LevelSelect, ButtonWithoutOverlayOrWithoutButton) {
  h.prefs.setInt("jeepLevelCompleted", 3);
  open();
  // Its level is 2 and the count is 3, so it opens like any other button.
  EXPECT_TRUE(h.engine.scene().find("Levels/Bare")->getComponent<Button>()->interactable);
  EXPECT_EQ(h.errors(), 0);
  // The button component is trusted: without it the frame step fails, logged, and the menu goes on.
  auto& b = button(1);
  // Removes the component but leaves the object and its controller, whose next update then meets
  // the missing button.
  b.getComponent<Button>()->kill();
  h.frames(1);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in LevelIconController.update on 'Levels/Level1'"));
  EXPECT_TRUE(interactable(2));
}

// Badges under parents; the parent's name is the key.
struct Badge {
  std::string parent;
  std::string name;
};
// Each badge gets a parent of its own, even when two share a name. Its Select image starts
// disabled and its Money object active, which is the locked look that expectLocked() checks.
void buildBadges(Scene& s, const std::vector<Badge>& badges) {
  for (auto& b : badges) {
    auto& parent = s.createObject(b.parent);
    auto& badge = s.createObject(b.name, &parent.transform());
    badge.addComponent<Image>();
    auto& select = s.createObject(b.name + "Select", &parent.transform());
    select.addComponent<Image>().setEnabled(false);
    auto& money = s.createObject(b.name + "Money", &parent.transform());
    auto& u = badge.addComponent<UnlockWeapons>();
    u.select = Ref<GameObject>(select);
    u.weaponMoney = Ref<GameObject>(money);
  }
}

struct Badges : ::testing::Test {
  test::Harness h;
  void open(const std::vector<Badge>& badges) {
    // The list is copied into the builder, so the builder does not depend on the caller's
    // temporary.
    h.load("MainMenu", [badges](Scene& s) { buildBadges(s, badges); });
    h.frames(1);
  }
  Ref<GameObject> find(const std::string& p) { return h.engine.scene().find(p); }
  void expectLocked(const std::string& parent, const std::string& name) {
    auto badge = find(parent + "/" + name);
    // Stops here if the badge is gone, before the lines below use it. An ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_TRUE(badge.valid()) << name;
    EXPECT_TRUE(badge->getComponent<Image>()->enabled());
    EXPECT_FALSE(find(parent + "/" + name + "Select")->getComponent<Image>()->enabled());
    EXPECT_TRUE(find(parent + "/" + name + "Money")->activeSelf());
  }
};

TEST_F(Badges, OnlyTheExactWordUnlocks) {
  // Differences in case and a trailing space count as different words, so the comparison must
  // neither fold case nor trim.
  for (const char* value : {"unlocked", "UNLOCKED", "Unlocked ", "locked", ""}) {
    SCOPED_TRACE(value);
    h.prefs.setString("Hammer", value);
    open({{"Hammer", "Badge"}});
    expectLocked("Hammer", "Badge");
  }
  h.prefs.setString("Hammer", "Unlocked");
  open({{"Hammer", "Badge"}});
  EXPECT_FALSE(find("Hammer/Badge").valid());  // removed at the end of its first frame
  // Unlocking swaps the look: the Select image comes on, the Money object goes off and the badge
  // itself disappears.
  EXPECT_TRUE(find("Hammer/BadgeSelect")->getComponent<Image>()->enabled());
  EXPECT_FALSE(find("Hammer/BadgeMoney")->activeSelf());
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Badges, ParentsOfOneNameShareTheirKey) {
  h.prefs.setString("Drill", "Unlocked");
  open({{"Drill", "A"}, {"Drill", "B"}, {"Saw", "C"}});
  int badgesLeft = 0, selectsShown = 0;
  // Two parents are called Drill, so a path would not say which one is meant. The test walks every
  // object and counts instead.
  for (auto& o : h.engine.scene().objects()) {
    badgesLeft += o->getComponent<UnlockWeapons>().valid();
    if (o->name() == "ASelect" || o->name() == "BSelect") selectsShown += o->getComponent<Image>()->enabled();
  }
  // Both Drill badges are removed by the one stored value, which leaves only C under Saw.
  EXPECT_EQ(badgesLeft, 1);
  EXPECT_EQ(selectsShown, 2);
  expectLocked("Saw", "C");
}

TEST_F(Badges, NothingStoredKeepsEveryBadgeLocked) {
  open({{"Drill", "A"}, {"Saw", "B"}});
  expectLocked("Drill", "A");
  expectLocked("Saw", "B");
  EXPECT_TRUE(h.prefs.values().empty());  // reading writes nothing
}

// The key comes from the parent's name and Loose has no parent, so the frame logs the problem and
// the badge stays in the scene.
TEST_F(Badges, BadgeAtTheRootHasNoKeyAndIsLogged) {
  h.prefs.setString("", "Unlocked");
  h.load("MainMenu", [](Scene& s) {
    auto& badge = s.createObject("Loose");
    badge.addComponent<Image>();
    badge.addComponent<UnlockWeapons>();
  });
  h.frames(1);
  EXPECT_TRUE(h.engine.log().contains("has no parent object"));
  EXPECT_TRUE(h.engine.scene().find("Loose").valid());
}

}  // namespace
}  // namespace sc
