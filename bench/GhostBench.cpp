// What the ghost of a best run costs: a player's frame of level 2 with and without the ghost
// (the level's bot kept as the best run) racing beside it, and the start of a ghost as a level
// loads (its guest runtime and its own load of the city), the one pause it adds.
//
//   build/release/bench/bench_GhostBench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Ghost.h"
#include "app/GhostStore.h"
#include "app/Runtime.h"
#include "engine/Paths.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/PortableMath.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

// The player on level 2, driving on at a third of the throttle; a ghost kept or not.
struct Player {
  std::string dir;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<GhostStore> store;
  std::unique_ptr<GhostRunner> ghost;
  explicit Player(bool withGhost) {
    resetGameStatics();
    std::string tmpl = (std::filesystem::temp_directory_path() / "sc-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    rt = std::make_unique<Runtime>(Options{}, dir, SystemApp::logOnly);
    rt->engine().log().setEcho(false, false);
    rt->registerScenes();
    store = std::make_unique<GhostStore>(dir, nullptr);
    if (withGhost) {
      std::ifstream in(assetsDir() + "/bots/level02.scn");
      std::stringstream text;
      text << in.rdbuf();
      store->save(2, text.str());
      store->flush();
    }
    ghost = std::make_unique<GhostRunner>(*rt, Options{}, *store);
    rt->prefs().setInt(PrefKeys::Level, 2);
    rt->engine().loadSceneNow("City_Scene");
  }
  ~Player() {
    ghost.reset();
    store.reset();
    rt.reset();
    resetGameStatics();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void frame() {
    rt->engine().frame(1.0f / 60);
    ghost->afterPlayerFrame();
  }
  void drive() {
    if (auto car = DrivingController::current()) {
      car->externalInput = true;
      car->throttleInput = 0.3f;
    }
  }
};

void playerFrame(benchmark::State& state, bool withGhost) {
  Player p(withGhost);
  // Past the ghost's way through its menu: from here on it plays a frame a frame.
  for (int i = 0; i < 300; ++i) p.frame();
  p.drive();
  for (auto _ : state) p.frame();
  state.counters["ghost"] = p.ghost->showing() && !p.ghost->finished() ? 1 : 0;
}

void BM_PlayerFrame(benchmark::State& state) { playerFrame(state, false); }
void BM_PlayerFrameWithGhost(benchmark::State& state) { playerFrame(state, true); }
BENCHMARK(BM_PlayerFrame)->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerFrameWithGhost)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// The first frame after the level's load, which starts the ghost.
void BM_GhostStart(benchmark::State& state) {
  Player p(true);
  for (auto _ : state) {
    state.PauseTiming();
    p.rt->engine().loadSceneNow("City_Scene");
    state.ResumeTiming();
    p.frame();
  }
}
BENCHMARK(BM_GhostStart)->Iterations(10)->Unit(benchmark::kMillisecond);

// The portable math against the C library's, per call.
void BM_PortableSin(benchmark::State& state) {
  float x = 0.1f, sum = 0;
  for (auto _ : state) {
    sum += pmath::sin(x);
    x += 0.37f;
  }
  benchmark::DoNotOptimize(sum);
}
void BM_LibrarySin(benchmark::State& state) {
  float x = 0.1f, sum = 0;
  for (auto _ : state) {
    sum += std::sin(x);
    x += 0.37f;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PortableSin);
BENCHMARK(BM_LibrarySin);

}  // namespace
}  // namespace sc
