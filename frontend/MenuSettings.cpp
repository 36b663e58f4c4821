/*
 * Writes settings choices to the preferences; a quality choice is also applied to the engine at
 * once, while other strings are only stored.
 */
#include "frontend/MenuSettings.h"

namespace sc::menu {

void chooseQuality(Behaviour& b, bool on, const QualityChoice& q) {
  if (!on) return;
  b.prefs().setString(PrefKeys::Quality, q.name);
  b.engine().setQualityLevel(q.level, true);
}

void chooseString(Behaviour& b, bool on, const char* key, const char* value) {
  if (!on) return;
  b.prefs().setString(key, value);
}

void defaultControls(Prefs& p) {
  if (p.getString(PrefKeys::Controls).empty()) p.setString(PrefKeys::Controls, PrefKeys::ControlsArrows);
}

void showStoredVolume(Prefs& p, Slider& music) {
  // The maximum is set first, so the value is placed on the new range.
  music.setMaxValue(1);
  music.setValue(p.getFloat(PrefKeys::Volume, PrefKeys::DefaultVolume));
}

}  // namespace sc::menu
