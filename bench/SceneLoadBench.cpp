// Loading the city scene from its files against a bare parse of the same files.
//
// Each iteration times both, one after the other, so they share the machine's load:
//   load   read, parse and check assets.json, City_Scene.json and every prefab it uses, then
//          build the scene and wake it (what the game does from start-up to the first frame)
//   bare   read and parse the same files with nlohmann::json, nothing else (the models the
//          asset file names are among them: the load reads those too)
// The counters are medians (ms) and their ratio:
//
//   build/release/bench/bench_SceneLoadBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "engine/SceneFileInternal.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files the city scene is made from, as found by compiling it once, and the models the asset
// file names.
std::vector<fs::path> cityFiles() {
  Engine engine;
  engine.log().setEcho(false, false);
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  SceneFiles files(engine, registry, assetsDir());
  std::vector<FileProblem> problems;
  files.loadAssets("assets.json", problems);
  auto t = files.compileScene("scenes/City_Scene.json", problems);
  std::vector<fs::path> out{fs::path(assetsDir()) / "assets.json"};
  auto assets = nlohmann::json::parse(readFile(out[0]), nullptr, false, true);
  if (assets.is_object() && assets.contains("models") && assets["models"].is_object())
    for (auto& [name, m] : assets["models"].items())
      if (m.is_object() && m.contains("file") && m["file"].is_string())
        out.push_back(fs::path(assetsDir()) / m["file"].get<std::string>());
  if (t)
    for (auto& f : t->files) out.push_back(f);  // display names: the assets folder joined with the path
  return out;
}

void BM_CityLoadVsParse(benchmark::State& state) {
  const std::vector<fs::path> paths = cityFiles();
  if (paths.size() < 2) {
    state.SkipWithError("the city scene does not compile");
    return;
  }
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  std::vector<double> loadMs, bareMs;
  std::size_t bytes = 0;
  for (auto _ : state) {
    resetGameStatics();
    auto engine = std::make_unique<Engine>();
    engine->log().setEcho(false, false);
    MemoryPrefs prefs;
    engine->setPrefs(&prefs);
    installBulletPhysics(*engine);
    prefs.setInt("Level", 2);

    auto t0 = Clock::now();
    {
      SceneFiles files(*engine, registry, assetsDir());
      std::vector<FileProblem> problems;
      files.loadAssets("assets.json", problems);
      files.registerScene("City_Scene", "scenes/City_Scene.json", problems);
    }
    engine->loadSceneNow("City_Scene");
    auto t1 = Clock::now();
    bytes = 0;
    for (auto& p : paths) {
      std::string text = readFile(p);
      bytes += text.size();
      // The game's files start with a comment line, which the game's reader skips too.
      auto j = nlohmann::json::parse(text, nullptr, false, true);
      if (j.is_discarded()) state.SkipWithError("a file does not parse");
      benchmark::DoNotOptimize(j);
    }
    auto t2 = Clock::now();
    loadMs.push_back(millis(t1 - t0));
    bareMs.push_back(millis(t2 - t1));
    state.PauseTiming();
    engine.reset();
    resetGameStatics();
    state.ResumeTiming();
  }
  double l = median(loadMs), b = median(bareMs);
  state.counters["load_ms"] = l;
  state.counters["bare_ms"] = b;
  state.counters["ratio"] = b > 0 ? l / b : 0;
  state.counters["files"] = static_cast<double>(paths.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CityLoadVsParse)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sc
