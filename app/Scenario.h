#pragma once
// Scenarios: small hand-written scripts that play the game headless, one command per line (the
// language is described in README.md, "Scenarios and traces"), and the runner that plays them
// frame by frame at a fixed 1/60 s (or 1/N s with --fps N). Bots are scenarios kept in assets/bots/*.scn.
//
//   Script s;
//   std::vector<ScriptError> errors;
//   if (!parseScript(text, s, errors)) ...;     // one error per bad line, with its number
//   Trace trace(engine);
//   ScenarioRunner runner(engine, trace);
//   RunOutcome r = runner.run(s);               // r.ok, r.message ("level2.scn:14: ...")
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/Options.h"
#include "platform/Input.h"
#include "platform/Math.h"

namespace sc {

class Engine;
class Trace;

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

// A literal of a preference: quoted or not a number: string; a whole number: int; else float.
using PrefLiteral = std::variant<int, float, std::string>;

// A test of the game's state, for expect, wait_until and hold_until.
struct Condition {
  enum class Kind { Active, Inactive, Scene, Pref, Result, Log, Near, Speed, Property };
  Kind kind = Kind::Active;
  std::string path;  // Active, Inactive, Near, Property: object path in the scene
  std::string name;  // Scene: scene; Pref: key; Result: complete|gameover|none; Log: text;
                     // Property: position.x, localEuler.y, ...
  CompareOp op = CompareOp::Eq;
  PrefLiteral pref;     // Pref
  float number = 0;     // Speed (km/h), Property
  Vec3 point{0, 0, 0};  // Near
  float radius = 0;     // Near
};

struct Command {
  enum class Kind {
    Wait,
    Tap,
    Load,
    WaitScene,
    WaitUntil,
    Key,
    Hold,
    Pad,
    PadHold,
    Drive,
    DriveTo,
    StopVehicle,
    HoldUntil,
    ArmTo,
    Expect,
    SetPref,
    Fresh,
    Screenshot,
    LevelStart,
    Click,
    Slide,
    Pause,
    Recording,
    End
  };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string source;           // the line as written, without comment and outer blanks
  float seconds = 0;            // Wait, Hold, PadHold, Drive
  float timeout = 0;            // WaitScene, WaitUntil, HoldUntil, DriveTo, StopVehicle, ArmTo
  std::string path;             // Tap: object; Load, WaitScene: scene; ArmTo: target; SetPref: key;
                                // Screenshot: the PNG file
  std::string jack;             // ArmTo: the jack, when not the one found below the pipe head
  std::string bring;            // ArmTo: the object to bring into the target, when not the jack
  KeyCode key = KeyCode::None;  // Key, Hold, Pad, PadHold, HoldUntil
  bool down = false;            // Key, Pad
  float throttle = 0, brake = 0, steer = 0, handbrake = 0;  // Drive
  float x = 0, z = 0, speed = 0, within = 0;                // DriveTo (speed in km/h, metres)
  Condition condition;                                      // WaitUntil, HoldUntil, Expect
  PrefLiteral value;                                        // SetPref
  float amount = 0;                                         // Slide: the slider's new value
  long frames = -1;  // End: the frames the script's commands play, when the line gives them
  int version = 0;   // Recording: the format of the recording
};

struct Script {
  std::string name;  // how messages name the script (its file name)
  int level = 0;     // from a "# level N" line before the first command; 0 when there is none
  int bonus = 0;     // from a "# bonus N" line there: the bot plays bonus job N
  std::vector<Command> commands;
  int levelStart = -1;     // index in `commands` of the `level_start` marker; -1 when there is none
  bool recording = false;  // it starts with `recording`: it must end with `end frames N`
  // Frames the script's commands can play at most (every timeout run out).
  long maxFrames = 0;
};

// The number a bot's demo goes by: its level's, or its bonus job's (BonusJobs::demoId); from the
// script's header, else the number in the file name ("level07.scn", "bonus03.scn"); 0 for none.
int scriptJob(const Script& script, const std::string& fileName);

struct ScriptError {
  int line;
  std::string message;
};

// Default timeouts, seconds.
inline constexpr float kDefaultWaitTimeout = 30;
inline constexpr float kDefaultDriveTimeout = 60;
inline constexpr float kDefaultStopTimeout = 10;
inline constexpr float kDefaultArmTimeout = 60;
inline constexpr float kDefaultDriveSpeed = 20;  // km/h
inline constexpr float kDefaultDriveWithin = 3;  // metres
// The scene `level_start` stands in, and a demo starts in.
inline constexpr const char* kLevelScene = "City_Scene";

// Parses a whole script; false when any line is bad, with one error per bad line. Lines end
// with LF, CR LF or a lone CR. A script must have a command; one that can play longer than
// kMaxScriptSeconds of game time is refused, as is a recording cut short (no `end` line) or
// damaged (its commands do not play the frames its `end` line says).
bool parseScript(std::string_view text, Script& out, std::vector<ScriptError>& errors);
// The largest script file the game reads; bots are a few KiB.
inline constexpr std::size_t kMaxScriptBytes = 1024 * 1024;
// The most game time one script may play, every wait and timeout added up: four hours.
inline constexpr double kMaxScriptSeconds = 4 * 3600;
// The recording format this game writes and reads (`recording 1`).
inline constexpr int kRecordingVersion = 1;
// A word of the language as a script must write it: bare when it can be, else in double quotes
// with \" \\ \n \r \t and \xHH for the characters that need them. Any text read back from
// it is the text given.
std::string scriptWord(const std::string& text);

struct RunOutcome {
  bool ok = true;
  int line = 0;         // the failing command's line
  std::string message;  // "NAME:LINE: command: what went wrong", one line
  long frames = 0;      // frames run
  double gameTime = 0;  // game time at the end
};

class ScenarioRunner {
 public:
  static constexpr float kFrameTime = 1.0f / 60.0f;
  // The length of each frame the runner steps itself (`--fps N` makes it 1/N); waits and
  // timeouts are counted in frames of it.
  float frameTime = kFrameTime;

  // The trace must outlive the runner; it also tells the runner the level results.
  ScenarioRunner(Engine& engine, Trace& trace);

  // Loaded before the first command that needs a scene when the script has loaded none.
  std::string firstScene;
  // What `fresh` does: forget every saved preference. Unset: the engine's store is cleared when
  // it is an in-memory one.
  std::function<void()> freshData;
  // A backend with a window runs the frames itself: it polls its events, calls `feed` (the
  // script's key changes for this frame) once the input has begun the frame, steps the engine by
  // kFrameTime and draws. Unset: the runner steps the engine with nothing drawn or heard.
  std::function<void(const std::function<void()>& feed)> frameDriver;
  // `screenshot FILE`: what a window backend does with it (it takes the next frame drawn). Unset:
  // headless runs have no picture and say so in the log.
  std::function<void(const std::string& file)> screenshot;

  RunOutcome run(const Script& script);

  // Ends the run at once, as failed with `why` (the window closed, the process told to stop):
  // the command under way stops, and the run fails on its line, even on the script's last.
  void stop(std::string why) { stopped_ = std::move(why); }
  const std::string& stopped() const { return stopped_; }

  struct Impl;

 private:
  friend class ScenarioStepper;
  Engine& engine_;
  Trace& trace_;
  std::string stopped_;
};

// A script played one frame at a time, for a loop that runs the frames itself (a window's, or a
// browser's frame callback, which cannot wait inside a frame): the same commands and frames as
// ScenarioRunner::run, without taking the loop over.
//
//   ScenarioStepper s(runner, script, ScenarioStepper::From::LevelStart);
//   while (!s.finished()) { input.beginFrame(); s.beforeFrame(); engine.frame(1/60.f); s.afterFrame(); }
//
// From the level's start, the commands before the script's `level_start` marker (the way through
// the menu) are left out but for the preferences they set; the runner's firstScene is loaded
// before the first command after it. Destroying a stepper half-way stops the script there and
// lets go of its keys and the vehicle.
class ScenarioStepper {
 public:
  enum class From { Start, LevelStart };
  // The runner and the script must outlive the stepper. Plays up to the first frame it needs
  // (loading a scene, so not inside a frame).
  ScenarioStepper(ScenarioRunner& runner, const Script& script, From from);
  ~ScenarioStepper();
  ScenarioStepper(const ScenarioStepper&) = delete;
  ScenarioStepper& operator=(const ScenarioStepper&) = delete;

  // Once the input has begun the frame, before the engine's frame: the script's key changes.
  void beforeFrame();
  // After the engine's frame: plays on to the next frame it needs; false once it has ended.
  bool afterFrame();
  bool finished() const;
  // How it went, once finished.
  const RunOutcome& outcome() const;

 private:
  struct State;
  void advance(const std::function<void()>& go);
  std::unique_ptr<State> state_;
};

// sitecrew --headless --script FILE [--trace FILE]: exit status 0 when the script ran to its end,
// 1 when a command failed, 2 when the script (or the trace file) cannot be used.
int runScriptHeadless(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err);

class Runtime;
// A backend that shows a scripted run (a window): set up once the runtime exists, before the
// first command. It returns what it made (the window), which the run drops before the runtime
// goes; null with a message when it cannot.
using ScriptHost = std::function<std::shared_ptr<void>(Runtime& runtime, ScenarioRunner& runner, std::string& error)>;
// The same run with a host: the host drives the frames (ScenarioRunner::frameDriver).
int runScript(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err,
              const ScriptHost& host);

// sitecrew --headless: every bot of assets/bots/*.scn in name order, each in a fresh engine with
// a fresh temporary data folder, then a table of the results. 1 when any bot failed.
int runBots(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sc
