// One headless frame of a scene of many small behaviours, with delayed calls and sequences.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/MemoryPrefs.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace sc {
namespace {

class Spinner : public Behaviour {
  SC_BEHAVIOUR(Spinner)
 public:
  static void describe(Describe<Spinner>&) {}
  int ticks = 0;
  void update() override {
    transform().rotate({0, 1, 0}, 90 * time().deltaTime());
    // Tick raises the same counter as update, so the delayed calls shift the rhythm: the first is
    // queued at tick 30, and once it has run the next falls due after 29 updates instead of 30.
    if (++ticks % 30 == 0) invoke("Tick", 0.25f, &Spinner::Tick);
  }
  void Tick() { ++ticks; }
  // The loop has no exit and keeps a reference to its Spinner across each wait, so the Spinner has
  // to outlive the sequence. One cycle takes a second of waiting.
  static Sequence pulse(Spinner& s) {
    for (;;) {
      s.transform().setLocalScale({1, 1.1f, 1});
      co_await WaitSeconds{0.5f};
      s.transform().setLocalScale({1, 1, 1});
      co_await WaitSeconds{0.5f};
    }
  }
  void start() override { startSequence(pulse(*this)); }
};

void BM_Frame(benchmark::State& state) {
  Engine engine;
  engine.log().setEcho(false, false);
  MemoryPrefs prefs;
  engine.setPrefs(&prefs);
  const int n = static_cast<int>(state.range(0));
  engine.registerScene("S", [n](Scene& s) {
    for (int i = 0; i < n; ++i) {
      GameObject& parent = s.createObject("o" + std::to_string(i));
      parent.addComponent<Spinner>();
      s.createObject("child", &parent.transform());
    }
  });
  engine.loadSceneNow("S");
  for (auto _ : state) engine.runFrames(1);
  // An item is one Spinner for one frame; the plain child objects are not counted, so with n =
  // 1000 a frame holds 2000 objects but adds 1000 items.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sc
