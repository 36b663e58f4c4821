#pragma once
// Keys of the preferences store, and the fixed values some of them hold. Keys are exact and
// case-sensitive; each is always read and written with the one type noted here.
#include <string_view>

namespace sc::PrefKeys {

// int 1..12: the level last chosen on the level selection; the gameplay scene plays it.
inline constexpr const char* Level = "Level";
// int 1..13: highest unlocked level; only the game manager raises it.
inline constexpr const char* JeepLevelCompleted = "jeepLevelCompleted";
// float 0..1: music volume from the settings slider.
inline constexpr const char* Volume = "Volume";
// string: steering method, one of the three Controls* values.
inline constexpr const char* Controls = "Controls";
// string: graphics preset, one of the five Quality* names.
inline constexpr const char* Quality = "Quality";
// string: "Automatic" or "Manual"; stored by the settings screen, read by nothing.
inline constexpr const char* Gearbox = "Gearbox";
// int: bricks removed in the current demolition attempt; zeroed at every gameplay load.
inline constexpr const char* BrickCount = "BrickCount";
// Keys of this game's own additions all start with "sc.", which no other key does.
// float 0..1: volume of every sound but the music (window build).
inline constexpr const char* EffectsVolume = "sc.effectsVolume";
// float: how fast the keyboard's arrows turn the wheel, steering travel per second.
inline constexpr const char* KeySteerSpeed = "sc.keySteerSpeed";
// string, a key's name ("W", "Space", "Alpha1"): the keyboard key of one action, under this
// prefix and the action's id ("sc.bind.boomUp"). Absent means the action's default key.
inline constexpr const char* KeyBindingPrefix = "sc.bind.";
// int, 1 once the first crane job's guide has been seen to its end or skipped (absent: not yet).
inline constexpr const char* CraneGuideSeen = "sc.craneGuideSeen";
// float, seconds: the most time left on completing level N, under this prefix and N.
inline constexpr const char* BestTimeLeftPrefix = "sc.bestTimeLeft.";
// int 1..3: the most stars earned on level N, under this prefix and N.
inline constexpr const char* StarsPrefix = "sc.stars.";
// int: 0 hides the ghost of a level's best run on the next attempt; anything else (or none)
// shows it.
inline constexpr const char* Ghost = "sc.ghost";

// int 0..6: the bonus job the gameplay scene plays; 0 (or absent) plays the level under "Level".
// The bonus tiles store their job's number, the level tiles 0; "Level" is left as it was.
inline constexpr const char* BonusJob = "sc.bonusJob";
// float, seconds / int 1..3: the most time left and the most stars on completing bonus job N.
inline constexpr const char* BonusBestTimeLeftPrefix = "sc.bonusBestTimeLeft.";
inline constexpr const char* BonusStarsPrefix = "sc.bonusStars.";

// The keys whose value only ever rises: the unlocked level and each level's and bonus job's best
// time and stars.
// Two copies of the store (another tab, a file set aside) merge by keeping the higher value.
inline bool onlyRises(std::string_view key) {
  return key == JeepLevelCompleted || key.starts_with(BestTimeLeftPrefix) || key.starts_with(StarsPrefix) ||
         key.starts_with(BonusBestTimeLeftPrefix) || key.starts_with(BonusStarsPrefix);
}

inline constexpr const char* ControlsArrows = "Arrows";
inline constexpr const char* ControlsSteering = "Steering";
inline constexpr const char* ControlsTilt = "Tilt";

inline constexpr const char* QualityFastest = "Fastest";      // level 0
inline constexpr const char* QualityFast = "Fast";            // level 1
inline constexpr const char* QualityGood = "Good";            // level 3, also the fallback
inline constexpr const char* QualityBeautiful = "Beautiful";  // level 4
inline constexpr const char* QualityFantastic = "Fantastic";  // level 5

// The quality presets the settings offer: the stored name and the quality level it applies
// (level 2 is never offered).
struct QualityPreset {
  const char* name;
  int level;
};
inline constexpr QualityPreset QualityPresets[] = {
    {QualityFastest, 0}, {QualityFast, 1}, {QualityGood, 3}, {QualityBeautiful, 4}, {QualityFantastic, 5}};
// The level of a stored quality name; anything else, an absent key included, means Good.
inline int qualityLevelOf(std::string_view name) {
  for (const QualityPreset& q : QualityPresets)
    if (name == q.name) return q.level;
  return 3;
}

inline constexpr const char* GearboxAutomatic = "Automatic";
inline constexpr const char* GearboxManual = "Manual";

// Unlock badges use their parent object's name as the key; only this exact value unlocks.
inline constexpr const char* Unlocked = "Unlocked";
inline constexpr const char* LockedDefault = "locked";

// Defaults at the read sites that name one.
inline constexpr int DefaultLevel = 1;
inline constexpr int DefaultLevelCompleted = 1;
inline constexpr float DefaultVolume = 0.5f;

}  // namespace sc::PrefKeys
