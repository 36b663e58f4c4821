/*
 * Translates SDL keys and controller buttons into KeyCode values, and keeps one cached copy of the
 * player's bindings. keyBindings fills that cache and refreshes it when it is stale; padKeyLabel
 * only reads it, so the labels are as fresh as the last keyBindings call.
 */
#include "client/InputMap.h"

#include "platform/Log.h"
#include "platform/Prefs.h"

namespace sc::client {

namespace {
// The cache along with what it was read from: the store's address and the value of
// KeyBindings::changes at that time.
struct ReadBindings {
  KeyBindings keys;
  const Prefs* from = nullptr;
  int changes = -1;
};
ReadBindings& readBindings() {
  static ReadBindings r;
  return r;
}
}  // namespace

const KeyBindings& keyBindings(const Prefs& prefs, Log& log) {
  ReadBindings& r = readBindings();
  // The null store pointer makes the first call load. Stores are told apart by address, not by
  // content.
  if (r.from != &prefs || r.changes != KeyBindings::changes) {
    r.keys.load(prefs, &log);
    r.from = &prefs;
    r.changes = KeyBindings::changes;
  }
  // This refers to the shared cache, so a later reload changes what earlier callers hold.
  return r.keys;
}

std::string padKeyLabel(KeyCode code) { return KeyBindings::displayName(readBindings().keys.keyFor(code)); }

KeyCode keyFromSdl(SDL_Keycode k) {
  // The ranges here rely on KeyCode listing these keys in the same unbroken order as SDL: SDLK_c
  // is 2 past SDLK_a, so it becomes A + 2.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  // SDL puts keypad 0 after keypad 9, so it cannot join this range and has its own case below.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back button
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_DELETE: return KeyCode::Delete;
    default: return KeyCode::None;
  }
}

KeyCode keyFromControllerButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::UpArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::DownArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::LeftArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::RightArrow;
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::Space;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::Return;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::Escape;
    default: return KeyCode::None;
  }
}

}  // namespace sc::client
