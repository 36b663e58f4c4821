#pragma once
// SDL keys and game controller buttons to the game's key codes.
#include <SDL.h>

#include <string>

#include "gameplay/KeyBindings.h"
#include "platform/Input.h"

namespace sc {
class Log;
class Prefs;
}  // namespace sc

namespace sc::client {

// KeyCode::None for keys the game has no code for.
KeyCode keyFromSdl(SDL_Keycode key);

// Game controller buttons that stand for a key: the d-pad for the arrows, A for the handbrake
// (Space), B for Return, Start for Escape (pause). None for the rest.
KeyCode keyFromControllerButton(Uint8 button);

// The player's key bindings (what KeyBindings::translate turns a pressed key into), read again
// from the store whenever the keys panel has saved, or when asked about another store. A bad
// stored value is logged once, at that read.
const KeyBindings& keyBindings(const Prefs& prefs, Log& log);

// What a pad button that feeds `code` shows as its key: the key the player presses for it, as
// the last read bindings have it.
std::string padKeyLabel(KeyCode code);

}  // namespace sc::client
