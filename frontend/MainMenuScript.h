#pragma once
// The menu controller that switches panels by hiding the main panel; the alternative to
// MenuManager. It leaves the advert service and the time scale alone, and ignores Escape.
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class MainMenuScript : public Behaviour {
  SC_BEHAVIOUR(MainMenuScript)

 public:
  static void describe(Describe<MainMenuScript>& d);

  Ref<GameObject> SettingPanel, LevelPanel, MainMenuPanel, loadingPanel;
  Ref<Slider> Music;
  Ref<AudioSource> MusicMain;
  Ref<Toggle> Steering_Toggle, Tilt_Toggle, Arrow_Toggle;
  // Shown as the scene authored them; the stored gearbox is never read back.
  Ref<Toggle> Automatic_Toggle, manual_Toggle;
  Ref<Toggle> Fasest_Toogle, Fast_Toogle, Good_Toogle, Beautiful_Toogle, Fantastic_Toogle;

  // When set, the menu opens on the level panel; written by the game manager only, which owns
  // the flag (GameManagerScript::menuOpensLevelPanel); this is its name on the menu's side.
  static bool& LevelPanelOn;
  static void resetStatics() { LevelPanelOn = false; }

  void start() override;
  void update() override;

  void Play();
  void Settings();
  void CloseSettingPanel();
  void StartLevelNo(int n);
  void StartBonusNo(int n);  // as MenuManager::PlayBonus
  void Quit();
  void QuitPanel() {}
  void RateUs() {}
  void MoreGames() {}
  void fastet(bool on);
  void Fast(bool on);
  void Good(bool on);
  void Beautiful(bool on);
  void Fantastic(bool on);
  void Arrows(bool on);
  void Steering(bool on);
  void TiltA(bool on);
  void AutomaticGear(bool on);
  void ManualGear(bool on);
};

}  // namespace sc
