#pragma once
// What the two menu controllers share: the stored settings shown on the settings panel at start,
// and the toggle handlers that store a choice. Both controllers name their toggles alike, so the
// helpers take the controller itself.
#include <string>

#include "gameplay/PrefKeys.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc::menu {

// The presets of PrefKeys, by the toggle each belongs to.
using QualityChoice = PrefKeys::QualityPreset;
inline constexpr const QualityChoice& kFastest = PrefKeys::QualityPresets[0];
inline constexpr const QualityChoice& kFast = PrefKeys::QualityPresets[1];
inline constexpr const QualityChoice& kGood = PrefKeys::QualityPresets[2];
inline constexpr const QualityChoice& kBeautiful = PrefKeys::QualityPresets[3];
inline constexpr const QualityChoice& kFantastic = PrefKeys::QualityPresets[4];

// A toggle handler only acts when the toggle turns on; turning one off stores nothing.
void chooseQuality(Behaviour& b, bool on, const QualityChoice& q);
void chooseString(Behaviour& b, bool on, const char* key, const char* value);

// "Controls" starts as "Arrows" when nothing (or an empty string) is stored.
void defaultControls(Prefs& p);

// Slider range 0..1 and the stored music volume.
void showStoredVolume(Prefs& p, Slider& music);

// The stored quality's toggle goes on and its level is applied. Anything that is not one of the
// other four names, an absent key included, means Good; the stored value is left as it is.
template <class M>
void showStoredQuality(M& m) {
  const std::string q = m.prefs().getString(PrefKeys::Quality);
  const QualityChoice* choice = &kGood;
  Ref<Toggle>* toggle = &m.Good_Toogle;
  if (q == kFastest.name) {
    choice = &kFastest;
    toggle = &m.Fasest_Toogle;
  } else if (q == kFast.name) {
    choice = &kFast;
    toggle = &m.Fast_Toogle;
  } else if (q == kBeautiful.name) {
    choice = &kBeautiful;
    toggle = &m.Beautiful_Toogle;
  } else if (q == kFantastic.name) {
    choice = &kFantastic;
    toggle = &m.Fantastic_Toogle;
  }
  (*toggle)->setIsOn(true);  // silent: the handlers must not store anything at start
  m.engine().setQualityLevel(choice->level, true);
}

// The stored control mode's toggle goes on; an unknown mode turns none on.
template <class M>
void showStoredControls(M& m) {
  const std::string c = m.prefs().getString(PrefKeys::Controls);
  if (c == PrefKeys::ControlsArrows) m.Arrow_Toggle->setIsOn(true);
  else if (c == PrefKeys::ControlsSteering) m.Steering_Toggle->setIsOn(true);
  else if (c == PrefKeys::ControlsTilt) m.Tilt_Toggle->setIsOn(true);
}

}  // namespace sc::menu
