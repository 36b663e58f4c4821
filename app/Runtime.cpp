/*
 * Wires an engine to its services, for the player or for a guest, and picks the scene to start in.
 * The engine gets plain pointers to services that Runtime owns, so when one is replaced or
 * destroyed early the engine's pointer has to follow. registerScenes fills the registry and the
 * scene names and must run before firstScene, which looks among the registered scenes.
 * storeStartJob and firstScene read the same options, and in both a bonus job is tried before a
 * level.
 */
#include "app/Runtime.h"

#include "app/Main.h"

#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/NullAdverts.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PrefKeys.h"

namespace sc {

bool risingPrefs(const std::string& key) { return PrefKeys::onlyRises(key); }

Runtime::Runtime(const Options& options, const std::string& dataDir, SystemApp::Launcher launcher, bool canQuit)
    : options_(options) {
  engine_.log().setEcho(true, options.verbose);
  // A run without a window frames its views for the window it would have had.
  engine_.setScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
  auto prefs = std::make_unique<PrefsFile>(dataDir, &engine_.log(), nullptr, risingPrefs);
  adverts_ = std::make_unique<NullAdverts>(engine_.log());
  app_ = std::make_unique<SystemApp>(engine_, std::move(launcher), canQuit);
  auto analytics = std::make_unique<JsonLinesAnalytics>(dataDir, engine_);
  std::string why;
  // A folder that takes no writes does not stop the game: both writers are told to expect
  // failures, and canSave_ lets startupNotice tell the player.
  if (!dataDirWritable(dataDir, why)) {
    canSave_ = false;
    prefs->expectFailingWrites();
    analytics->expectFailingWrites();
    engine_.log().warn("progress cannot be saved: the data folder '" + dataDir + "' " + why +
                       "; the game plays with what is stored");
  }
  // Taken before the move: file_ and prefs_ point to the same object, and only prefs_ owns it.
  file_ = prefs.get();
  prefs_ = std::move(prefs);
  analytics_ = std::move(analytics);
  engine_.setPrefs(prefs_.get());
  engine_.services().adverts = adverts_.get();
  engine_.services().analytics = analytics_.get();
  engine_.services().app = app_.get();
}

namespace {

// A guest's analytics: every event is dropped, and the dependency check never answers.
class GuestAnalytics : public Analytics {
 public:
  void checkDependencies(std::function<void(int)>) override {}
  AnalyticsApp defaultApp() override { return {}; }
  void logEvent(const std::string&, const std::string&, const std::string&) override {}
  void logEvent(const std::string&, const std::vector<std::pair<std::string, std::int64_t>>&) override {}
};

}  // namespace

// file_ stays null and canSave_ true here, so a guest has no startup notice and its destructor has
// no writes to wait for.
Runtime::Runtime(const Options& options, Guest) : options_(options), guest_(true) {
  engine_.log().setEcho(false, false);  // a demo's log is its own, not the player's console
  prefs_ = std::make_unique<MemoryPrefs>();
  adverts_ = std::make_unique<NullAdverts>(engine_.log());
  app_ = std::make_unique<SystemApp>(engine_, SystemApp::logOnly);
  analytics_ = std::make_unique<GuestAnalytics>();
  engine_.setPrefs(prefs_.get());
  engine_.services().adverts = adverts_.get();
  engine_.services().analytics = analytics_.get();
  engine_.services().app = app_.get();
}

// The body runs before the members are destroyed. engine_ is declared after prefs_ and so goes
// first, which means a wait left to the store's own destruction would come after the log is gone.
Runtime::~Runtime() {
  // While the engine's log can still take the writer's lines.
  if (file_) file_->waitForWrites();
  analytics_.reset();  // joins its worker while the engine can still take its posts
  // The engine lives a little longer than the analytics object, so it must not keep the old
  // pointer.
  engine_.services().analytics = nullptr;
}

std::string Runtime::startupNotice() const {
  // A failed write is reported first and hides any recovery notice.
  if (!canSave_) return "Progress cannot be saved: the game's data folder cannot be written";
  return file_ ? file_->recoveryNotice() : "";
}

void Runtime::setAdverts(std::unique_ptr<Adverts> adverts) {
  if (!adverts) return;
  // The assignment destroys the old service, so the engine's pointer is renewed straight after. A
  // null argument leaves the present service in place.
  adverts_ = std::move(adverts);
  engine_.services().adverts = adverts_.get();
}

int Runtime::registerScenes() {
  installBulletPhysics(engine_);
  registerGameBehaviours(registry_);
  GameSettings::setPath(assetsDir() + "/settings.json");
  std::vector<std::string> problems;
  // Files the start-up check has just compiled are taken as they are; otherwise compiled now.
  if (auto checked = takeCheckedGameFiles()) {
    later_ = registerCompiledScenes(engine_, *checked, registry_,
                                    [this](const std::string& scene, const std::vector<std::string>& lines) {
                                      for (auto& l : lines) engine_.log().error(l);
                                      engine_.log().error("scene '" + scene + "' has " + std::to_string(lines.size()) +
                                                          " problem(s); it is not built");
                                      // Looked up when a scene fails, not when scenes are
                                      // registered, so the callback may be set afterwards.
                                      if (onSceneFileProblems) onSceneFileProblems(scene, lines);
                                    });
  } else {
    registerSceneFiles(engine_, registry_, assetsDir(), &problems);
  }
  for (auto& p : problems) engine_.log().error(p);
  sceneNames_ = engine_.sceneNames();
  return static_cast<int>(sceneNames_.size());
}

bool Runtime::compileScene(const std::string& name) { return !later_ || later_->compile(name); }

void Runtime::storeStartJob() {
  // With --level 3 and a stored bonus job 4, Level becomes 3 and the bonus job is cleared to 0, so
  // the old job does not linger. With --bonus 2 --level 5 only the bonus job is written. With
  // neither, the store is left alone.
  if (options_.bonus > 0) {
    prefs().setInt(PrefKeys::BonusJob, options_.bonus);
  } else if (options_.level > 0) {
    prefs().setInt(PrefKeys::Level, options_.level);
    if (prefs().getInt(PrefKeys::BonusJob, 0) != 0) prefs().setInt(PrefKeys::BonusJob, 0);
  }
}

// Falls through when a scene is not registered: --bonus 2 --level 5 without the bonus scene starts
// in City_Scene, and without that one too, in MainMenu.
std::string Runtime::firstScene() const {
  auto has = [this](const char* n) { return engine_.hasScene(n); };
  if (options_.bonus > 0 && has(BonusJobs::kScene)) return BonusJobs::kScene;
  if (options_.level > 0 && has("City_Scene")) return "City_Scene";
  if (has("MainMenu")) return "MainMenu";
  return sceneNames_.empty() ? std::string() : sceneNames_.front();
}

}  // namespace sc
