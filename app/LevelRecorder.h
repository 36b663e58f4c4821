#pragma once
// Every level the player plays is written down as it goes: from the moment the level's scene
// loads, a SessionRecorder takes the preferences it loaded with, then frame by frame what the
// player did. When the attempt ends with a new best time (the result card has just stored it),
// `onBest` gets the level and the recording, to keep as the level's ghost (GhostStore). The
// engine's frames must be the script's fixed 1/60 s for the recording to replay: the window
// steps so.
//
//   LevelRecorder levels(engine, playerPrefs);
//   each frame: (events: levels.click(w), levels.slide(s, v), levels.pause())
//               levels.beforeFrame(); engine.frame(1/60); levels.afterFrame();
#include <functional>
#include <memory>
#include <string>

namespace sc {

class Engine;
class Prefs;
class SessionRecorder;
class Slider;
class Widget;

class LevelRecorder {
 public:
  // `prefs` is the store the game reads (the player's file, not a decorator in front of it).
  // Listens to the engine's scene loads while it lives.
  LevelRecorder(Engine& engine, const Prefs& prefs);
  ~LevelRecorder();
  LevelRecorder(const LevelRecorder&) = delete;
  LevelRecorder& operator=(const LevelRecorder&) = delete;

  void click(const Widget& w);
  void slide(const Slider& s, float value);
  void pause();
  void beforeFrame();
  void afterFrame();

  // The level being played and recorded (0: none), and its recording so far (null: none).
  int level() const { return level_; }
  const SessionRecorder* recording() const { return current_.get(); }
  // The recording so far as a scenario, "" outside a level.
  std::string text() const;

  std::function<void(int level, const std::string& text)> onBest;

 private:
  SessionRecorder* next();  // the recorder the coming frame goes to
  Engine& engine_;
  const Prefs& prefs_;
  std::unique_ptr<SessionRecorder> current_, pending_;
  int level_ = 0, pendingLevel_ = 0;
  float best_ = -1, pendingBest_ = -1;  // the level's best time left when it loaded
  bool kept_ = false;                   // this attempt's best is handed on already
  bool switching_ = false;              // a scene has loaded since the last frame
  std::function<void(const std::string&)> prevLoading_;
};

}  // namespace sc
