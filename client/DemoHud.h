#pragma once
// The demo HUD's handlers: pause, music, camera, settings card, quality choices; the volume
// slider is read every frame like the game's menu does.
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc::client {

class DemoHud : public Behaviour {
  SC_BEHAVIOUR(DemoHud)

 public:
  static void describe(Describe<DemoHud>& d);

  Ref<GameObject> settingsCard, pausedLabel;
  Ref<Image> musicImage;
  Ref<Sprite> musicOn, musicOff;
  Ref<Slider> volume;
  Ref<Text> timerText;
  Ref<Image> progressFill;
  Ref<GameObject> cameraObject;
  float secondsLeft = 165;

  // Counters the tests read.
  int pauses = 0, musicPresses = 0, cameraPresses = 0;

  void update() override;
  void Pause();
  void Music();
  void CameraView();
  void Settings();
  void Fast(bool on);
  void Good(bool on);
  void Fantastic(bool on);

 private:
  bool musicOn_ = true;
  int view_ = 0;
};

}  // namespace sc::client
