/*
 * Holds one key for each action, stores the set in the prefs and maps between the keys now bound
 * and the default codes of the actions. An action's number is the common index: it selects the id
 * used for storage, the default code and the entry in keys_. The lookups rely on no two actions
 * sharing a key and none holding a reserved one; load checks stored data for both before taking it
 * over, and bind keeps them by refusing or swapping.
 */
#include "gameplay/KeyBindings.h"

#include <cstdio>

#include "gameplay/PrefKeys.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace sc {

namespace {
// Driving first, then the operator pad, in the order the keys panel lists them.
constexpr std::array<KeyAction, KeyBindings::kCount> kActions = {{
    {"accelerate", "ACCELERATE", KeyCode::W},
    {"brake", "BRAKE / REVERSE", KeyCode::S},
    {"steerLeft", "STEER LEFT", KeyCode::A},
    {"steerRight", "STEER RIGHT", KeyCode::D},
    {"handbrake", "HANDBRAKE", KeyCode::Space},
    {"turnLeft", "TURN LEFT", KeyCode::J},
    {"turnRight", "TURN RIGHT", KeyCode::L},
    {"boomUp", "BOOM UP", KeyCode::I},
    {"boomDown", "BOOM DOWN", KeyCode::K},
    {"armOut", "ARM OUT", KeyCode::U},
    {"armIn", "ARM IN", KeyCode::O},
    {"hookUp", "HOOK UP", KeyCode::M},
    {"hookDown", "HOOK DOWN", KeyCode::N},
}};
}  // namespace

const std::array<KeyAction, KeyBindings::kCount>& KeyBindings::actions() { return kActions; }

// The id is part of the stored name, so changing an id in the table loses the key saved under the
// old one. The number is not checked here and must be from 0 to kCount - 1.
std::string KeyBindings::prefKey(int action) {
  return std::string(PrefKeys::KeyBindingPrefix) + kActions[static_cast<std::size_t>(action)].id;
}

// None and Count are refused along with the real keys, so neither marker can end up as a binding.
// Both load and bind ask this.
bool KeyBindings::reserved(KeyCode k) {
  switch (k) {
    case KeyCode::None:
    case KeyCode::Escape:
    case KeyCode::Tab:
    case KeyCode::Return:
    case KeyCode::F11:
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
    case KeyCode::Count: return true;
    default: return false;
  }
}

std::string KeyBindings::displayName(KeyCode k) {
  const int i = static_cast<int>(k);
  // Relies on the digit codes being consecutive: Alpha7 minus Alpha0 gives "7".
  if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9) return std::to_string(i - static_cast<int>(KeyCode::Alpha0));
  if (k >= KeyCode::Keypad0 && k <= KeyCode::Keypad9)
    return "Num " + std::to_string(i - static_cast<int>(KeyCode::Keypad0));
  switch (k) {
    case KeyCode::KeypadPlus: return "Num +";
    case KeyCode::KeypadMinus: return "Num -";
    case KeyCode::LeftShift: return "L Shift";
    case KeyCode::RightShift: return "R Shift";
    case KeyCode::LeftControl: return "L Ctrl";
    case KeyCode::RightControl: return "R Ctrl";
    case KeyCode::PageUp: return "PgUp";
    case KeyCode::PageDown: return "PgDn";
    case KeyCode::Backspace: return "Bksp";
    case KeyCode::Delete: return "Del";
    case KeyCode::Insert: return "Ins";
    case KeyCode::Escape: return "Esc";
    // These labels are only for show; save writes keyName, which load turns back with keyFromName.
    default: return std::string(keyName(k));
  }
}

KeyBindings::KeyBindings() { reset(); }

void KeyBindings::reset() {
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i] = kActions[i].code;
}

void KeyBindings::load(const Prefs& prefs, Log* log) {
  reset();
  // Works on a copy, so the early return below leaves keys_ at the defaults that reset has just
  // set.
  std::array<KeyCode, kCount> stored = keys_;
  for (int a = 0; a < kCount; ++a) {
    const std::string key = prefKey(a);
    if (!prefs.hasKey(key)) continue;
    const PrefType type = prefs.typeOf(key);
    const std::string name = type == PrefType::String ? prefs.getString(key) : std::string();
    const std::optional<KeyCode> k = keyFromName(name);
    if (!k || reserved(*k)) {
      // What is stored, as it is: a number is shown as one, a text quoted, trimmed and escaped.
      std::string shown = Log::quote(name);
      if (type == PrefType::Int) shown = "the number " + std::to_string(prefs.getInt(key));
      if (type == PrefType::Float) {
        char buf[32];
        // %g drops trailing zeros: 2.5 is logged as 2.5, where std::to_string would give 2.500000.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(prefs.getFloat(key)));
        shown = std::string("the number ") + buf;
      }
      if (log)
        log->warn("Key binding " + key + ": " + shown + " is no key it can take; using its default " +
                  displayName(kActions[static_cast<std::size_t>(a)].code));
      continue;
    }
    stored[static_cast<std::size_t>(a)] = *k;
  }
  // Two actions on one key (a store edited by hand): the later ones go back to their defaults,
  // and if that still leaves a clash, every action does.
  for (int a = 0; a < kCount; ++a)
    for (int b = 0; b < a; ++b)
      if (stored[static_cast<std::size_t>(a)] == stored[static_cast<std::size_t>(b)]) {
        if (log)
          log->warn("Key binding " + prefKey(a) + " shares its key with " + prefKey(b) + ": back to its default");
        // With accelerate on W and brake also stored as W, brake (the later one) goes back to S.
        stored[static_cast<std::size_t>(a)] = kActions[static_cast<std::size_t>(a)].code;
      }
  // A default can itself be taken: with steerLeft stored as D and steerRight at its default D, the
  // pass above changes nothing, so the clash is still here and the stored set is dropped whole.
  for (int a = 0; a < kCount; ++a)
    for (int b = 0; b < a; ++b)
      if (stored[static_cast<std::size_t>(a)] == stored[static_cast<std::size_t>(b)]) {
        if (log) log->warn("Stored key bindings clash: every key back to its default");
        return;
      }
  keys_ = stored;
}

void KeyBindings::save(Prefs& prefs) const {
  // Every action is written, those at their defaults too, so a later change to the default table
  // does not reach keys already saved.
  for (int a = 0; a < kCount; ++a) prefs.setString(prefKey(a), std::string(keyName(key(a))));
  ++changes;
}

int KeyBindings::actionOn(KeyCode k) const {
  for (int a = 0; a < kCount; ++a)
    if (keys_[static_cast<std::size_t>(a)] == k) return a;
  return -1;
}

// Returns what happened, and for a swap also the action that received the old key, so a caller can
// tell that a second binding changed.
KeyBindings::Result KeyBindings::bind(int action, KeyCode k) {
  if (action < 0 || action >= kCount || reserved(k)) return {Outcome::Refused};
  KeyCode& mine = keys_[static_cast<std::size_t>(action)];
  // Has to come before the lookup, which would otherwise find this very action as the holder and
  // report a swap with itself.
  if (mine == k) return {Outcome::Unchanged};
  const int other = actionOn(k);
  // The holder takes the old key before `mine` is overwritten. Moving accelerate from W to S while
  // brake holds S leaves brake on W.
  if (other >= 0) keys_[static_cast<std::size_t>(other)] = mine;
  mine = k;
  return other >= 0 ? Result{Outcome::Swapped, other} : Result{Outcome::Bound};
}

// With accelerate moved to T, T gives W, W itself gives None since it no longer drives anything,
// and a key outside the table such as P passes through. Bindings are looked up first because one
// action's default code may now be bound to another.
KeyCode KeyBindings::translate(KeyCode pressed) const {
  if (const int a = actionOn(pressed); a >= 0) return kActions[static_cast<std::size_t>(a)].code;
  for (const KeyAction& act : kActions)
    if (act.code == pressed) return KeyCode::None;
  return pressed;
}

// The reverse of translate, from a default code to the key now bound: with accelerate on T, W
// gives T. Codes that are no action's default come back unchanged.
KeyCode KeyBindings::keyFor(KeyCode code) const {
  for (int a = 0; a < kCount; ++a)
    if (kActions[static_cast<std::size_t>(a)].code == code) return key(a);
  return code;
}

}  // namespace sc
