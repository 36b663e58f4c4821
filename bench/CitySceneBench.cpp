// One headless frame of the city scene on a level: the whole city's static colliders, the level's
// goals and hazards, the vehicle, both HUDs and the game manager's per-frame work. The game wants
// this far under a millisecond, so a phone has the frame for drawing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using bench::Game;

void BM_CityFrame(benchmark::State& state) {
  Game game(static_cast<int>(state.range(0)));
  Engine& engine = game.engine;
  if (!game.ok) {
    state.SkipWithError("the city scene does not load");
    return;
  }
  engine.loadSceneNow("City_Scene");
  engine.runFrames(60);
  // The vehicle drives, so its wheels cast and its body meets the world every step.
  DrivingController& car = DrivingController::current().get();
  car.externalInput = true;
  car.throttleInput = 0.3f;
  for (auto _ : state) engine.frame(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(engine.scene().objects().size());
}
// 25 s of play: well inside every level's countdown, so the game is never frozen by a result.
BENCHMARK(BM_CityFrame)->DenseRange(1, 12)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// What a Restart costs: the old city torn down, the new one built from the parsed file and woken.
void BM_CityLoad(benchmark::State& state) {
  Game game(2);
  if (!game.ok) {
    state.SkipWithError("the city scene does not load");
    return;
  }
  for (auto _ : state) {
    game.engine.loadSceneNow("City_Scene");
    game.engine.runFrames(1);  // the first physics step puts the city into the world
  }
}
BENCHMARK(BM_CityLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sc
