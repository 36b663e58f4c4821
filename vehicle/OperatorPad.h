#pragma once
// The operator pad: PadButton widgets whose key codes feed the input as InputSource::Pad, so the
// game asks Input::getKey (held) and Input::getKeyUp (released this frame) like for a keyboard.
// The window backend calls setHeld when a finger lands on or leaves a pad button; bots and
// tests press key codes directly.
#include "platform/Input.h"
#include "platform/Ui.h"

namespace sc {

namespace OperatorPad {

void press(Input& input, KeyCode key);
void release(Input& input, KeyCode key);
// A finger on (or off) a pad button. A button that is hidden or disabled cannot be pressed, but
// can always be let go.
void setHeld(Input& input, PadButton& button, bool held);
bool held(const Input& input, KeyCode key);
bool releasedThisFrame(const Input& input, KeyCode key);
void releaseAll(Input& input);

}  // namespace OperatorPad

}  // namespace sc
