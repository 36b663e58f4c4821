#include "app/Demo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Runtime.h"
#include "app/Trace.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "frontend/Loadiing.h"
#include "frontend/MainMenuScript.h"
#include "frontend/TypeWriterEffect.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PrefKeys.h"
#include "objectives/BoxDestinationScript.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "objectives/OnLoadOffLoad.h"
#include "objectives/TextureTriggered.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc {

// The class-wide state both runs share, as the player's game had it when the demo started.
struct DemoDirector::Kept {
  Ref<GameManagerScript> instance = GameManagerScript::Instance;
  bool checkBool = GameManagerScript::checkBool;
  bool nextPressed = GameManagerScript::nextPressed;
  int adPause = GameManagerScript::ad_pause, adComplete = GameManagerScript::ad_complete,
      adGameOver = GameManagerScript::ad_gameOver;
  int adLoading = Loadiing::ad_Loading;
  bool levelPanelOn = MainMenuScript::LevelPanelOn;
  Ref<TypeWriterEffect> typewriter = TypeWriterEffect::Instance;
  Ref<DrivingController> vehicle = DrivingController::current();
  int dp2 = DP2::co, dp3 = DP3::co, dp4 = DP4::co, dp5 = DP5::co, dp8 = DP8::co, dp11 = DP11::co;
  int crane4 = CraneTriggered4::count, boxes = BoxDestinationScript::count, patches = TextureTriggered::count;
  bool busOnStop = OnLoadOffLoad::BusIsOnStop;
  GameSettings settings = GameSettings::current();

  void putBack() const {
    GameManagerScript::Instance = instance;
    GameManagerScript::checkBool = checkBool;
    GameManagerScript::nextPressed = nextPressed;
    GameManagerScript::ad_pause = adPause;
    GameManagerScript::ad_complete = adComplete;
    GameManagerScript::ad_gameOver = adGameOver;
    Loadiing::ad_Loading = adLoading;
    MainMenuScript::LevelPanelOn = levelPanelOn;
    TypeWriterEffect::Instance = typewriter;
    DrivingController::restoreCurrent(vehicle);
    DP2::co = dp2, DP3::co = dp3, DP4::co = dp4, DP5::co = dp5, DP8::co = dp8, DP11::co = dp11;
    CraneTriggered4::count = crane4, BoxDestinationScript::count = boxes, TextureTriggered::count = patches;
    OnLoadOffLoad::BusIsOnStop = busOnStop;
    GameSettings::setCurrent(settings);
  }
};

namespace {}  // namespace

DemoDirector::DemoDirector(Runtime& home, const Options& options) : home_(home), options_(options) {
  options_.level = 0;
  attractAfter = options.attract >= 0 ? options.attract : GameSettings::current(&home.engine().log()).attractSeconds;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(assetsDir()) / "bots";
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
    if (level > 0 && !bots_.count(level)) bots_.emplace(level, std::move(bot));
  }
  home_.engine().services().demos = this;
}

DemoDirector::~DemoDirector() {
  if (playing()) end("stopped");
  if (home_.engine().services().demos == this) home_.engine().services().demos = nullptr;
}

bool DemoDirector::has(int level) const { return bots_.count(level) != 0; }

void DemoDirector::watch(int level) {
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
    const int level = std::exchange(wanted_, 0);
    start(level, Kind::Watch);
    return;
  }
  // The attract mode: the main menu, sitting as it is (no scene change on the way), untouched.
  Engine& e = home_.engine();
  const bool sitting = e.hasActiveScene() && e.scene().name() == "MainMenu" && e.pendingScene().empty();
  const void* scene = sitting ? &e.scene() : nullptr;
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
  std::advance(it, attractTurn_++ % static_cast<int>(bots_.size()));
  return it->first;
}

bool DemoDirector::start(int level, Kind kind) {
  auto bot = bots_.find(level);
  if (bot == bots_.end() || playing()) return false;
  Log& log = home_.engine().log();
  kept_ = std::make_unique<Kept>();
  resetGameStatics();  // the guest plays its level as a new game would
  try {
    guest_ = std::make_unique<Runtime>(options_, Runtime::Guest{});
    // Drawn at the quality the player's device runs at (the engine's, not a stored choice).
    guest_->engine().setQualityLevel(home_.engine().qualityLevel(), true);
    if (guest_->registerScenes() == 0 || !guest_->engine().hasScene(kLevelScene))
      throw std::runtime_error("the game's scenes did not load");
    trace_ = std::make_unique<Trace>(guest_->engine());
    trace_->setKeepLines(false);
    Prefs& store = guest_->prefs();
    auto setUp = [&store, level] {
      if (BonusJobs::isBonusDemo(level)) store.setInt(PrefKeys::BonusJob, level - BonusJobs::kDemoBase);
      else store.setInt(PrefKeys::Level, level);
    };
    setUp();
    runner_ = std::make_unique<ScenarioRunner>(guest_->engine(), *trace_);
    runner_->firstScene = kLevelScene;
    // `fresh` in a guest's store: it starts over, on the demo's level.
    runner_->freshData = [&store, setUp] {
      if (auto* m = dynamic_cast<MemoryPrefs*>(&store)) m->clear();
      setUp();
    };
    kind_ = kind;
    level_ = level;
    holdFrames_ = 0;
    carry_ = 0;
    stepper_ = std::make_unique<ScenarioStepper>(*runner_, bot->second.script, ScenarioStepper::From::LevelStart);
  } catch (const std::exception& ex) {
    log.error(std::string("demo of level ") + std::to_string(level) + ": " + ex.what());
    kind_ = Kind::Watch;
    end(std::string("failed: ") + ex.what());
    return false;
  }
  log.info(std::string(kind == Kind::Attract ? "attract mode: " : "demo: ") + "level " + std::to_string(level) +
           " plays (" + bot->second.script.name + ")");
  if (stepper_->finished() && !stepper_->outcome().ok) {
    end("failed: " + stepper_->outcome().message);
    return false;
  }
  return true;
}

int DemoDirector::framesDue(double seconds) {
  if (!playing()) return 0;
  carry_ += std::clamp(seconds, 0.0, 0.25) * speed_;
  int n = static_cast<int>(std::floor(carry_ / kFrameTime + 1e-6));
  carry_ -= n * static_cast<double>(kFrameTime);
  if (n > kMaxFramesPerDraw) {
    n = kMaxFramesPerDraw;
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

void DemoDirector::end(const std::string& how) {
  stepper_.reset();
  runner_.reset();
  trace_.reset();
  guest_.reset();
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
