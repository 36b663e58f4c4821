/*
 * Runs the menu by switching panel objects and writing the player's choices to the preferences. At
 * start the stored settings are put on the slider and toggles; from then on the handlers store
 * each choice as it is made, except the volume, which is stored when the settings panel closes.
 * Choosing a job stores it and shows the loading panel; no scene is loaded from here.
 */
#include "frontend/MainMenuScript.h"

#include "frontend/MenuSettings.h"
#include "gameplay/GameManagerScript.h"
#include "platform/Services.h"

namespace sc {

// A second name for the game manager's flag, not a copy: a write through either name changes both,
// so resetStatics clears the game manager's flag too.
bool& MainMenuScript::LevelPanelOn = GameManagerScript::menuOpensLevelPanel;

void MainMenuScript::describe(Describe<MainMenuScript>& d) {
  d.field("SettingPanel", &MainMenuScript::SettingPanel);
  d.field("LevelPanel", &MainMenuScript::LevelPanel);
  d.field("MainMenuPanel", &MainMenuScript::MainMenuPanel);
  d.field("loadingPanel", &MainMenuScript::loadingPanel);
  d.field("Music", &MainMenuScript::Music);
  d.field("MusicMain", &MainMenuScript::MusicMain);
  d.field("Steering_Toggle", &MainMenuScript::Steering_Toggle);
  d.field("Tilt_Toggle", &MainMenuScript::Tilt_Toggle);
  d.field("Arrow_Toggle", &MainMenuScript::Arrow_Toggle);
  d.field("Automatic_Toggle", &MainMenuScript::Automatic_Toggle);
  d.field("manual_Toggle", &MainMenuScript::manual_Toggle);
  d.field("Fasest_Toogle", &MainMenuScript::Fasest_Toogle);
  d.field("Fast_Toogle", &MainMenuScript::Fast_Toogle);
  d.field("Good_Toogle", &MainMenuScript::Good_Toogle);
  d.field("Beautiful_Toogle", &MainMenuScript::Beautiful_Toogle);
  d.field("Fantastic_Toogle", &MainMenuScript::Fantastic_Toogle);

  d.handler("Play", &MainMenuScript::Play);
  d.handler("Settings", &MainMenuScript::Settings);
  d.handler("CloseSettingPanel", &MainMenuScript::CloseSettingPanel);
  d.handler("StartLevelNo", &MainMenuScript::StartLevelNo);
  d.handler("StartBonusNo", &MainMenuScript::StartBonusNo);
  d.handler("Quit", &MainMenuScript::Quit);
  d.handler("QuitPanel", &MainMenuScript::QuitPanel);
  d.handler("RateUs", &MainMenuScript::RateUs);
  d.handler("MoreGames", &MainMenuScript::MoreGames);
  d.handler("fastet", &MainMenuScript::fastet);
  d.handler("Fast", &MainMenuScript::Fast);
  d.handler("Good", &MainMenuScript::Good);
  d.handler("Beautiful", &MainMenuScript::Beautiful);
  d.handler("Fantastic", &MainMenuScript::Fantastic);
  d.handler("Arrows", &MainMenuScript::Arrows);
  d.handler("Steering", &MainMenuScript::Steering);
  d.handler("TiltA", &MainMenuScript::TiltA);
  d.handler("AutomaticGear", &MainMenuScript::AutomaticGear);
  d.handler("ManualGear", &MainMenuScript::ManualGear);
}

void MainMenuScript::start() {
  // The slider has to hold the stored volume before the first update, which copies the slider to
  // the music.
  menu::showStoredVolume(prefs(), *Music);
  // Comes before the toggles are shown, so that with no control mode stored the default is already
  // there to be read and the Arrows toggle goes on.
  menu::defaultControls(prefs());
  menu::showStoredControls(*this);
  // The two toggle helpers are templates that reach the toggles by member name, so renaming a
  // toggle here means renaming it in MenuSettings.h and MenuManager as well.
  menu::showStoredQuality(*this);
  // Coming back through Next: open on the level choice. Otherwise the panels stay as authored.
  if (LevelPanelOn) {
    LevelPanel->setActive(true);
    MainMenuPanel->setActive(false);
  }
}

// Copied every frame, so dragging the slider is heard at once, before anything is stored.
void MainMenuScript::update() { MusicMain->volume = Music->value(); }

void MainMenuScript::Play() {
  LevelPanel->setActive(true);
  MainMenuPanel->setActive(false);
}

void MainMenuScript::Settings() {
  SettingPanel->setActive(true);
  MainMenuPanel->setActive(false);
}

void MainMenuScript::CloseSettingPanel() {
  SettingPanel->setActive(false);
  MainMenuPanel->setActive(true);
  // The music's volume as the last frame set it from the slider.
  prefs().setFloat(PrefKeys::Volume, MusicMain->volume);
}

// The choice is stored before the loading panel goes on, so a Loadiing that starts with the panel
// finds it. The bonus job has to be zero by then, because Loadiing looks at it first: with level 5
// chosen and bonus 2 still stored, it would load the bonus scene.
void MainMenuScript::StartLevelNo(int n) {
  prefs().setInt(PrefKeys::Level, n);
  // A level, not a bonus job (written only when a bonus job was the last choice).
  if (prefs().getInt(PrefKeys::BonusJob, 0) != 0) prefs().setInt(PrefKeys::BonusJob, 0);
  LevelPanel->setActive(false);
  loadingPanel->setActive(true);
}

// The level number can stay as it is, since a bonus job above zero takes precedence over it in
// Loadiing.
void MainMenuScript::StartBonusNo(int n) {
  prefs().setInt(PrefKeys::BonusJob, n);
  LevelPanel->setActive(false);
  loadingPanel->setActive(true);
}

// Without an app service quitting is allowed; with one, its answer decides.
void MainMenuScript::Quit() {
  if (App* app = services().app; !app || app->canQuit()) engine().quit();
}

// When a choice moves from Fast to Good, Fast may be called with false and Good with true; only
// the second call has an effect.
void MainMenuScript::fastet(bool on) { menu::chooseQuality(*this, on, menu::kFastest); }
void MainMenuScript::Fast(bool on) { menu::chooseQuality(*this, on, menu::kFast); }
void MainMenuScript::Good(bool on) { menu::chooseQuality(*this, on, menu::kGood); }
void MainMenuScript::Beautiful(bool on) { menu::chooseQuality(*this, on, menu::kBeautiful); }
void MainMenuScript::Fantastic(bool on) { menu::chooseQuality(*this, on, menu::kFantastic); }
// Arrows, Steering and TiltA write the same key, so the last one turned on is the mode kept.
void MainMenuScript::Arrows(bool on) { menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsArrows); }
void MainMenuScript::Steering(bool on) {
  menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsSteering);
}
void MainMenuScript::TiltA(bool on) { menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsTilt); }
// The gearbox has its own key, so this choice and the control mode do not disturb each other.
void MainMenuScript::AutomaticGear(bool on) {
  menu::chooseString(*this, on, PrefKeys::Gearbox, PrefKeys::GearboxAutomatic);
}
void MainMenuScript::ManualGear(bool on) { menu::chooseString(*this, on, PrefKeys::Gearbox, PrefKeys::GearboxManual); }

}  // namespace sc
