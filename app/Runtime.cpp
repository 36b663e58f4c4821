#include "app/Runtime.h"

#include "app/Main.h"

#include "engine/BulletWorld.h"
#include "engine/NullAdverts.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"

namespace sc {

Runtime::Runtime(const Options& options, const std::string& dataDir, SystemApp::Launcher launcher)
    : options_(options) {
  engine_.log().setEcho(true, options.verbose);
  prefs_ = std::make_unique<PrefsFile>(dataDir, &engine_.log());
  adverts_ = std::make_unique<NullAdverts>(engine_.log());
  app_ = std::make_unique<SystemApp>(engine_, std::move(launcher));
  analytics_ = std::make_unique<JsonLinesAnalytics>(dataDir, engine_);
  engine_.setPrefs(prefs_.get());
  engine_.services().adverts = adverts_.get();
  engine_.services().analytics = analytics_.get();
  engine_.services().app = app_.get();
}

Runtime::~Runtime() {
  analytics_.reset();  // joins its worker while the engine can still take its posts
  engine_.services().analytics = nullptr;
}

void Runtime::setAdverts(std::unique_ptr<Adverts> adverts) {
  if (!adverts) return;
  adverts_ = std::move(adverts);
  engine_.services().adverts = adverts_.get();
}

int Runtime::registerScenes() {
  installBulletPhysics(engine_);
  registerGameBehaviours(registry_);
  std::vector<std::string> problems;
  // Files the start-up check has just compiled are taken as they are; otherwise compiled now.
  if (auto checked = takeCheckedGameFiles()) registerCompiledScenes(engine_, *checked);
  else registerSceneFiles(engine_, registry_, assetsDir(), &problems);
  for (auto& p : problems) engine_.log().error(p);
  sceneNames_ = engine_.sceneNames();
  return static_cast<int>(sceneNames_.size());
}

std::string Runtime::firstScene() const {
  auto has = [this](const char* n) { return engine_.hasScene(n); };
  if (options_.level > 0 && has("City_Scene")) return "City_Scene";
  if (has("MainMenu")) return "MainMenu";
  return sceneNames_.empty() ? std::string() : sceneNames_.front();
}

}  // namespace sc
