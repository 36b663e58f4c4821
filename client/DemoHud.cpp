/*
 * Keeps the demo's on-screen controls live: update() refreshes sound level, countdown and bar each
 * frame, while the handlers answer presses and toggles. Music only flips a flag, which the next
 * update() turns into a volume. The object references must be wired before the first update().
 */
#include "client/DemoHud.h"

#include <cmath>
#include <cstdio>

#include "client/DemoScene.h"
#include "platform/Engine.h"

namespace sc::client {

// Bindings find handlers by these strings, so a renamed one must change in the scene builder too.
void DemoHud::describe(Describe<DemoHud>& d) {
  d.field("settingsCard", &DemoHud::settingsCard);
  d.field("pausedLabel", &DemoHud::pausedLabel);
  d.field("musicImage", &DemoHud::musicImage);
  d.field("musicOn", &DemoHud::musicOn);
  d.field("musicOff", &DemoHud::musicOff);
  d.field("volume", &DemoHud::volume);
  d.field("timerText", &DemoHud::timerText);
  d.field("progressFill", &DemoHud::progressFill);
  d.field("cameraObject", &DemoHud::cameraObject);
  d.field("secondsLeft", &DemoHud::secondsLeft);
  d.handler("Pause", &DemoHud::Pause);
  d.handler("Music", &DemoHud::Music);
  d.handler("CameraView", &DemoHud::CameraView);
  d.handler("Settings", &DemoHud::Settings);
  d.handler("Fast", &DemoHud::Fast);
  d.handler("Good", &DemoHud::Good);
  d.handler("Fantastic", &DemoHud::Fantastic);
}

void DemoHud::update() {
  engine().setListenerVolume(musicOn_ ? volume->value() : 0.0f);
  if (secondsLeft > 0) secondsLeft = std::max(0.0f, secondsLeft - time().deltaTime());
  // Rounded up, so 164.2 seconds left still reads 02:45 and 00:00 shows only at zero.
  int s = static_cast<int>(std::ceil(secondsLeft));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  timerText->text = buf;
  // Swings between 0.35 and 0.65, once in about 12.6 seconds.
  progressFill->setFillAmount(0.35f + 0.3f * (0.5f + 0.5f * std::sin(static_cast<float>(time().time()) * 0.5f)));
}

void DemoHud::Pause() {
  ++pauses;
  // The state after this press; resuming sets the scale to 1, whatever it was before.
  bool paused = time().timeScale() > 0;
  time().setTimeScale(paused ? 0.0f : 1.0f);
  pausedLabel->setActive(paused);
}

void DemoHud::Music() {
  ++musicPresses;
  musicOn_ = !musicOn_;
  musicImage->sprite = musicOn_ ? musicOn : musicOff;
}

void DemoHud::CameraView() {
  ++cameraPresses;
  // Eye and the point looked at: the site, the city from above, the truck close up.
  static const Vec3 kViews[][2] = {
      {{-26, 17, -34}, {2, 2, 2}}, {{60, 90, -140}, {0, 0, 20}}, {{-9, 4, -12}, {0, 2, -1}}};
  // View 0 is the pose the scene starts in, so the first press shows view 1.
  view_ = (view_ + 1) % 3;
  Transform& t = cameraObject->transform();
  t.setPosition(kViews[view_][0]);
  t.setEulerAngles(lookEuler(kViews[view_][0], kViews[view_][1]));
}

void DemoHud::Settings() { settingsCard->setActive(!settingsCard->activeSelf()); }

// Acts only on true, so a toggle going off cannot override the level another one chose.
void DemoHud::Fast(bool on) {
  if (on) engine().setQualityLevel(1, true);
}
void DemoHud::Good(bool on) {
  if (on) engine().setQualityLevel(3, true);
}
void DemoHud::Fantastic(bool on) {
  if (on) engine().setQualityLevel(5, true);
}

}  // namespace sc::client
