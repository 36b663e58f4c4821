#pragma once
// Fingerprints of what a build computes, to tell whether two builds (gcc and clang, the desktop
// and the browser) play the game alike: each is a 64-bit FNV-1a hash, printed as 16 hex digits.
// `sitecrew --headless --fingerprint` plays the bots and prints one line per fingerprint:
//   fingerprint math 5a1c...         the portable math over a fixed sweep of arguments
//   fingerprint physics 0f3e...      a fixed physics run (bodies tumbling, a car driving into them)
//   fingerprint level01 9b2d...      each bot's trace (its end line carries the final state's hash)
// tests/golden/values.txt keeps these values; tests/cross-build.py compares two builds' lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sc {

class Engine;

struct Fnv64 {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n);
  void f32(float v);
  void text(std::string_view s) { bytes(s.data(), s.size()); }
  std::string hex() const;
};

// Every object of the scene now loaded, in scene order: active or not, world position and
// rotation, bit for bit. "" without a scene.
std::string sceneStateHash(Engine& engine);

// A trace line as it goes into a trace's fingerprint: without the wall clock ("wall_ms"), and
// each of `placeholders`' paths (a temporary data folder, the assets folder) written as its name.
using Placeholders = std::vector<std::pair<std::string, std::string>>;
std::string fingerprintLine(std::string_view line, const Placeholders& placeholders);

std::string mathFingerprint();

struct PhysicsRun {
  std::string hash;
  float carZ = 0;  // where the car ended (it drives from z = -6 into the pile at z = 8)
};
PhysicsRun physicsFingerprint();

}  // namespace sc
