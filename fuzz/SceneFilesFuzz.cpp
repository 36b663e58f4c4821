// Fuzzes the scene file loader: each input is tried as a scene, as a prefab and as the asset
// file. Prefabs a scene names come from the shipped assets folder, as do the assets it uses.
// Any problem must come back as a reported problem, never as a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AssetFile.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace {

struct World {
  sc::Engine engine;
  sc::BehaviourRegistry registry;
  std::string assets = sc::assetsDir();
  World() {
    engine.log().setEcho(false, false);
    engine.log().setKeep(false);
    sc::registerGameBehaviours(registry);
    sc::SceneFiles files(engine, registry, assets);
    std::vector<sc::FileProblem> problems;
    files.loadAssets("assets.json", problems);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sc::FileProblem> problems;
  {
    sc::SceneFiles files(world.engine, world.registry, world.assets);
    files.addSource("scenes/Fuzz.json", text);
    files.addSource("prefabs/Fuzz.json", text);
    (void)files.compileScene("scenes/Fuzz.json", problems);
    (void)files.compilePrefab("prefabs/Fuzz.json", problems);
  }
  sc::AssetStore scratch;
  (void)sc::loadAssetText(text, "fuzz.json", scratch, problems);
  return 0;
}
