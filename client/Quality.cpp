#include "client/Quality.h"

#include <algorithm>

namespace sc::client {

QualitySettings qualitySettings(int level) {
  static const QualitySettings kLevels[6] = {
      {0, 0, 220, 0, false, 0.6f, false, 12},       // Fastest
      {1024, 0, 320, 70, false, 0.8f, false, 9},    // Fast
      {1024, 2, 420, 90, false, 1.0f, true, 7},     // (no menu choice names it, still a level)
      {2048, 2, 550, 110, true, 1.0f, true, 5},     // Good
      {2048, 4, 750, 140, true, 1.0f, true, 4},     // Beautiful
      {4096, 4, 1000, 180, true, 1.0f, true, 3},    // Fantastic
  };
  return kLevels[std::clamp(level, 0, 5)];
}

}  // namespace sc::client
