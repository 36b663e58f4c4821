#pragma once
// A demo scene made in code: a city of a few thousand boxes around a building site, a crane truck,
// a roller laying a trail, and a HUD with every widget kind. It shows the window backend working
// before the game's own scenes exist, and it is what the backend's tests and timings draw.
#include <string>

#include "platform/Engine.h"

namespace sc::client {

inline constexpr const char* kDemoSceneName = "Demo";

struct DemoOptions {
  int blocksPerSide = 12;  // city blocks along each side (the site takes the middle four)
  bool hud = true;
};

void registerDemoScene(Engine& engine, const DemoOptions& options = {});
void buildDemoScene(Scene& scene, const DemoOptions& options = {});

// Euler angles (degrees) that turn +Z from `from` towards `to`.
Vec3 lookEuler(Vec3 from, Vec3 to);

}  // namespace sc::client
