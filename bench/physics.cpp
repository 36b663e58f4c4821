// A physics step of a city-sized scene: a few vehicles driving among a few thousand static boxes,
// with trigger volumes on the road and loose crates.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/BulletWorld.h"
#include "tests/support/Harness.h"
#include "tests/support/PrefabVehicles.h"

namespace sc {
namespace {

struct City {
  test::Harness h;
  explicit City(int boxes, int vehicles) {
    installBulletPhysics(h.engine);
    h.load("City", [boxes, vehicles](Scene& s) {
      auto& ground = s.createObject("Ground");
      ground.transform().setPosition({0, -0.5f, 0});
      ground.addComponent<BoxCollider>().size = {1200, 1, 1200};
      // Buildings and kerbs on a grid, grouped under blocks as a scene file would.
      int side = 1;
      while (side * side < boxes) ++side;
      for (int i = 0; i < boxes; ++i) {
        int gx = i % side, gz = i / side;
        auto& b = s.createObject("Box" + std::to_string(i));
        b.transform().setPosition({(gx - side / 2) * 9.0f, 1.5f, (gz - side / 2) * 9.0f + 4.5f});
        b.addComponent<BoxCollider>().size = {4, 3, 4};
        if (i % 50 == 0) {
          auto& t = s.createObject("Zone" + std::to_string(i));
          t.transform().setPosition(b.transform().position() + Vec3(4.5f, 0, 0));
          auto& c = t.addComponent<BoxCollider>();
          c.size = {4, 3, 4};
          c.isTrigger = true;
        }
      }
      for (int i = 0; i < 20; ++i) {
        auto& c = s.createObject("Crate" + std::to_string(i));
        c.transform().setPosition({i * 2.0f - 20, 3, -30});
        c.addComponent<BoxCollider>();
        c.addComponent<RigidBody>().mass = 20;
      }
      for (int i = 0; i < vehicles; ++i) {
        auto kind = i % 2 ? VehicleKind::CraneTruck : VehicleKind::RoadTruck;
        auto& v = buildVehicle(s, kind, "Car" + std::to_string(i), {i * 9.0f - 18, restHeight(kind), 0});
        auto& c = *v.getComponent<DrivingController>();
        c.externalInput = true;
        c.throttleInput = 0.6f;
        c.steerInput = i % 2 ? 0.5f : -0.5f;
      }
    });
    h.frames(50, Time::kFixedDelta);  // settled and moving
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  BulletWorld& w = *BulletWorld::of(city.h.engine.scene());
  for (auto _ : state) w.step(Time::kFixedDelta);
  state.counters["colliders"] = w.colliderCount();
}
BENCHMARK(BM_PhysicsStep)->Args({3000, 4})->Args({3000, 0})->Args({300, 4})->Unit(benchmark::kMicrosecond);

// The whole frame at 50 frames a second: one physics step plus every behaviour's calls.
void BM_Frame(benchmark::State& state) {
  City city(3000, 4);
  for (auto _ : state) {
    city.h.engine.input().beginFrame();
    city.h.engine.frame(Time::kFixedDelta);
  }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sc
