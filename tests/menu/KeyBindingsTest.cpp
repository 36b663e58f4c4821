// The keys panel of the real menu: choosing a key for an action, a key another action has, a key
// the game keeps, Esc, the reset, a restart, and a store holding a key name that is no key.
#include <gtest/gtest.h>

#include <string>

#include "app/Options.h"
#include "app/Runtime.h"
#include "engine/MemoryPrefs.h"
#include "frontend/KeyBindingPanel.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/KeyBindings.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

constexpr int kBoomUp = 7, kTurnLeft = 5;

class KeysPanel : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<Runtime> rt;

  void SetUp() override {
    resetGameStatics();
    start();
  }
  void TearDown() override {
    rt.reset();
    resetGameStatics();
  }
  void start() {
    rt.reset();
    rt = std::make_unique<Runtime>(Options{}, dir.path, SystemApp::logOnly);
    engine().log().setEcho(false, false);
    ASSERT_GT(rt->registerScenes(), 0);
    engine().loadSceneNow("MainMenu");
    engine().runFrames(2);
  }
  Engine& engine() { return rt->engine(); }
  GameObject& ui(const std::string& path) {
    Ref<GameObject> o = engine().scene().find("Menu Canvas/" + path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  void press(const std::string& path) {
    ui(path).getComponent<Button>()->click();
    engine().runFrames(1);
  }
  // Settings, then the keys button on it.
  void open() {
    press("Main Menu/Buttons/Settings");
    press("Settings/Card/Keys");
    ASSERT_TRUE(ui("Keys").activeInHierarchy());
    ASSERT_FALSE(ui("Settings").activeInHierarchy());
  }
  std::string shownKey(int action) {
    return ui("Keys/Card/Actions/Key " + std::to_string(action) + "/Key").getComponent<Text>()->text;
  }
  std::string message() { return ui("Keys/Card/Message").getComponent<Text>()->text; }
  // A tap on the action's button, then a key pressed (as the window hands it over).
  void choose(int action, KeyCode k) {
    press("Keys/Card/Actions/Key " + std::to_string(action));
    EXPECT_TRUE(KeyBindings::listening);
    EXPECT_EQ(shownKey(action), "?");
    KeyBindings::heard = k;
    engine().runFrames(1);
    EXPECT_FALSE(KeyBindings::listening);
  }
  std::string stored(int action) { return rt->prefs().getString(KeyBindings::prefKey(action), "(none)"); }
};

TEST_F(KeysPanel, AChosenKeyIsShownStoredAndBackAfterARestart) {
  open();
  for (int a = 0; a < KeyBindings::kCount; ++a)
    EXPECT_EQ(shownKey(a), KeyBindings::displayName(KeyBindings::actions()[static_cast<std::size_t>(a)].code));
  EXPECT_EQ(shownKey(4), "Space");
  EXPECT_EQ(stored(kBoomUp), "(none)");  // showing the defaults stores nothing
  choose(kBoomUp, KeyCode::Q);
  EXPECT_EQ(shownKey(kBoomUp), "Q");
  EXPECT_EQ(stored(kBoomUp), "Q");
  EXPECT_EQ(message(), "BOOM UP is now on Q.");
  choose(kTurnLeft, KeyCode::Alpha1);
  EXPECT_EQ(shownKey(kTurnLeft), "1");
  EXPECT_EQ(stored(kTurnLeft), "Alpha1");
  press("Keys/Card/Back");
  EXPECT_TRUE(ui("Settings").activeInHierarchy());
  EXPECT_FALSE(ui("Keys").activeInHierarchy());

  start();
  open();
  EXPECT_EQ(shownKey(kBoomUp), "Q");
  EXPECT_EQ(shownKey(kTurnLeft), "1");
  KeyBindings read;
  read.load(rt->prefs());
  EXPECT_EQ(read.translate(KeyCode::Q), KeyCode::I);     // Q now raises the boom
  EXPECT_EQ(read.translate(KeyCode::I), KeyCode::None);  // and I does nothing
  EXPECT_EQ(read.translate(KeyCode::Alpha1), KeyCode::J);
  EXPECT_EQ(read.translate(KeyCode::F5), KeyCode::F5);  // a key no action knows passes as it is
  EXPECT_EQ(read.keyFor(KeyCode::I), KeyCode::Q);
}

TEST_F(KeysPanel, AKeyAnotherActionHasIsSwappedAKeptKeyIsRefusedAndEscKeepsTheKey) {
  open();
  choose(kBoomUp, KeyCode::J);  // turn left's key
  EXPECT_EQ(shownKey(kBoomUp), "J");
  EXPECT_EQ(shownKey(kTurnLeft), "I");
  EXPECT_EQ(stored(kTurnLeft), "I");
  EXPECT_EQ(message(), "BOOM UP is now on J; TURN LEFT took I.");
  for (KeyCode kept : {KeyCode::UpArrow, KeyCode::Tab, KeyCode::Return, KeyCode::F11}) {
    SCOPED_TRACE(std::string(keyName(kept)));
    choose(kBoomUp, kept);
    EXPECT_EQ(shownKey(kBoomUp), "J");
    EXPECT_NE(message().find("pick another key"), std::string::npos) << message();
  }
  // Esc puts nothing on any action and leaves the game its pause.
  choose(kBoomUp, KeyCode::Escape);
  EXPECT_EQ(shownKey(kBoomUp), "J");
  EXPECT_EQ(message(), "BOOM UP stays on J.");
  EXPECT_EQ(stored(kBoomUp), "J");
  // Closing the panel while it waits gives the keyboard back.
  press("Keys/Card/Actions/Key 0");
  EXPECT_TRUE(KeyBindings::listening);
  press("Keys/Card/Back");
  EXPECT_FALSE(KeyBindings::listening);
}

TEST_F(KeysPanel, ResetPutsEveryActionBackOnItsDefault) {
  open();
  choose(kBoomUp, KeyCode::Q);
  choose(0, KeyCode::E);
  press("Keys/Card/Reset Keys");
  EXPECT_EQ(shownKey(kBoomUp), "I");
  EXPECT_EQ(shownKey(0), "W");
  EXPECT_EQ(stored(kBoomUp), "I");
  EXPECT_EQ(stored(0), "W");
  KeyBindings read;
  read.load(rt->prefs());
  EXPECT_EQ(read, KeyBindings());
}

TEST_F(KeysPanel, AStoredValueThatIsNoKeyFallsBackToTheDefaultWithALogLine) {
  rt->prefs().setString(KeyBindings::prefKey(kBoomUp), "Banana");
  rt->prefs().setString(KeyBindings::prefKey(0), "Escape");  // kept for pause
  rt->prefs().setString(KeyBindings::prefKey(1), "Q");
  rt->prefs().setString(KeyBindings::prefKey(2), "Q");  // two actions on one key
  open();
  EXPECT_EQ(shownKey(kBoomUp), "I");
  EXPECT_EQ(shownKey(0), "W");
  EXPECT_EQ(shownKey(1), "Q");
  EXPECT_EQ(shownKey(2), "A");
  EXPECT_TRUE(engine().log().contains("sc.bind.boomUp: 'Banana' is no key it can take; using its default I"));
  EXPECT_TRUE(engine().log().contains("sc.bind.accelerate: 'Escape'"));
  EXPECT_TRUE(engine().log().contains("sc.bind.steerLeft shares its key"));
  EXPECT_EQ(rt->prefs().getString(KeyBindings::prefKey(kBoomUp)), "Banana");  // left as it was until a choice
}

// What the warning quotes is what is stored: a number as a number, a text trimmed and escaped (a
// stored value can be a megabyte long, or hold what a terminal takes as commands).
TEST(KeyBindingsLoad, AWarningShowsTheStoredValueTrimmedAndEscaped) {
  MemoryPrefs prefs;
  Log log;
  log.setEcho(false, false);
  prefs.setInt(KeyBindings::prefKey(0), 5);
  prefs.setFloat(KeyBindings::prefKey(1), 2.5f);
  prefs.setString(KeyBindings::prefKey(2), "\x1b[2J\x1b[31mQ\nR");
  prefs.setString(KeyBindings::prefKey(3), std::string(900 * 1024, 'Z'));
  KeyBindings k;
  k.load(prefs, &log);
  EXPECT_EQ(k, KeyBindings());
  EXPECT_TRUE(log.contains("sc.bind.accelerate: the number 5 is no key"));
  EXPECT_TRUE(log.contains("sc.bind.brake: the number 2.5 is no key"));
  EXPECT_TRUE(log.contains("sc.bind.steerLeft: '\\x1b[2J\\x1b[31mQ\\nR' is no key"));
  EXPECT_TRUE(log.contains("sc.bind.steerRight: '" + std::string(64, 'Z') + "' (and 921536 bytes more) is no key"));
  for (auto& l : log.lines()) {
    EXPECT_LT(l.text.size(), 200u);
    for (char c : l.text) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  }
}

}  // namespace
}  // namespace sc
