#pragma once
// Demos: a level played by its own bot (assets/bots/levelNN.scn, from its `level_start` line) in
// front of the player, who watches it and then is back where they were.
//
// A demo is a guest. It runs on a second runtime of its own (Runtime::Guest: a preferences store
// in memory, adverts that show nothing, analytics that send nothing), so the player's game is
// not touched: it waits, frozen as it was (a result card, the menu), while the guest's engine
// runs and is drawn, and it is there again when the guest goes. The class-wide state of the game
// (the game manager's instance and advert counters, the menu's flags, the current vehicle...),
// which both runs share, is kept when a demo starts and put back when it ends.
//
// There are two kinds: one asked for by a "Watch how" button (Demos::watch), and the attract
// mode, which plays behind the title when the main menu has sat untouched for `attractAfter`
// seconds and ends at any touch.
//
// Whoever runs the frames (the window's loop, or a test) drives it, outside any engine frame:
//
//   demos.tick(seconds);                     // starts what is due
//   if (demos.playing())
//     for (int n = demos.framesDue(seconds); n > 0 && demos.playing(); --n) {
//       guest.input().beginFrame(); demos.beforeFrame(); guest.frame(1 / 60.f); demos.afterFrame();
//     }
//
// Nothing here waits or uses a thread, so a browser's frame callback can drive it as well.
#include <map>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/Scenario.h"
#include "platform/Services.h"

namespace sc {

class Engine;
class Runtime;
class Trace;

class DemoDirector : public Demos {
 public:
  enum class Kind { None, Watch, Attract };
  static constexpr float kFrameTime = ScenarioRunner::kFrameTime;
  // Seconds a finished demo stays on its result before the player is back.
  static constexpr float kHoldAtEnd = 2.5f;
  static constexpr int kMaxFramesPerDraw = 4;

  // Becomes the home runtime's demo service; the bots are read from the assets folder.
  DemoDirector(Runtime& home, const Options& options);
  ~DemoDirector() override;
  DemoDirector(const DemoDirector&) = delete;
  DemoDirector& operator=(const DemoDirector&) = delete;

  bool has(int level) const override;
  void watch(int level) override;
  // A run from a file (a recording a player shared, app/RunFile.h): played from its start as a
  // watched demo by the next tick. False, with the reason in a sentence, when it does not parse,
  // belongs to other scenes or a demo is playing.
  bool watchRun(const std::string& text, const std::string& name, std::string& why);

  // Seconds of an untouched main menu before the attract mode starts; 0 or less: never. From the
  // game settings (attractSeconds).
  double attractAfter = 0;

  // Once per drawn frame, outside the engine's frame: counts the menu's idle time and starts a
  // demo that is due. `seconds`: wall time since the last call.
  void tick(double seconds);
  // The player touched, clicked, pressed a key or a button: the attract mode ends, the idle time
  // starts over. A demo asked for goes on (it has its own stop button).
  void noteInput();

  bool playing() const { return kind_ != Kind::None; }
  Kind kind() const { return kind_; }
  int level() const { return level_; }
  // The engine to run and draw: the guest's while a demo plays, else the player's.
  Engine& engine();
  Engine& homeEngine();
  // 1 (normal) or 2 (double speed).
  float speed() const { return speed_; }
  void setSpeed(float s);
  void toggleSpeed() { setSpeed(speed_ > 1 ? 1.0f : 2.0f); }
  // Demo frames (of kFrameTime) due for `seconds` of wall time at the demo's speed; a long
  // stall plays at most kMaxFramesPerDraw of them.
  int framesDue(double seconds);
  // Around each demo frame: the bot's keys before, its next commands after. The demo ends
  // after its last frame (playing() turns false).
  void beforeFrame();
  void afterFrame();
  // Ends the demo now; the player's game is back.
  void stop();
  // One demo frame with nothing drawn (a loop without a window; tests).
  void runFrame();

  // How the last demo went: "" while none has ended; else "complete", "stopped", or the bot's
  // failure.
  const std::string& lastEnd() const { return lastEnd_; }

 private:
  struct Kept;
  struct Bot {
    std::string file;
    Script script;
  };
  bool start(int level, Kind kind);
  bool play(const Script& script, int level, Kind kind, ScenarioStepper::From from);
  void end(const std::string& how);
  int nextAttractLevel();

  Runtime& home_;
  Options options_;
  std::map<int, Bot> bots_;
  int wanted_ = 0;                           // a level asked for by watch(), started by the next tick
  std::unique_ptr<Script> wantedRun_, run_;  // a run asked for by watchRun(); the one playing
  Kind kind_ = Kind::None;
  int level_ = 0;
  float speed_ = 1;
  double carry_ = 0;  // wall time not yet played, in seconds of demo time
  double idle_ = 0;
  const void* idleScene_ = nullptr;
  int attractTurn_ = 0;
  long holdFrames_ = 0;
  std::string lastEnd_;
  // The guest, in the order it goes: the stepper, its runner and trace, then the runtime.
  std::unique_ptr<Kept> kept_;
  std::unique_ptr<Runtime> guest_;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<ScenarioRunner> runner_;
  std::unique_ptr<ScenarioStepper> stepper_;
};

}  // namespace sc
