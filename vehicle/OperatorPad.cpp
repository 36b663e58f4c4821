/*
 * Forwards pad presses and releases to Input under the Pad source, keeping no state here.
 */
#include "vehicle/OperatorPad.h"

namespace sc::OperatorPad {

void press(Input& input, KeyCode key) { input.setKey(key, true, InputSource::Pad); }
void release(Input& input, KeyCode key) { input.setKey(key, false, InputSource::Pad); }

void setHeld(Input& input, PadButton& button, bool on) {
  // Only presses are checked, so a button hidden while held down can still let its key go.
  if (on && !button.isActiveAndEnabled()) return;
  input.setKey(button.key, on, InputSource::Pad);
}

bool held(const Input& input, KeyCode key) { return input.getKey(key); }
bool releasedThisFrame(const Input& input, KeyCode key) { return input.getKeyUp(key); }
void releaseAll(Input& input) { input.releaseAll(InputSource::Pad); }

}  // namespace sc::OperatorPad
