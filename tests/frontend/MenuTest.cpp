// Both menu controllers on one authored menu scene: stored settings shown at start, the settings
// handlers, the panels, Escape, and the way back from gameplay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/MainMenuScript.h"
#include "frontend/MenuManager.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Animation.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using AdKind = RecordingAdverts::Call::Kind;

// Field names that differ between the two controllers.
template <class C>
struct Names;
// The primary template is only declared, so building the menu for another controller fails to
// compile until its field names are given here.
template <>
struct Names<MenuManager> {
  static constexpr const char* main = "mainMenuPanel";
  static constexpr const char* levels = "levelSelectionPanel";
  static constexpr const char* settings = "settingsPanel";
  static constexpr const char* loading = "LoadingPanel";
};
template <>
struct Names<MainMenuScript> {
  static constexpr const char* main = "MainMenuPanel";
  static constexpr const char* levels = "LevelPanel";
  static constexpr const char* settings = "SettingPanel";
  static constexpr const char* loading = "loadingPanel";
};

// Sets a reference through the controller's described fields, by name, so one builder serves both
// classes. The ASSERTs return from this function alone: after a wrong name the test is marked
// failed, but the scene goes on being built without that reference.
void wire(Behaviour& b, const char* field, GameObject& o) {
  const FieldInfo* f = b.typeInfo().field(field);
  ASSERT_NE(f, nullptr) << field;
  std::string err;
  ASSERT_TRUE(f->set(b, FieldValue(&o), err)) << field << ": " << err;
}

// Ties one toggle to the controller: its object name in the scene, the field that refers to it,
// the handler it calls and its exclusive group. Fields and handlers are looked up as strings, so
// their spelling must match the controllers exactly, odd as it is.
struct ToggleSpec {
  const char* object;
  const char* field;
  const char* handler;
  const char* group;
};
// togglesOn() walks this list, so its order is also the order of names in the tests' expectations:
// a quality toggle comes before a controls one.
const std::vector<ToggleSpec> kToggles = {
    {"Fastest", "Fasest_Toogle", "fastet", "quality"},
    {"Fast", "Fast_Toogle", "Fast", "quality"},
    {"Good", "Good_Toogle", "Good", "quality"},
    {"Beautiful", "Beautiful_Toogle", "Beautiful", "quality"},
    {"Fantastic", "Fantastic_Toogle", "Fantastic", "quality"},
    {"Steering", "Steering_Toggle", "Steering", "controls"},
    {"Tilt", "Tilt_Toggle", "TiltA", "controls"},
    {"Arrow", "Arrow_Toggle", "Arrows", "controls"},
};

// The menu as a scene would author it: four panels, the toggles bound to their handlers in
// exclusive groups, the volume slider and the music.
template <class C>
void buildMenu(Scene& s, bool levelsAuthoredActive) {
  // The fixture finds objects by path, such as "Canvas/Settings/Volume", so renaming or moving an
  // object here means changing the lookups too.
  auto& canvas = s.createObject("Canvas");
  auto panel = [&](const char* name, bool active) -> GameObject& {
    auto& o = s.createObject(name, &canvas.transform());
    o.setActive(active);
    return o;
  };
  GameObject& main = panel("Main", true);
  GameObject& levels = panel("Levels", levelsAuthoredActive);
  GameObject& settings = panel("Settings", false);
  // CloseSettings only sets a bool on this animator; the panel handler test reads it back.
  settings.addComponent<Animator>();
  GameObject& loading = panel("Loading", false);
  auto& slider = s.createObject("Volume", &settings.transform());
  slider.addComponent<Slider>();
  auto& music = s.createObject("MusicMain");
  music.addComponent<AudioSource>();
  auto& menuObj = s.createObject("Menu");
  C& menu = menuObj.addComponent<C>();
  wire(menu, Names<C>::main, main);
  wire(menu, Names<C>::levels, levels);
  wire(menu, Names<C>::settings, settings);
  wire(menu, Names<C>::loading, loading);
  // The two names are easily confused: "Music" refers to the volume slider, "MusicMain" to the
  // source that plays.
  wire(menu, "Music", slider);
  wire(menu, "MusicMain", music);
  auto addToggle = [&](const char* name, const char* group) -> GameObject& {
    auto& o = s.createObject(name, &settings.transform());
    o.addComponent<Toggle>().group = group;
    return o;
  };
  for (auto& t : kToggles) {
    GameObject& o = addToggle(t.object, t.group);
    // Bound to the real handler by name, so tapping a toggle in a test takes the whole way from
    // the widget to the stored setting.
    o.getComponent<Toggle>()->onValueChanged.push_back({Ref<Behaviour>(&menu), t.handler, {}, true});
    wire(menu, t.field, o);
  }
  if constexpr (std::is_same_v<C, MenuManager>) {
    // A row of three buttons, Quit on the right.
    auto& row = s.createObject("Buttons", &main.transform());
    // The spacing of 350 matters: the test without a Quit button works out the new positions from
    // it.
    for (auto [name, x] : {std::pair{"Settings", -350.0f}, std::pair{"Play", 0.0f}, std::pair{"Quit", 350.0f}})
      s.createObject(name, &row.transform()).template addComponent<Button>().rect.position.x = x;
    wire(menu, "Quit_Button", *s.find("Canvas/Main/Buttons/Quit"));
  }
  // Only MainMenuScript has gearbox toggles. They stay out of kToggles, so togglesOn() does not
  // report them.
  if constexpr (std::is_same_v<C, MainMenuScript>) {
    GameObject& a = addToggle("Automatic", "gearbox");
    a.getComponent<Toggle>()->onValueChanged.push_back({Ref<Behaviour>(&menu), "AutomaticGear", {}, true});
    wire(menu, "Automatic_Toggle", a);
    GameObject& m = addToggle("Manual", "gearbox");
    m.getComponent<Toggle>()->onValueChanged.push_back({Ref<Behaviour>(&menu), "ManualGear", {}, true});
    wire(menu, "manual_Toggle", m);
  }
}

// Runs the shared tests on either controller. Preferences, recorded adverts and quits live in the
// harness and survive openMenu(), so a test can reopen the menu to see what was stored. References
// to scene objects do not survive it and must be fetched again.
template <class C>
class MenuTest : public ::testing::Test {
 protected:
  static constexpr bool kManager = std::is_same_v<C, MenuManager>;
  test::Harness h;
  bool levelsAuthoredActive = false;
  std::vector<int> applied;  // quality levels applied

  // The flags are static and outlive the harness. Clearing them before and after each test keeps a
  // leftover Next press from opening the wrong panel in a later one.
  void SetUp() override {
    resetFrontendStatics();
    GameManagerScript::nextPressed = false;
    // Installed before any menu opens, so the level applied by the controller's start is recorded
    // too. Tests interested only in later changes clear the list first.
    h.engine.onQualityChanged = [this](int q) { applied.push_back(q); };
  }
  void TearDown() override {
    resetFrontendStatics();
    GameManagerScript::nextPressed = false;
  }
  // Loads the menu scene and runs its first frame (start, then the first update).
  void openMenu() {
    h.load("MainMenu", [this](Scene& s) { buildMenu<C>(s, levelsAuthoredActive); });
    h.frames(1);
  }
  // Finds inactive objects as well, which the tests rely on, since Settings and Loading start
  // hidden. A wrong path is not checked for and ends in a null dereference.
  GameObject& obj(const std::string& path) { return *h.engine.scene().find(path); }
  // Reads the panel's own flag and takes no account of its parents.
  bool active(const std::string& panel) { return obj("Canvas/" + panel).activeSelf(); }
  Toggle& toggle(const std::string& name) { return *obj("Canvas/Settings/" + name).template getComponent<Toggle>(); }
  Slider& slider() { return *obj("Canvas/Settings/Volume").template getComponent<Slider>(); }
  AudioSource& music() { return *obj("MusicMain").template getComponent<AudioSource>(); }
  C& menu() { return *obj("Menu").template getComponent<C>(); }
  // Calls a handler by name through the engine, as a scene's binding would. A missing reference
  // inside it ends up in the engine's log instead of stopping the test, so tests look at the log
  // or at errors().
  void call(const std::string& handler, HandlerArg arg = {}) {
    h.engine.callHandler(Ref<Behaviour>(&menu()), handler, arg);
  }
  std::vector<std::string> togglesOn() {
    std::vector<std::string> on;
    for (auto& t : kToggles)
      if (toggle(t.object).isOn()) on.push_back(t.object);
    return on;
  }
  // The key goes down after beginFrame and is followed by exactly one frame, so that frame sees a
  // fresh press. Releasing it afterwards lets the next call count as a new press.
  void pressEscape() {
    h.engine.input().beginFrame();
    h.engine.input().setKey(KeyCode::Escape, true);
    h.engine.frame(1.0f / 60.0f);
    h.engine.input().setKey(KeyCode::Escape, false);
  }
};

using Controllers = ::testing::Types<MenuManager, MainMenuScript>;
// Each TYPED_TEST below runs once per controller; where the two differ, the expectation is chosen
// with kManager.
TYPED_TEST_SUITE(MenuTest, Controllers);

TYPED_TEST(MenuTest, FreshStoreShowsArrowsGoodAndHalfVolume) {
  // Puts the engine on another level and then drops the record of it, so the single 3 expected
  // below can only come from the menu's start.
  this->h.engine.setQualityLevel(0, true);
  this->applied.clear();
  this->openMenu();
  // Controls is the exception among the defaults: it is written to the store at start, while
  // quality and volume are merely shown.
  EXPECT_EQ(this->h.prefs.getString("Controls"), "Arrows");
  EXPECT_EQ(this->togglesOn(), (std::vector<std::string>{"Good", "Arrow"}));
  EXPECT_EQ(this->applied, std::vector<int>{3});
  // Shown, not stored: the toggles changed silently.
  EXPECT_FALSE(this->h.prefs.hasKey("Quality"));
  EXPECT_FALSE(this->h.prefs.hasKey("Volume"));
  EXPECT_FLOAT_EQ(this->slider().maxValue(), 1.0f);
  EXPECT_FLOAT_EQ(this->slider().value(), 0.5f);
  EXPECT_FLOAT_EQ(this->music().volume, 0.5f);
  EXPECT_EQ(this->h.errors(), 0);
}

// A bonus tile stores its job and leaves "Level" as it was; a level tile afterwards plays the level
// again, and stores no bonus key when none was chosen.
TYPED_TEST(MenuTest, ABonusTileStoresItsJobAndALevelTileTakesItBack) {
  constexpr bool manager = TestFixture::kManager;
  const char* playLevel = manager ? "PlayLevel" : "StartLevelNo";
  const char* playBonus = manager ? "PlayBonus" : "StartBonusNo";
  this->openMenu();
  this->call(playLevel, 3);
  EXPECT_FALSE(this->h.prefs.hasKey("sc.bonusJob"));
  // Choosing a tile leaves the menu on its loading panel, so it is opened afresh before the next
  // choice. The stored keys stay.
  this->openMenu();
  this->call(playBonus, 2);
  EXPECT_EQ(this->h.prefs.getInt("sc.bonusJob"), 2);
  EXPECT_EQ(this->h.prefs.getInt("Level"), 3);
  EXPECT_TRUE(this->active("Loading"));
  EXPECT_FALSE(this->active("Levels"));
  this->openMenu();
  this->call(playLevel, 5);
  // Taking the job back leaves 0, which the loading screen reads as no bonus job.
  EXPECT_EQ(this->h.prefs.getInt("sc.bonusJob"), 0);
  EXPECT_EQ(this->h.prefs.getInt("Level"), 5);
  EXPECT_EQ(this->h.errors(), 0);
}

TYPED_TEST(MenuTest, StoredQualityPicksItsToggleAndLevel) {
  struct Case {
    const char* stored;
    const char* toggle;
    int level;
  };
  // Level 2 has no toggle, so Good is 3. Names are matched by case: "fast" is as unknown as
  // "Ultra", and both fall back to Good. The last two cases both apply 3 in a row, so the level is
  // reported even when it does not change.
  const Case cases[] = {{"Fastest", "Fastest", 0},     {"Fast", "Fast", 1},           {"Good", "Good", 3},
                        {"Beautiful", "Beautiful", 4}, {"Fantastic", "Fantastic", 5}, {"fast", "Good", 3},
                        {"Ultra", "Good", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    this->h.prefs.setString("Quality", c.stored);
    this->applied.clear();
    this->openMenu();
    EXPECT_TRUE(this->toggle(c.toggle).isOn());
    EXPECT_EQ(this->applied, std::vector<int>{c.level});
    EXPECT_EQ(this->h.prefs.getString("Quality"), c.stored);  // never rewritten
  }
}

TYPED_TEST(MenuTest, StoredControlsPickTheirToggle) {
  struct Case {
    const char* stored;
    const char* toggle;  // null: none on
    const char* after;
  };
  // Unlike quality, an unknown name has no fallback: "tilt" and "Joystick" leave all three toggles
  // off, and the store keeps them as they are.
  const Case cases[] = {{"Arrows", "Arrow", "Arrows"}, {"Steering", "Steering", "Steering"}, {"Tilt", "Tilt", "Tilt"},
                        {"tilt", nullptr, "tilt"},     {"Joystick", nullptr, "Joystick"},    {"", "Arrow", "Arrows"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    this->h.prefs.setString("Controls", c.stored);
    this->openMenu();
    int on = 0;
    for (const char* t : {"Steering", "Tilt", "Arrow"}) on += this->toggle(t).isOn();
    EXPECT_EQ(on, c.toggle ? 1 : 0);
    if (c.toggle) {
      EXPECT_TRUE(this->toggle(c.toggle).isOn());
    }
    EXPECT_EQ(this->h.prefs.getString("Controls"), c.after);
  }
}

TYPED_TEST(MenuTest, ToggleHandlersStoreOnlyWhenTurnedOn) {
  struct Case {
    const char* handler;
    const char* key;
    const char* value;
    int level;  // -1: no quality change
  };
  std::vector<Case> cases = {{"fastet", "Quality", "Fastest", 0},      {"Fast", "Quality", "Fast", 1},
                             {"Good", "Quality", "Good", 3},           {"Beautiful", "Quality", "Beautiful", 4},
                             {"Fantastic", "Quality", "Fantastic", 5}, {"Arrows", "Controls", "Arrows", -1},
                             {"Steering", "Controls", "Steering", -1}, {"TiltA", "Controls", "Tilt", -1}};
  if (!this->kManager) {
    cases.push_back({"AutomaticGear", "Gearbox", "Automatic", -1});
    cases.push_back({"ManualGear", "Gearbox", "Manual", -1});
  }
  this->openMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    // A value no handler writes, so both a wrong store on false and a missing one on true show up.
    this->h.prefs.setString(c.key, "before");
    this->applied.clear();
    this->call(c.handler, false);
    EXPECT_EQ(this->h.prefs.getString(c.key), "before");
    EXPECT_TRUE(this->applied.empty());
    this->call(c.handler, true);
    EXPECT_EQ(this->h.prefs.getString(c.key), c.value);
    EXPECT_EQ(this->applied, c.level < 0 ? std::vector<int>{} : std::vector<int>{c.level});
  }
  EXPECT_EQ(this->h.errors(), 0);
}

TYPED_TEST(MenuTest, TappingAToggleStoresItAndItsGroupTurnsOffSilently) {
  this->openMenu();
  this->call("Settings");
  // Drops the level applied at start, so the list holds only what the tap causes.
  this->applied.clear();
  this->toggle("Fantastic").tap();
  // Fantastic replaces Good within the quality group, while Arrow stays on because it belongs to
  // the controls group.
  EXPECT_EQ(this->togglesOn(), (std::vector<std::string>{"Fantastic", "Arrow"}));
  EXPECT_EQ(this->h.prefs.getString("Quality"), "Fantastic");
  EXPECT_EQ(this->applied, std::vector<int>{5});  // Good turning off applied nothing
  this->toggle("Tilt").tap();
  EXPECT_EQ(this->h.prefs.getString("Controls"), "Tilt");
}

TYPED_TEST(MenuTest, MusicFollowsTheSliderAndClosingSavesWhatItPlays) {
  this->openMenu();
  this->call("Settings");
  this->slider().setValue(0.3f);
  // The music takes the slider's value during a frame, not at the moment the slider moves.
  this->h.frames(1);
  EXPECT_FLOAT_EQ(this->music().volume, 0.3f);
  // Moved after the last frame: the save takes the music's volume, not the slider's.
  this->slider().setValue(0.8f);
  this->call("CloseSettingPanel");
  EXPECT_FLOAT_EQ(this->h.prefs.getFloat("Volume", -1), 0.3f);
  EXPECT_FALSE(this->active("Settings"));
  EXPECT_TRUE(this->active("Main"));
  // Only MenuManager shows an advert, at placement 0, when the settings are closed this way.
  EXPECT_EQ(this->h.adverts.interstitials(), this->kManager ? std::vector<int>{0} : std::vector<int>{});
  this->openMenu();
  EXPECT_FLOAT_EQ(this->slider().value(), 0.3f);
  EXPECT_FLOAT_EQ(this->music().volume, 0.3f);
}

TYPED_TEST(MenuTest, EscapeQuitsOnlyTheMenuManagerFromAnyPanel) {
  this->openMenu();
  this->call("Settings");
  this->pressEscape();
  // The harness counts requests to quit and nothing really ends, so the same menu can go on to be
  // tested from another panel.
  EXPECT_EQ(this->h.app.quits, this->kManager ? 1 : 0);
  this->call("Play");
  this->pressEscape();
  EXPECT_EQ(this->h.app.quits, this->kManager ? 2 : 0);
  this->h.frames(3);  // held or released, not pressed again
  EXPECT_EQ(this->h.app.quits, this->kManager ? 2 : 0);
  // The Quit handler works in both controllers; it is only Escape that MainMenuScript ignores.
  this->call("Quit");
  EXPECT_EQ(this->h.app.quits, this->kManager ? 3 : 1);
}

// A page in a browser tab has nothing to quit to: no Quit button, and neither it nor Escape quits.
TYPED_TEST(MenuTest, WhereThePlatformCannotQuitTheMenuOffersNoQuit) {
  for (bool available : {false, true}) {  // a quit, once asked for, stays asked for
    SCOPED_TRACE(available ? "can quit" : "cannot quit");
    this->h.app.quitAvailable = available;
    this->h.app.quits = 0;
    this->openMenu();
    if (this->kManager) {
      EXPECT_EQ(this->obj("Canvas/Main/Buttons/Quit").activeSelf(), available);
      // The two buttons left stand in the middle of the row, as far apart as before.
      auto x = [&](const char* b) {
        return this->obj(std::string("Canvas/Main/Buttons/") + b).template getComponent<Button>()->rect.position.x;
      };
      // Settings at -350 and Play at 0 have their middle at -175. Moving both by 175 centres them
      // and keeps the 350 between them.
      EXPECT_FLOAT_EQ(x("Settings"), available ? -350.0f : -175.0f);
      EXPECT_FLOAT_EQ(x("Play"), available ? 0.0f : 175.0f);
    }
    this->pressEscape();
    this->call("Quit");
    // Where quitting is possible, MenuManager answers both Escape and the handler, which makes 2,
    // and MainMenuScript only the handler, which makes 1.
    EXPECT_EQ(this->h.app.quits, available ? (this->kManager ? 2 : 1) : 0);
    EXPECT_EQ(this->h.engine.quitRequested(), available);
  }
}

TYPED_TEST(MenuTest, StartTouchesAdvertsAndTimeScaleOnlyInTheMenuManager) {
  // Stands for a game left while paused. The time scale survives the scene load, so only a
  // controller that sets it back shows 1 afterwards.
  this->h.engine.time().setTimeScale(0);
  this->openMenu();
  if (this->kManager) {
    ASSERT_EQ(this->h.adverts.calls.size(), 1u);
    EXPECT_EQ(this->h.adverts.calls[0].kind, AdKind::Initialize);
    EXPECT_TRUE(this->h.adverts.calls[0].consent);
    EXPECT_FLOAT_EQ(this->h.engine.time().timeScale(), 1.0f);
  } else {
    EXPECT_TRUE(this->h.adverts.calls.empty());
    EXPECT_FLOAT_EQ(this->h.engine.time().timeScale(), 0.0f);
  }
}

// How each controller opens after the game manager set its flags: Next sets both, the main menu
// button clears the level-panel flag and the gameplay scene cleared nextPressed when it started.
TYPED_TEST(MenuTest, ReturningFromGameplayOpensOnTheRightPanel) {
  struct Case {
    const char* name;
    bool nextPressed, levelPanelOn, levelsAuthored;
    bool levels, main;        // for MenuManager
    bool levelsMms, mainMms;  // for MainMenuScript
  };
  // MenuManager opens the levels on nextPressed and leaves the main panel on. MainMenuScript
  // ignores nextPressed: LevelPanelOn opens the levels and hides the main panel. Neither hides a
  // levels panel that was authored shown, so in the third case both panels are up.
  const Case cases[] = {
      {"Next", true, true, false, true, true, true, false},
      {"MainMenu", false, false, false, false, true, false, true},
      {"MainMenu, level panel authored shown", false, false, true, false, true, true, true},
      {"only nextPressed", true, false, false, true, true, false, true},
      {"only LevelPanelOn", false, true, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the menu opens, because the controllers read the flags in their first frame.
    GameManagerScript::nextPressed = c.nextPressed;
    MainMenuScript::LevelPanelOn = c.levelPanelOn;
    this->levelsAuthoredActive = c.levelsAuthored;
    this->openMenu();
    EXPECT_EQ(this->active("Levels"), this->kManager ? c.levels : c.levelsMms);
    EXPECT_EQ(this->active("Main"), this->kManager ? c.main : c.mainMms);
    // The menu reads the flags and leaves them for the game manager.
    EXPECT_EQ(GameManagerScript::nextPressed, c.nextPressed);
    EXPECT_EQ(MainMenuScript::LevelPanelOn, c.levelPanelOn);
  }
}

// Fixes the controller so that TEST_F can use the fixture's helpers directly, for behaviour the
// two do not share.
class MenuManagerTest : public MenuTest<MenuManager> {};
class MainMenuScriptTest : public MenuTest<MainMenuScript> {};

TEST_F(MenuManagerTest, PanelHandlers) {
  openMenu();
  // Both panels are switched on first; they start hidden, so otherwise Play could leave them alone
  // and still pass.
  obj("Canvas/Settings").setActive(true);
  obj("Canvas/Loading").setActive(true);
  call("Play");
  EXPECT_FALSE(active("Main"));
  EXPECT_TRUE(active("Levels"));
  EXPECT_FALSE(active("Settings"));
  EXPECT_FALSE(active("Loading"));

  // Play has just hidden the main panel. It is shown again so that the next check can tell whether
  // Settings leaves it alone.
  obj("Canvas/Main").setActive(true);
  call("Settings");
  EXPECT_TRUE(active("Settings"));
  EXPECT_TRUE(active("Main"));  // stays under the settings

  call("PlayLevel", 7);
  EXPECT_FALSE(active("Levels"));
  EXPECT_TRUE(active("Loading"));
  EXPECT_EQ(h.prefs.getInt("Level"), 7);

  // Closing by animation: the panel stays active, its animation answers the bool.
  call("CloseSettings");
  EXPECT_TRUE(obj("Canvas/Settings").getComponent<Animator>()->getBool("PauseMenuOff"));
  EXPECT_TRUE(active("Settings"));
  call("showAD");
  call("QuitPanel");
  // One advert each from showAD and QuitPanel; the panel switches and CloseSettings before them
  // showed none.
  EXPECT_EQ(h.adverts.interstitials(), (std::vector<int>{0, 0}));
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(MainMenuScriptTest, PanelHandlers) {
  openMenu();
  call("Play");
  EXPECT_TRUE(active("Levels"));
  EXPECT_FALSE(active("Main"));

  obj("Canvas/Main").setActive(true);
  call("Settings");
  EXPECT_TRUE(active("Settings"));
  // Here the settings replace the main panel, where MenuManager keeps it underneath.
  EXPECT_FALSE(active("Main"));

  call("StartLevelNo", 12);
  EXPECT_EQ(h.prefs.getInt("Level"), 12);
  EXPECT_FALSE(active("Levels"));
  EXPECT_TRUE(active("Loading"));

  // Comparing the whole store, and not single keys, shows that these handlers write nothing at
  // all.
  const auto before = h.prefs.values();
  for (const char* none : {"QuitPanel", "RateUs", "MoreGames"}) call(none);
  EXPECT_EQ(h.prefs.values(), before);
  EXPECT_TRUE(h.adverts.calls.empty());
  EXPECT_EQ(h.app.quits, 0);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(MainMenuScriptTest, GearboxIsStoredButNeverShownBack) {
  h.prefs.setString("Gearbox", "Manual");
  openMenu();
  EXPECT_FALSE(toggle("Manual").isOn());
  EXPECT_FALSE(toggle("Automatic").isOn());
  call("Settings");
  toggle("Automatic").tap();
  EXPECT_EQ(h.prefs.getString("Gearbox"), "Automatic");
  // The tap did store "Automatic", yet after reopening the toggle is off again: the start step
  // does not read this key.
  openMenu();
  EXPECT_FALSE(toggle("Automatic").isOn());
}

// The two controllers store the level number on opposite sides of the panel switch, which shows
// when the loading panel is missing: what was done before the failure stays done.
TEST(MenuOrder, StartingALevelWithoutLoadingPanel) {
  resetFrontendStatics();
  GameManagerScript::nextPressed = false;
  {
    test::Harness h;
    h.load("MainMenu", [](Scene& s) { buildMenu<MenuManager>(s, true); });
    h.frames(1);
    auto m = h.engine.scene().find("Menu")->getComponent<MenuManager>();
    // Removed after the first frame, so start ran with every reference in place and only the
    // handler meets the gap.
    m->LoadingPanel.reset();
    h.engine.callHandler(Ref<Behaviour>(m), "PlayLevel", 4);
    // MenuManager switches the panels first, so it fails before the level is written.
    // MainMenuScript below writes the level first, and the 4 is kept.
    EXPECT_FALSE(h.prefs.hasKey("Level"));
    EXPECT_TRUE(h.engine.log().contains("MissingReference in MenuManager.PlayLevel"));
  }
  {
    test::Harness h;
    h.load("MainMenu", [](Scene& s) { buildMenu<MainMenuScript>(s, true); });
    h.frames(1);
    auto m = h.engine.scene().find("Menu")->getComponent<MainMenuScript>();
    m->loadingPanel.reset();
    h.engine.callHandler(Ref<Behaviour>(m), "StartLevelNo", 4);
    EXPECT_EQ(h.prefs.getInt("Level"), 4);
    EXPECT_TRUE(h.engine.log().contains("MissingReference in MainMenuScript.StartLevelNo"));
  }
}

// The controllers run their start steps in different orders, which shows when the Good toggle
// (the fallback for an empty store) is missing: the steps before it stay done, the rest never run.
TEST(MenuOrder, StartStepsWithoutTheFallbackQualityToggle) {
  resetFrontendStatics();
  // Asks for the levels panel, so finding it hidden at the end proves that start stopped before
  // its panel step. LevelPanelOn does the same for the second controller.
  GameManagerScript::nextPressed = true;
  {
    test::Harness h;
    h.load("MainMenu", [](Scene& s) {
      buildMenu<MenuManager>(s, false);
      // Removed while the scene is being built, before the controller starts, so it is start
      // itself that fails.
      s.find("Menu")->getComponent<MenuManager>()->Good_Toogle.reset();
    });
    h.frames(1);
    EXPECT_TRUE(h.engine.log().contains("MissingReference in MenuManager.start"));
    EXPECT_EQ(h.prefs.getString("Controls"), "Arrows");
    // MenuManager had stored the default controls but not yet shown them, and the slider still has
    // its initial 0: quality comes before both steps.
    EXPECT_FALSE(h.engine.scene().find("Canvas/Settings/Arrow")->getComponent<Toggle>()->isOn());
    EXPECT_FLOAT_EQ(h.engine.scene().find("Canvas/Settings/Volume")->getComponent<Slider>()->value(), 0.0f);
    EXPECT_FALSE(h.engine.scene().find("Canvas/Levels")->activeSelf());
  }
  MainMenuScript::LevelPanelOn = true;
  {
    test::Harness h;
    h.load("MainMenu", [](Scene& s) {
      buildMenu<MainMenuScript>(s, false);
      s.find("Menu")->getComponent<MainMenuScript>()->Good_Toogle.reset();
    });
    h.frames(1);
    EXPECT_TRUE(h.engine.log().contains("MissingReference in MainMenuScript.start"));
    EXPECT_EQ(h.prefs.getString("Controls"), "Arrows");
    // MainMenuScript shows the controls and the volume before it turns to quality, so both are in
    // place and only the panel step is lost.
    EXPECT_TRUE(h.engine.scene().find("Canvas/Settings/Arrow")->getComponent<Toggle>()->isOn());
    EXPECT_FLOAT_EQ(h.engine.scene().find("Canvas/Settings/Volume")->getComponent<Slider>()->value(), 0.5f);
    EXPECT_FALSE(h.engine.scene().find("Canvas/Levels")->activeSelf());
  }
  // A plain TEST has no TearDown, so the static flags set above are put back by hand.
  resetFrontendStatics();
  GameManagerScript::nextPressed = false;
}

}  // namespace
}  // namespace sc
