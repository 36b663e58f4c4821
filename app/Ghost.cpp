/*
 * Plays a kept run on a second Runtime, in step with the player's game clock. The scene-load
 * listener notes what was loaded; afterPlayerFrame() acts on the note, ending the old ghost,
 * starting a new one and then stepping it. Starting, stepping and stopping the guest each save the
 * player's statics first and put them back last, with statics_ carrying the ghost's own from one
 * turn to the next.
 */
#include "app/Ghost.h"

#include "app/GhostStore.h"
#include "app/RunFile.h"
#include "app/Runtime.h"
#include "app/Trace.h"
#include "engine/MemoryPrefs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc {

GhostRunner::GhostRunner(Runtime& home, const Options& options, GhostStore& store)
    : home_(home), options_(options), store_(store) {
  options_.level = 0;
  Engine& e = home_.engine();
  prevLoaded_ = e.onSceneLoaded;
  e.onSceneLoaded = [this, &e](const std::string& name) {
    if (prevLoaded_) prevLoaded_(name);
    // Started after the frame, outside the player's load; the first frames catch up.
    left_ = true;
    wanted_ = name == kLevelScene ? home_.prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel) : 0;
    homeStart_ = e.time().time();
  };
}

GhostRunner::~GhostRunner() {
  stop();
  home_.engine().onSceneLoaded = prevLoaded_;
}

Engine* GhostRunner::engine() { return guest_ ? &guest_->engine() : nullptr; }

GameObject* GhostRunner::vehicle() const { return guest_ ? vehicle_.tryGet() : nullptr; }

double GhostRunner::time() const {
  // A guest still in its menu thus counts as behind a target of 0 or more, and gets the full
  // kMaxFramesPerStep on each call until its level loads or its run ends.
  if (!guest_ || !inLevel_) return -1;  // on its way to the level (a run that starts in the menu)
  return guest_->engine().time().time() - guestStart_;
}

bool GhostRunner::finished() const { return !stepper_ || stepper_->finished(); }

void GhostRunner::afterPlayerFrame() {
  store_.poll();
  if (left_) {
    left_ = false;
    stop();
    if (const int level = std::exchange(wanted_, 0); level > 0 && home_.prefs().getInt(PrefKeys::Ghost, 1) != 0)
      start(level);
  }
  if (!guest_ || stepper_->finished()) return;
  const double target = home_.engine().time().time() - homeStart_;
  const GameStatics player = GameStatics::now();
  statics_.putBack();
  Engine& g = guest_->engine();
  // A ghost 20 frames behind plays 8 and is 12 behind; the player's next frame makes that 13,
  // which leaves 5; at the next it plays 6 and is level. The 1e-9 keeps rounding from adding a
  // frame when the two clocks agree.
  for (int n = 0; n < kMaxFramesPerStep && !stepper_->finished() && time() + 1e-9 < target; ++n) {
    g.input().beginFrame();
    stepper_->beforeFrame();
    g.frame(ScenarioRunner::kFrameTime);
    g.audioEvents().clear();  // a ghost is not heard
    stepper_->afterFrame();
  }
  // current() is read while the ghost's statics are in place, since after putBack() it would give
  // the player's car. The scene check passes over a vehicle that is not in the guest's active
  // scene.
  if (Ref<DrivingController> car = DrivingController::current();
      car.valid() && g.hasActiveScene() && &car->gameObject().scene() == &g.scene())
    vehicle_ = Ref<GameObject>(car->gameObject());
  statics_ = GameStatics::now();
  player.putBack();
}

bool GhostRunner::start(int level) {
  std::optional<std::string> text = store_.load(level);
  if (!text) return false;
  Log& log = home_.engine().log();
  if (std::string why; !runPlaysHere(*text, why)) {
    log.info("no ghost for level " + std::to_string(level) + ": " + why);
    return false;
  }
  script_ = Script{};
  script_.name = store_.path(level);
  std::vector<ScriptError> errors;
  if (!parseScript(*text, script_, errors)) {
    log.warn("the run kept for level " + std::to_string(level) + " does not parse (" + script_.name + ":" +
             std::to_string(errors.front().line) + ": " + errors.front().message + "); no ghost");
    return false;
  }
  const GameStatics player = GameStatics::now();
  GameStatics().putBack();  // the ghost plays its level as a new game would
  try {
    guest_ = std::make_unique<Runtime>(options_, Runtime::Guest{});
    guest_->engine().log().setEcho(false, false);
    if (guest_->registerScenes() == 0 || !guest_->engine().hasScene(kLevelScene))
      throw std::runtime_error("the game's scenes did not load");
    trace_ = std::make_unique<Trace>(guest_->engine());
    trace_->setKeepLines(false);
    inLevel_ = false;
    Engine& g = guest_->engine();
    auto traced = g.onSceneLoaded;
    g.onSceneLoaded = [this, traced, &g](const std::string& name) {
      if (traced) traced(name);
      inLevel_ = name == kLevelScene;
      guestStart_ = g.time().time();
    };
    runner_ = std::make_unique<ScenarioRunner>(guest_->engine(), *trace_);
    runner_->firstScene = kLevelScene;
    Prefs& store = guest_->prefs();
    runner_->freshData = [&store] {
      if (auto* m = dynamic_cast<MemoryPrefs*>(&store)) m->clear();
    };
    stepper_ = std::make_unique<ScenarioStepper>(*runner_, script_, ScenarioStepper::From::Start);
    if (stepper_->finished() && !stepper_->outcome().ok) throw std::runtime_error(stepper_->outcome().message);
  } catch (const std::exception& ex) {
    log.warn("the ghost of level " + std::to_string(level) + " cannot play: " + ex.what());
    // stop() puts statics_ in place while it tears the guest down, so they must first hold the
    // half-started guest's state. It then restores what was live on entry, still the guest's,
    // hence the player.putBack() after it.
    statics_ = GameStatics::now();
    stop();
    player.putBack();
    return false;
  }
  statics_ = GameStatics::now();
  player.putBack();
  return true;
}

void GhostRunner::stop() {
  if (!guest_) return;
  // Its objects go with its own class-wide state in place.
  const GameStatics player = GameStatics::now();
  statics_.putBack();
  // Users go before what they were given: the stepper has the runner, the runner the trace and
  // engine, the trace the engine.
  stepper_.reset();
  runner_.reset();
  trace_.reset();
  guest_.reset();
  vehicle_ = {};
  player.putBack();
}

}  // namespace sc
