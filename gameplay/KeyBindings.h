#pragma once
// The keyboard keys the player chose for the game's actions. The game itself always reads the
// action's own key code (W to accelerate, J to turn the cockpit left...); the window backend
// turns the key the player pressed into that code, so a rebinding reaches every behaviour, the
// pad and the recorded sessions alike. Esc, Tab, Return, F11 and the arrows are kept for what the
// game relies on them for (pause and adverts, the menus' focus, driving) and cannot be taken.
#include <array>
#include <string>

#include "platform/Input.h"

namespace sc {

class Log;
class Prefs;

struct KeyAction {
  const char* id;       // the preference key is "sc.bind." + id
  const char* caption;  // as the keys panel shows it
  KeyCode code;         // what the game reads; also the default key
};

class KeyBindings {
 public:
  static constexpr int kCount = 13;
  static const std::array<KeyAction, kCount>& actions();
  static std::string prefKey(int action);
  // Keys no action may take.
  static bool reserved(KeyCode k);
  // A key as a player reads it: "Space", "1", "Num 1", "L Shift".
  static std::string displayName(KeyCode k);

  // Every action on its own default key.
  KeyBindings();

  // The stored choices; a value that names no key, a kept key, or a key another action already
  // has is replaced by the default, with a log line (when a log is given). Absent keys mean the
  // defaults and are not written.
  void load(const Prefs& prefs, Log* log = nullptr);
  void save(Prefs& prefs) const;
  void reset();

  KeyCode key(int action) const { return keys_[static_cast<std::size_t>(action)]; }
  // The action on a key, or -1.
  int actionOn(KeyCode k) const;

  enum class Outcome { Bound, Unchanged, Swapped, Refused };
  struct Result {
    Outcome outcome;
    int other = -1;  // the action that took this one's old key (Swapped)
  };
  // Puts `action` on `k`. A key another action holds is swapped: that action gets this one's old
  // key. A kept key is refused.
  Result bind(int action, KeyCode k);

  // What the game receives for a key the player pressed: the action's code for a bound key,
  // nothing for an action's own code moved to another key, any other key as it is.
  KeyCode translate(KeyCode pressed) const;
  // The key the player presses for the game's `code` (what a pad button shows).
  KeyCode keyFor(KeyCode code) const;

  bool operator==(const KeyBindings&) const = default;

  // The keys panel asks for the next key pressed: while `listening`, the window backend hands
  // the key over in `heard` instead of giving it to the game. `changes` counts saves, so the
  // backend knows when to read the store again.
  static inline bool listening = false;
  static inline KeyCode heard = KeyCode::None;
  static inline int changes = 0;
  static void resetStatics() {
    listening = false;
    heard = KeyCode::None;
  }

 private:
  std::array<KeyCode, kCount> keys_{};
};

}  // namespace sc
