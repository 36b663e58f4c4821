// bench_particles: the particles' work a frame on the processor, on level 2's lot of the city (its
// ground map of every flat patch of the city): six wheels rolling over the lot at 8 m/s, the
// throttle opened and let go each second, the brakes slammed every other second (skid marks).
// The drawing is two draw calls at most (the marks, the puffs); its GPU time is in the frame
// figures of bench/web-frame.mjs and sitecrew-demo. No window needed:
//   build/release/bench/bench_particles
#include <benchmark/benchmark.h>

#include "bench/BenchGame.h"
#include "client/Particles.h"

namespace sc {
namespace {

void BM_ParticleFrame(benchmark::State& state) {
  bench::Game game(2);
  if (!game.ok) {
    state.SkipWithError("the city scene does not load");
    return;
  }
  game.engine.loadSceneNow("City_Scene");
  client::GroundMap ground;
  ground.refresh(game.engine.scene());
  client::ParticleField field;
  constexpr float dt = 1.0f / 60;
  std::vector<client::ParticleField::WheelState> wheels(6);
  long frame = 0;
  double particles = 0, skids = 0;
  for (auto _ : state) {
    // Up and down the lot, 20 m each way.
    const float t = static_cast<float>(frame % 300) / 300;
    const float z = 130 + 20 * (t < 0.5f ? 2 * t : 2 - 2 * t);
    const float dir = t < 0.5f ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
      auto& w = wheels[i];
      w.contact = {58.8f + 2.4f * static_cast<float>(i % 2), 0.01f, z + 1.5f * static_cast<float>(i / 2) - 1.5f};
      w.velocity = {0, 0, 8 * dir};
      w.grounded = true;
      w.rear = i >= 4;
    }
    const bool second = (frame / 60) % 2 == 0;
    const client::ParticleField::Pedals pedals{second ? 1.0f : 0.0f, !second && (frame / 120) % 2 == 0 ? 1.0f : 0.0f,
                                               0};
    field.advance(dt);
    field.emit(wheels, pedals, {60, 3, z - 3 * dir}, {0, 0, dir}, ground, dt);
    particles += static_cast<double>(field.particles().size());
    skids += static_cast<double>(field.skids().size());
    ++frame;
  }
  state.counters["particles"] = particles / static_cast<double>(frame);
  state.counters["skids"] = skids / static_cast<double>(frame);
}
BENCHMARK(BM_ParticleFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sc
