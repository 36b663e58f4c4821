/*
 * Lets a scripted bot play a level in a second Runtime while the home one stands still. Requests
 * are only noted at first: watch() and watchRun() store them, and tick() turns one into a running
 * guest through play(), as it also does once the main menu has idled long enough. The caller then
 * asks framesDue() how many guest frames to run and wraps each in beforeFrame() and afterFrame().
 * Stopping, failing and finishing all go through end(), which tears the guest down and puts the
 * shared statics back.
 */
#include "app/Demo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameStatics.h"
#include "app/RunFile.h"
#include "app/Runtime.h"
#include "app/Trace.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc {

// The class-wide state both runs share, as the player's game had it when the demo started.
struct DemoDirector::Kept {
  // The snapshot is taken by this initializer, so the moment a Kept is constructed decides what
  // putBack() restores.
  GameStatics statics = GameStatics::now();
  void putBack() const { statics.putBack(); }
};

namespace {}  // namespace

DemoDirector::DemoDirector(Runtime& home, const Options& options) : home_(home), options_(options) {
  options_.level = 0;
  // A negative option falls back to the game settings; an explicit 0 is kept and turns the attract
  // mode off in tick().
  attractAfter = options.attract >= 0 ? options.attract : GameSettings::current(&home.engine().log()).attractSeconds;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(assetsDir()) / "bots";
  // The error_code overloads don't throw: if the folder is missing, ec is set, the loop is skipped
  // and there are simply no demos.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".scn" || it->is_directory()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Bot bot;
    bot.file = it->path().string();
    bot.script.name = it->path().filename().string();
    std::vector<ScriptError> errors;
    // Only a bot that parses and marks where its level starts can play as a demo.
    if (!in || !parseScript(text.str(), bot.script, errors) || bot.script.levelStart < 0) continue;
    const int level = scriptJob(bot.script, bot.script.name);
    // The first file accepted for a level wins, and directory order is unspecified, so two scripts
    // for one level leave the choice open.
    if (level > 0 && !bots_.count(level)) bots_.emplace(level, std::move(bot));
  }
  home_.engine().services().demos = this;
}

DemoDirector::~DemoDirector() {
  // Ending here puts the statics back. It uses the home engine's log, so the home runtime must
  // outlive this object.
  if (playing()) end("stopped");
  if (home_.engine().services().demos == this) home_.engine().services().demos = nullptr;
}

bool DemoDirector::has(int level) const { return bots_.count(level) != 0; }

void DemoDirector::watch(int level) {
  // Nothing starts here, so this may be called from within a home engine frame; the next tick()
  // does the work. Level 0 can stand for no request because the constructor only keeps levels
  // above 0.
  if (has(level) && !playing()) wanted_ = level;
}

Engine& DemoDirector::engine() { return playing() ? guest_->engine() : home_.engine(); }
Engine& DemoDirector::homeEngine() { return home_.engine(); }

void DemoDirector::setSpeed(float s) { speed_ = s > 1 ? 2.0f : 1.0f; }

void DemoDirector::noteInput() {
  idle_ = 0;
  if (kind_ == Kind::Attract) stop();
}

void DemoDirector::tick(double seconds) {
  if (playing()) return;
  if (wanted_ > 0) {
    // The request is cleared before the start, so a level that fails to start is not tried again
    // on each tick.
    const int level = std::exchange(wanted_, 0);
    start(level, Kind::Watch);
    return;
  }
  if (wantedRun_) {
    // run_ owns the script while it plays, since play() only receives a reference; the move also
    // empties the request.
    run_ = std::move(wantedRun_);
    play(*run_, run_->level, Kind::Watch, ScenarioStepper::From::Start);
    return;
  }
  // The attract mode: the main menu, sitting as it is (no scene change on the way), untouched.
  Engine& e = home_.engine();
  const bool sitting = e.hasActiveScene() && e.scene().name() == "MainMenu" && e.pendingScene().empty();
  const void* scene = sitting ? &e.scene() : nullptr;
  // A different scene address, leaving the menu or a disabled attract mode starts the count again
  // from zero. The tick that first sees the menu adds no time of its own.
  if (!sitting || scene != idleScene_ || attractAfter <= 0) {
    idle_ = 0;
    idleScene_ = scene;
    return;
  }
  idle_ += std::max(0.0, seconds);
  if (idle_ >= attractAfter && !bots_.empty()) {
    idle_ = 0;
    start(nextAttractLevel(), Kind::Attract);
  }
}

int DemoDirector::nextAttractLevel() {
  auto it = bots_.begin();
  // Takes the bots in ascending level order and wraps around: with three bots, turns 0, 1, 2, 3
  // pick the first, second, third and first again.
  std::advance(it, attractTurn_++ % static_cast<int>(bots_.size()));
  return it->first;
}

bool DemoDirector::watchRun(const std::string& text, const std::string& name, std::string& why) {
  if (playing() || wanted_ || wantedRun_) {
    why = "a demo is playing";
    return false;
  }
  if (!runPlaysHere(text, why)) return false;
  auto script = std::make_unique<Script>();
  script->name = name;
  std::vector<ScriptError> errors;
  if (!parseScript(text, *script, errors)) {
    why = "this is not a run of the game (line " + std::to_string(errors.front().line) + ": " + errors.front().message +
          ")";
    return false;
  }
  wantedRun_ = std::move(script);
  return true;
}

bool DemoDirector::start(int level, Kind kind) {
  auto bot = bots_.find(level);
  if (bot == bots_.end() || playing()) return false;
  return play(bot->second.script, level, kind, ScenarioStepper::From::LevelStart);
}

bool DemoDirector::play(const Script& script, int level, Kind kind, ScenarioStepper::From from) {
  Log& log = home_.engine().log();
  // The snapshot must come before resetGameStatics(), or end() would restore the reset values
  // instead of the player's.
  kept_ = std::make_unique<Kept>();
  resetGameStatics();  // the guest plays its level as a new game would
  try {
    guest_ = std::make_unique<Runtime>(options_, Runtime::Guest{});
    // Drawn at the quality the player's device runs at (the engine's, not a stored choice).
    guest_->engine().setQualityLevel(home_.engine().qualityLevel(), true);
    const char* scene = BonusJobs::isBonusDemo(level) ? BonusJobs::kScene : kLevelScene;
    if (guest_->registerScenes() == 0 || !guest_->engine().hasScene(scene))
      throw std::runtime_error("the game's scenes did not load");
    trace_ = std::make_unique<Trace>(guest_->engine());
    trace_->setKeepLines(false);
    Prefs& store = guest_->prefs();
    auto setUp = [&store, level] {
      // A bonus demo's level is kDemoBase plus its job number, so the base is subtracted again
      // here. A run with level 0 leaves the store as it is.
      if (BonusJobs::isBonusDemo(level)) store.setInt(PrefKeys::BonusJob, level - BonusJobs::kDemoBase);
      else if (level > 0) store.setInt(PrefKeys::Level, level);
    };
    setUp();
    runner_ = std::make_unique<ScenarioRunner>(guest_->engine(), *trace_);
    runner_->firstScene = scene;
    // `fresh` in a guest's store: it starts over, on the demo's level.
    runner_->freshData = [&store, setUp] {
      if (auto* m = dynamic_cast<MemoryPrefs*>(&store)) m->clear();
      setUp();
    };
    kind_ = kind;
    level_ = level;
    holdFrames_ = 0;
    carry_ = 0;
    stepper_ = std::make_unique<ScenarioStepper>(*runner_, script, from);
  } catch (const std::exception& ex) {
    // Any of the guest's parts may still be null at this point; end() resets them all the same and
    // restores the statics.
    log.error(std::string("demo of level ") + std::to_string(level) + ": " + ex.what());
    kind_ = Kind::Watch;
    end(std::string("failed: ") + ex.what());
    return false;
  }
  log.info(std::string(kind == Kind::Attract ? "attract mode: " : "demo: ") + "level " + std::to_string(level) +
           " plays (" + script.name + ")");
  // A script can be over as soon as its stepper is built. Failure ends the demo at once, while
  // success is left to afterFrame(), which holds the result on screen.
  if (stepper_->finished() && !stepper_->outcome().ok) {
    end("failed: " + stepper_->outcome().message);
    return false;
  }
  return true;
}

int DemoDirector::framesDue(double seconds) {
  if (!playing()) return 0;
  carry_ += std::clamp(seconds, 0.0, 0.25) * speed_;
  // The small addend keeps rounding from losing a frame that is just due. With 1/60 s frames, 1/60
  // s of wall time at double speed gives 2 frames; a 0.25 s stall at normal speed gives 15, cut to
  // 4 below.
  int n = static_cast<int>(std::floor(carry_ / kFrameTime + 1e-6));
  carry_ -= n * static_cast<double>(kFrameTime);
  if (n > kMaxFramesPerDraw) {
    n = kMaxFramesPerDraw;
    // The backlog is dropped, otherwise the following draws would run fast to catch up.
    carry_ = 0;
  }
  return n;
}

void DemoDirector::beforeFrame() {
  if (playing() && stepper_ && !stepper_->finished()) stepper_->beforeFrame();
}

void DemoDirector::afterFrame() {
  if (!playing()) return;
  if (!stepper_->finished()) {
    stepper_->afterFrame();
    if (!stepper_->finished()) return;
    if (!stepper_->outcome().ok) {
      end("failed: " + stepper_->outcome().message);
      return;
    }
  }
  // The bot is done: its result shows for a moment, then the player is back.
  if (++holdFrames_ >= std::lround(kHoldAtEnd / kFrameTime) || guest_->engine().quitRequested())
    end(trace_->result().empty() ? "ended" : trace_->result());
}

void DemoDirector::runFrame() {
  if (!playing()) return;
  Engine& e = guest_->engine();
  e.input().beginFrame();
  beforeFrame();
  e.frame(kFrameTime);
  e.audioEvents().clear();
  afterFrame();
}

void DemoDirector::stop() {
  wanted_ = 0;
  if (playing()) end("stopped");
}

// The text must not live inside the guest, because it is read after the guest is destroyed; each
// caller here passes a string of its own. A text starting with "failed" is logged as a warning.
void DemoDirector::end(const std::string& how) {
  stepper_.reset();
  run_.reset();
  runner_.reset();
  trace_.reset();
  guest_.reset();
  // Restored after the guest is gone, so that nothing its teardown does to the statics remains.
  if (kept_) kept_->putBack();
  kept_.reset();
  const Kind was = kind_;
  kind_ = Kind::None;
  idle_ = 0;
  lastEnd_ = how;
  if (how.rfind("failed", 0) == 0) home_.engine().log().warn("demo of level " + std::to_string(level_) + " " + how);
  else
    home_.engine().log().info(std::string(was == Kind::Attract ? "attract mode" : "demo") + " of level " +
                              std::to_string(level_) + " ended: " + how);
}

}  // namespace sc
