#pragma once
// Keys, pointers and tilt. Every source (keyboard, gamepad, on-screen pad, scenario) feeds the
// same key codes; a key is held while any source holds it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace sc {

enum class KeyCode : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  PageUp,
  PageDown,
  Home,
  End,
  Insert,
  Delete,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPlus,
  KeypadMinus,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

std::string_view keyName(KeyCode k);
std::optional<KeyCode> keyFromName(std::string_view name);

enum class InputSource : int { Keyboard = 0, Gamepad, Pad, Script, Count };

struct Pointer {
  int id = 0;
  Vec2 pos{0, 0};  // window pixels, origin top left
  bool down = false;
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
};

class Input {
 public:
  bool getKey(KeyCode k) const { return held(k); }
  bool getKeyDown(KeyCode k) const { return st(k).down; }
  bool getKeyUp(KeyCode k) const { return st(k).up; }
  // Whether this source holds the key (recording a session tells the player from the pad).
  bool heldBy(KeyCode k, InputSource src) const { return st(k).src[static_cast<int>(src)]; }

  // Feeding, by the backend or a scenario. A press and a release within one frame both count.
  void setKey(KeyCode k, bool down, InputSource src = InputSource::Keyboard);
  void releaseAll(InputSource src);

  // Called by the engine at the start of each frame, before the backend feeds new events.
  void beginFrame();

  // Tilt of the device as gravity in g (x right, y up, z out of the screen); none on desktop.
  Vec3 acceleration() const { return accel_; }
  void setAcceleration(Vec3 a) { accel_ = a; }
  // Whether the device reports its tilt at all (a phone's motion sensor, once it has spoken);
  // without it the tilt steering mode steers with the arrows instead.
  bool tiltAvailable() const { return tiltAvailable_; }
  void setTiltAvailable(bool on) { tiltAvailable_ = on; }

  // Analog driving axes from a gamepad, -1..1 (steer) and 0..1 (throttle, brake).
  float gamepadSteer = 0, gamepadThrottle = 0, gamepadBrake = 0;

  std::vector<Pointer>& pointers() { return pointers_; }
  const std::vector<Pointer>& pointers() const { return pointers_; }

 private:
  struct State {
    std::array<bool, static_cast<int>(InputSource::Count)> src{};
    bool down = false, up = false;
  };
  bool held(KeyCode k) const;
  const State& st(KeyCode k) const { return keys_[static_cast<int>(k)]; }
  std::array<State, static_cast<int>(KeyCode::Count)> keys_{};
  Vec3 accel_{0, 0, 0};
  bool tiltAvailable_ = false;
  std::vector<Pointer> pointers_;
};

}  // namespace sc
