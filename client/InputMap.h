#pragma once
// SDL keys and game controller buttons to the game's key codes.
#include <SDL.h>

#include "platform/Input.h"

namespace sc::client {

// KeyCode::None for keys the game has no code for.
KeyCode keyFromSdl(SDL_Keycode key);

// Game controller buttons that stand for a key: the d-pad for the arrows, A for the handbrake
// (Space), B for Return, Start for Escape (pause). None for the rest.
KeyCode keyFromControllerButton(Uint8 button);

}  // namespace sc::client
