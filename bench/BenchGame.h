#pragma once
// The game's engine with its behaviours, physics and scene files, on level `level`, for the
// benchmarks that measure a frame or a load of the city.
#include <string>
#include <vector>

#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace sc::bench {

struct Game {
  Engine engine;
  MemoryPrefs prefs;
  BehaviourRegistry registry;
  bool ok = false;
  explicit Game(int level) {
    resetGameStatics();
    engine.log().setEcho(false, false);
    engine.setPrefs(&prefs);
    registerGameBehaviours(registry);
    installBulletPhysics(engine);
    std::vector<std::string> problems;
    ok = registerSceneFiles(engine, registry, assetsDir(), &problems) && engine.hasScene("City_Scene");
    prefs.setInt("Level", level);
  }
  ~Game() { resetGameStatics(); }
};

}  // namespace sc::bench
