/*
 * Merges key state from several input sources into one held state per key, with down and up flags
 * for the changes within a frame. setKey compares the merged state before and after a change to
 * find those edges, and releaseAll goes through it so that both follow the same rule. The flags
 * stay up until beginFrame clears them, so it has to run before the new frame's input is fed in.
 */
#include "platform/Input.h"

#include <array>

namespace sc {

namespace {
// Indexed by KeyCode value, so the order must match the enum. Too many names would not compile,
// but too few would leave empty names at the end.
constexpr std::array<std::string_view, static_cast<int>(KeyCode::Count)> kNames = {
    "None",       "A",          "B",           "C",           "D",
    "E",          "F",          "G",           "H",           "I",
    "J",          "K",          "L",           "M",           "N",
    "O",          "P",          "Q",           "R",           "S",
    "T",          "U",          "V",           "W",           "X",
    "Y",          "Z",          "Alpha0",      "Alpha1",      "Alpha2",
    "Alpha3",     "Alpha4",     "Alpha5",      "Alpha6",      "Alpha7",
    "Alpha8",     "Alpha9",     "UpArrow",     "DownArrow",   "LeftArrow",
    "RightArrow", "Space",      "Return",      "Escape",      "Tab",
    "Backspace",  "LeftShift",  "RightShift",  "LeftControl", "RightControl",
    "PageUp",     "PageDown",   "Home",        "End",         "Insert",
    "Delete",     "Keypad0",    "Keypad1",     "Keypad2",     "Keypad3",
    "Keypad4",    "Keypad5",    "Keypad6",     "Keypad7",     "Keypad8",
    "Keypad9",    "KeypadPlus", "KeypadMinus", "F1",          "F2",
    "F3",         "F4",         "F5",          "F6",          "F7",
    "F8",         "F9",         "F10",         "F11",         "F12"};
}  // namespace

std::string_view keyName(KeyCode k) {
  int i = static_cast<int>(k);
  if (i < 0 || i >= static_cast<int>(KeyCode::Count)) return "None";
  return kNames[i];
}

// The match is exact, including case. "None" is found as a key of its own, while an unknown name
// gives nullopt.
std::optional<KeyCode> keyFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i)
    if (kNames[i] == name) return static_cast<KeyCode>(i);
  return std::nullopt;
}

bool Input::held(KeyCode k) const {
  for (bool b : st(k).src)
    if (b) return true;
  return false;
}

// With two sources holding a key, the first release changes nothing and the second sets up. A
// press and release within one frame leaves both flags set, so a short tap is not lost. Index 0,
// None, is ignored.
void Input::setKey(KeyCode k, bool down, InputSource src) {
  int i = static_cast<int>(k);
  if (i <= 0 || i >= static_cast<int>(KeyCode::Count)) return;
  State& s = keys_[i];
  bool before = held(k);
  s.src[static_cast<int>(src)] = down;
  bool after = held(k);
  if (!before && after) s.down = true;
  if (before && !after) s.up = true;
}

// A key that another source still holds stays held and gets no up flag.
void Input::releaseAll(InputSource src) {
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
    if (keys_[i].src[static_cast<int>(src)]) setKey(static_cast<KeyCode>(i), false, src);
}

void Input::beginFrame() {
  for (auto& s : keys_) s.down = s.up = false;
  for (auto& p : pointers_) p.pressed = p.released = false;
  // A pointer that is no longer down stays listed until this call, which leaves time to read its
  // released flag.
  std::erase_if(pointers_, [](const Pointer& p) { return !p.down; });
}

}  // namespace sc
