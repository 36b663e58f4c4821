/*
 * Runs the menu panels, the stored settings, the adverts and quitting. At start it brings up the
 * advert service, restores normal time and puts the stored settings on the controls, then fits the
 * level panel and the Quit button to the situation. Each frame it polls Escape, the volume slider
 * and the tilt note, while the handlers switch panels and store choices. Both ways of closing the
 * settings end in an advert request, and every way of quitting asks canQuit first.
 */
#include "frontend/MenuManager.h"

#include "frontend/MenuSettings.h"
#include "gameplay/GameManagerScript.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Services.h"

namespace sc {

void MenuManager::describe(Describe<MenuManager>& d) {
  d.field("mainMenuPanel", &MenuManager::mainMenuPanel);
  d.field("levelSelectionPanel", &MenuManager::levelSelectionPanel);
  d.field("settingsPanel", &MenuManager::settingsPanel);
  d.field("LoadingPanel", &MenuManager::LoadingPanel);
  d.field("Music", &MenuManager::Music);
  d.field("MusicMain", &MenuManager::MusicMain);
  d.field("Fasest_Toogle", &MenuManager::Fasest_Toogle);
  d.field("Fast_Toogle", &MenuManager::Fast_Toogle);
  d.field("Good_Toogle", &MenuManager::Good_Toogle);
  d.field("Beautiful_Toogle", &MenuManager::Beautiful_Toogle);
  d.field("Fantastic_Toogle", &MenuManager::Fantastic_Toogle);
  d.field("Steering_Toggle", &MenuManager::Steering_Toggle);
  d.field("Tilt_Toggle", &MenuManager::Tilt_Toggle);
  d.field("Tilt_Note", &MenuManager::Tilt_Note);
  d.field("Quit_Button", &MenuManager::Quit_Button);
  d.field("Arrow_Toggle", &MenuManager::Arrow_Toggle);

  d.handler("Play", &MenuManager::Play);
  d.handler("Settings", &MenuManager::Settings);
  d.handler("PlayLevel", &MenuManager::PlayLevel);
  d.handler("PlayBonus", &MenuManager::PlayBonus);
  d.handler("CloseSettings", &MenuManager::CloseSettings);
  d.handler("CloseSettingPanel", &MenuManager::CloseSettingPanel);
  d.handler("showAD", &MenuManager::showAD);
  d.handler("Quit", &MenuManager::Quit);
  d.handler("QuitPanel", &MenuManager::QuitPanel);
  d.handler("fastet", &MenuManager::fastet);
  d.handler("Fast", &MenuManager::Fast);
  d.handler("Good", &MenuManager::Good);
  d.handler("Beautiful", &MenuManager::Beautiful);
  d.handler("Fantastic", &MenuManager::Fantastic);
  d.handler("Arrows", &MenuManager::Arrows);
  d.handler("Steering", &MenuManager::Steering);
  d.handler("TiltA", &MenuManager::TiltA);
}

void MenuManager::start() {
  // A build without an advert service simply shows none.
  if (Adverts* ads = services().adverts) ads->initialize(true);
  // Whatever time scale was in force before, the menu runs at normal speed.
  time().setTimeScale(1);
  // The default has to be stored before showStoredControls reads the mode, or no control toggle
  // would go on when none was stored.
  menu::defaultControls(prefs());
  menu::showStoredQuality(*this);
  menu::showStoredControls(*this);
  menu::showStoredVolume(prefs(), *Music);
  // The level choice follows the flag both ways: a return through the main menu button hides it
  // even where the scene authored it shown.
  levelSelectionPanel->setActive(GameManagerScript::nextPressed);
  // The button is optional and its place in the row is settled once, here; Escape and Quit ask
  // canQuit again when they are used.
  if (Quit_Button && !canQuit()) hideQuit();
}

// The row Quit stands in keeps its middle: the buttons beside it move half its offset its way.
void MenuManager::hideQuit() {
  // One object can carry several widgets, such as a picture and a text, and they all have to move
  // together.
  auto widgetsOf = [](GameObject& o) {
    std::vector<Widget*> out;
    for (auto& c : o.components())
      if (auto* w = dynamic_cast<Widget*>(c.get())) out.push_back(w);
    return out;
  };
  std::vector<Widget*> quit = widgetsOf(*Quit_Button);
  // The first widget's x stands for the whole button. With buttons at -200, 0 and Quit at 200, the
  // shift is 100 and the other two end at -100 and 100, again centred on 0. A Quit on the left
  // gives a negative shift and works the same way.
  const float shift = quit.empty() ? 0.0f : quit.front()->rect.position.x / 2;
  Quit_Button->setActive(false);
  Transform* row = Quit_Button->transform().parent();
  // With no parent there is no row, and with Quit at the middle the others are already balanced
  // around it.
  if (!row || shift == 0) return;
  // Only direct children of the row move. The shift is added to their positions, so a second call
  // would move them again; start calls this once.
  for (Transform* t : row->children())
    if (&t->gameObject() != Quit_Button.tryGet())
      for (Widget* w : widgetsOf(t->gameObject())) w->rect.position.x += shift;
}

// A build without an app service counts as able to quit.
bool MenuManager::canQuit() {
  App* app = services().app;
  return !app || app->canQuit();
}

void MenuManager::update() {
  if (input().getKeyDown(KeyCode::Escape) && canQuit()) engine().quit();
  MusicMain->volume = Music->value();
  // Worked out every frame, so the note follows both the toggle and the sensor. The note may be
  // left unset, and an unset tilt toggle counts as tilt not chosen.
  if (Tilt_Note) Tilt_Note->setActive(Tilt_Toggle && Tilt_Toggle->isOn() && !input().tiltAvailable());
}

// Sets all four panels, so the result is the same whichever of them was up before.
void MenuManager::Play() {
  mainMenuPanel->setActive(false);
  levelSelectionPanel->setActive(true);
  settingsPanel->setActive(false);
  LoadingPanel->setActive(false);
}

void MenuManager::Settings() { settingsPanel->setActive(true); }

// The stored bonus job must go back to zero, because Loadiing prefers it to the level when it
// picks the tip, the picture and the scene.
void MenuManager::PlayLevel(int n) {
  levelSelectionPanel->setActive(false);
  LoadingPanel->setActive(true);
  prefs().setInt(PrefKeys::Level, n);
  // A level, not a bonus job (written only when a bonus job was the last choice).
  if (prefs().getInt(PrefKeys::BonusJob, 0) != 0) prefs().setInt(PrefKeys::BonusJob, 0);
}

void MenuManager::PlayBonus(int n) {
  levelSelectionPanel->setActive(false);
  LoadingPanel->setActive(true);
  prefs().setInt(PrefKeys::BonusJob, n);
}

// The panel object stays active here, since it could not play its closing animation once
// deactivated.
void MenuManager::CloseSettings() {
  // The panel's own animation closes it in reply to the bool.
  settingsPanel->getComponent<Animator>()->setBool("PauseMenuOff", true);
  showAD();
}

// Closes at once, without the animation, and is the handler that stores the volume.
void MenuManager::CloseSettingPanel() {
  settingsPanel->setActive(false);
  mainMenuPanel->setActive(true);
  // The music's volume as the last frame set it from the slider.
  prefs().setFloat(PrefKeys::Volume, MusicMain->volume);
  showAD();
}

// Does nothing without an advert service. Placement 0 is the menu's own; the loading screen asks
// for 1 and 5.
void MenuManager::showAD() {
  if (Adverts* ads = services().adverts) ads->showInterstitial(0);
}

void MenuManager::Quit() {
  if (canQuit()) engine().quit();
}

// Each handler differs only in the preset it passes, which must be the one showStoredQuality pairs
// with the same toggle, or the next start would light another toggle.
void MenuManager::fastet(bool on) { menu::chooseQuality(*this, on, menu::kFastest); }
void MenuManager::Fast(bool on) { menu::chooseQuality(*this, on, menu::kFast); }
void MenuManager::Good(bool on) { menu::chooseQuality(*this, on, menu::kGood); }
void MenuManager::Beautiful(bool on) { menu::chooseQuality(*this, on, menu::kBeautiful); }
void MenuManager::Fantastic(bool on) { menu::chooseQuality(*this, on, menu::kFantastic); }
// These three share one key, so a new mode replaces the old one.
void MenuManager::Arrows(bool on) { menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsArrows); }
void MenuManager::Steering(bool on) { menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsSteering); }
void MenuManager::TiltA(bool on) { menu::chooseString(*this, on, PrefKeys::Controls, PrefKeys::ControlsTilt); }

}  // namespace sc
