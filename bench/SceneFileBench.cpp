// Reading and building a scene file the size of the city: ~3000 objects, most of them prefab
// copies, with meshes, colliders, widgets and bindings. Restart rebuilds the city scene from the
// compiled form, so BuildCity is the cost a player waits for.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/SceneFile.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace {

const char* kAssets = R"({
  "textures": {"Bricks": {"pattern": "bricks", "colorA": "#aa5533", "colorB": "#dddddd"}},
  "materials": {"Wall": {"color": "#ffffff", "mainTexture": "Bricks"}, "Roof": {"color": "#883322"}},
  "audio": {"Click": {"length": 0.2}}
})";

// One copy makes five objects, the root and four children. The city's overrides pick a child by
// its name, so renaming "Door" here means changing city() as well.
const char* kHouse = R"({"name": "House", "components": [{"type": "BoxCollider", "size": [8, 6, 8]}],
  "children": [
    {"name": "Walls", "position": [0, 3, 0], "scale": [8, 6, 8],
     "components": [{"type": "MeshRenderer", "shape": "box", "material": "Wall"}]},
    {"name": "Roof", "position": [0, 7, 0], "euler": [0, 45, 0], "scale": [9, 2, 9],
     "components": [{"type": "MeshRenderer", "shape": "wedge", "material": "Roof"}]},
    {"name": "Door", "position": [0, 1, 4.1],
     "components": [{"type": "MeshRenderer", "shape": "box"}, {"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Lamp", "position": [3, 4, 4.2], "components": [{"type": "MeshRenderer", "shape": "sphere"}]}
  ]})";

// 12 districts of 50 houses (5 objects each) plus streets and a HUD: 3000+ objects.
std::string city() {
  // The text adds up to 3056 objects: the Sun, 12 districts of 252 (the district itself, 50 houses
  // of 5 objects and a street), and the HUD with its 30 buttons.
  std::string s = R"({"objects": [{"name": "Sun", "components": [{"type": "Light"}]},)";
  for (int d = 0; d < 12; ++d) {
    s += R"({"name": "District )" + std::to_string(d) + R"(", "children": [)";
    for (int h = 0; h < 50; ++h) {
      // Houses stand 12 apart along x and districts 40 apart along z, so House 3 of District 2 is
      // at (36, 0, 80).
      s += R"({"prefab": "prefabs/House.json", "name": "House )" + std::to_string(h) + R"(", "position": [)" +
           std::to_string(h * 12) + ", 0, " + std::to_string(d * 40) + "]";
      // Every tenth house switches its door off, 5 in each district and 60 in the city, so the run
      // also covers prefab copies that differ from the prefab.
      if (h % 10 == 0) s += R"(, "overrides": {"Door": {"active": false}})";
      // The comma can be unconditional because the street always follows the last house, just as
      // the HUD follows the last district.
      s += "},";
    }
    s += R"({"name": "Street", "components": [{"type": "MeshRenderer", "shape": "plane"}]}]},)";
  }
  s += R"({"name": "HUD", "components": [{"type": "Canvas"}], "children": [)";
  for (int b = 0; b < 30; ++b) {
    s += R"({"name": "Button )" + std::to_string(b) +
         R"(", "components": [{"type": "Button", "anchor": [0.5, 0.1], "size": [80, 40]},
                               {"type": "AudioSource", "clip": "Click"}]})";
    // Nothing follows the last button, and JSON allows no trailing comma, so button 29 gets none.
    s += b + 1 < 30 ? "," : "";
  }
  s += "]}]}";
  return s;
}

// The files are built from the engine and the registry, so both must be declared before them. All
// sources are added from memory under their relative paths, and assets.json has to be added before
// loadAssets asks for it.
struct City {
  sc::Engine engine;
  sc::BehaviourRegistry registry;
  sc::SceneFiles files{engine, registry, "/bench/assets"};
  City() {
    engine.log().setEcho(false, false);
    files.addSource("assets.json", kAssets);
    files.addSource("prefabs/House.json", kHouse);
    files.addSource("scenes/City_Scene.json", city());
    std::vector<sc::FileProblem> problems;
    files.loadAssets("assets.json", problems);
  }
};

void CompileCity(benchmark::State& state) {
  City c;
  std::size_t objects = 0;
  for (auto _ : state) {
    // A fresh list for each pass keeps problems from piling up across iterations.
    std::vector<sc::FileProblem> problems;
    // Without this, later passes would reuse the house from the first one and the figure would
    // leave out the cost of the prefab.
    c.files.addSource("prefabs/House.json", kHouse);  // drops the cached prefab
    auto t = c.files.compileScene("scenes/City_Scene.json", problems);
    if (!t) state.SkipWithError("the city scene has problems");
    else objects = sc::objectCount(*t);
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(CompileCity)->Unit(benchmark::kMillisecond);

// Registering happens once, before the timed loop, so the figure covers loading alone. Each pass
// after the first also replaces the city loaded by the one before, as a restart does.
void BuildCity(benchmark::State& state) {
  City c;
  std::vector<sc::FileProblem> problems;
  if (!c.files.registerScene("City_Scene", "scenes/City_Scene.json", problems)) {
    state.SkipWithError("the city scene has problems");
    return;
  }
  for (auto _ : state) c.engine.loadSceneNow("City_Scene");
  state.counters["objects"] = static_cast<double>(c.engine.scene().objects().size());
}
BENCHMARK(BuildCity)->Unit(benchmark::kMillisecond);

}  // namespace
