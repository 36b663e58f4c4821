// Fuzzes the scene file loader: each input is tried as the kind of file it looks like (a scene
// holds "objects", the asset file its lists of assets, anything else is a prefab), so it is
// parsed once. Any problem must come back as a reported problem, never as a crash or undefined
// behaviour.
//
// Everything is read from memory, once: the shipped scenes, prefabs and asset file are the
// loader's sources, and its compiled prefabs are kept between inputs (only those that include the
// input's own file are compiled again). A model the input names as an asset file is read by the
// model reader from the input itself, so a mutated asset entry reaches the glTF reader too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetFile.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace {

namespace fs = std::filesystem;

struct World {
  sc::Engine engine;
  sc::BehaviourRegistry registry;
  std::string assets = sc::assetsDir();
  std::unique_ptr<sc::SceneFiles> files;
  World() {
    engine.log().setEcho(false, false);
    engine.log().setKeep(false);
    sc::registerGameBehaviours(registry);
    files = std::make_unique<sc::SceneFiles>(engine, registry, assets);
    std::error_code ec;
    for (const char* folder : {"scenes", "prefabs", "models"})
      for (const auto& e : fs::directory_iterator(fs::path(assets) / folder, ec)) {
        std::string text;
        if (sc::readTextFile(e.path(), text))
          files->addSource(std::string(folder) + "/" + e.path().filename().string(), text);
      }
    std::string text;
    if (sc::readTextFile(fs::path(assets) / "assets.json", text)) files->addSource("assets.json", text);
    std::vector<sc::FileProblem> problems;
    files->loadAssets("assets.json", problems);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sc::FileProblem> problems;
  auto has = [&text](const char* key) { return text.find(key) != std::string::npos; };
  if (has("\"objects\"")) {
    world.files->addSource("scenes/Fuzz.json", text);
    (void)world.files->compileScene("scenes/Fuzz.json", problems);
    return 0;
  }
  if (!has("\"materials\"") && !has("\"textures\"") && !has("\"models\"") && !has("\"sprites\"") && !has("\"audio\"") &&
      !has("\"animations\"")) {
    world.files->addSource("prefabs/Fuzz.json", text);
    (void)world.files->compilePrefab("prefabs/Fuzz.json", problems);
    return 0;
  }
  sc::AssetStore scratch;
  const sc::AssetFileReader models = [&text](const std::string& rel, std::string& out) {
    if (rel.size() < 5 || rel.compare(rel.size() - 5, 5, ".gltf") != 0) return false;
    out = text;
    return true;
  };
  (void)sc::loadAssetText(text, "fuzz.json", scratch, problems, models);
  return 0;
}
