#pragma once
// A window session written down as a scenario that plays it back frame for frame: the saved
// preferences it started from, the scene it started in, then per frame what the player did (keys,
// operator pad keys, taps, slider drags, pause) and how they drove (the driving controller's
// inputs as its physics step used them). Frames are the script's fixed 1/60 s, so a recorded
// window steps at that rate too. Replayed headless or in a window, the same build plays the
// session to the same result; any bug a player meets becomes a replay file.
//
//   SessionRecorder rec(engine);
//   rec.begin(prefs, "MainMenu", level);   // before the first scene loads
//   each frame: (events: rec.click(w), rec.slide(s, v), rec.pause())
//               rec.beforeFrame(); engine.frame(1/60); rec.afterFrame();
//   rec.save(path, error);
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Ref.h"

namespace sc {

class DrivingController;
class Engine;
class Prefs;
class Slider;
class Widget;

class SessionRecorder {
 public:
  explicit SessionRecorder(Engine& engine);

  // The store's values as they are before the first scene loads, and that scene.
  void begin(const Prefs& prefs, const std::string& firstScene, int level, int bonus = 0);

  // What the player did that the keys do not show; each lands in the frame about to run.
  void click(const Widget& w);
  void slide(const Slider& s, float value);
  void pause();

  // Around each engine frame: the keys as the frame sees them, then how the vehicle drove.
  void beforeFrame();
  void afterFrame();

  long frames() const { return static_cast<long>(frames_.size()); }
  // The scenario so far.
  std::string text() const;
  bool save(const std::string& path, std::string& error) const;

 private:
  struct Drive {
    bool on = false;
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    bool operator==(const Drive&) const = default;
  };
  struct Frame {
    std::vector<std::string> events;
    Drive drive;
  };
  Engine& engine_;
  std::vector<std::string> head_;
  std::vector<Frame> frames_;
  std::vector<std::string> events_;  // of the frame about to run
  Ref<DrivingController> driver_;    // current when the frame began
  // Keys held by the player (keyboard and gamepad) and by the operator pad, after the last frame.
  std::vector<bool> keys_, pad_;
};

}  // namespace sc
