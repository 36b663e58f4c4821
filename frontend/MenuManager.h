#pragma once
// The menu controller that keeps the main panel under the others, initialises the advert service
// and quits on Escape; the alternative to MainMenuScript.
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class MenuManager : public Behaviour {
  SC_BEHAVIOUR(MenuManager)

 public:
  static void describe(Describe<MenuManager>& d);

  Ref<GameObject> mainMenuPanel, levelSelectionPanel;
  Ref<GameObject> settingsPanel;  // its animator has the bool "PauseMenuOff"
  Ref<GameObject> LoadingPanel;
  Ref<Slider> Music;
  Ref<AudioSource> MusicMain;
  Ref<Toggle> Fasest_Toogle, Fast_Toogle, Good_Toogle, Beautiful_Toogle, Fantastic_Toogle;
  Ref<Toggle> Steering_Toggle, Tilt_Toggle, Arrow_Toggle;
  Ref<GameObject> Tilt_Note;    // shown while tilt is chosen on a device without a motion sensor
  Ref<GameObject> Quit_Button;  // hidden where the game cannot quit

  void start() override;
  void update() override;
  bool canQuit();
  void hideQuit();

  void Play();
  void Settings();
  void PlayLevel(int n);
  // A bonus job's tile: the job is stored (sc.bonusJob) and "Level" is left as it was.
  void PlayBonus(int n);
  void CloseSettings();
  void CloseSettingPanel();
  void showAD();
  void Quit();
  void QuitPanel() {}
  void fastet(bool on);
  void Fast(bool on);
  void Good(bool on);
  void Beautiful(bool on);
  void Fantastic(bool on);
  void Arrows(bool on);
  void Steering(bool on);
  void TiltA(bool on);
};

}  // namespace sc
