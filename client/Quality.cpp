#include "client/Quality.h"

#include <algorithm>

namespace sc::client {

QualitySettings qualitySettings(int level) {
  // Mipmaps at every level: without them ribbed and striped surfaces shimmer as they move.
  static const QualitySettings kLevels[6] = {
      {0, 0, 220, 0, false, 0.6f, true, 12},                           // Fastest
      {1024, 0, 320, 70, false, 0.8f, true, 9},                        // Fast
      {1024, 0, 420, 90, false, 1.0f, true, 7, true},                  // (no menu choice names it, still a level)
      {2048, 2, 550, 110, true, 1.0f, true, 5, true, false, false, 1},  // Good
      {2048, 2, 750, 150, true, 1.0f, true, 4, true, true, true, 1},    // Beautiful
      {2048, 4, 1000, 190, true, 1.0f, true, 3, true, true, true, 2},   // Fantastic
  };
  // Small and far things: the higher the level, the smaller what still shows.
  static const float kMinPixels[6] = {2.5f, 2.0f, 1.5f, 1.2f, 0.9f, 0.5f};
  static const float kFinePixels[6] = {60, 50, 40, 36, 30, 20};
  const int l = std::clamp(level, 0, 5);
  QualitySettings q = kLevels[l];
  q.minPixels = kMinPixels[l];
  q.finePixels = kFinePixels[l];
  return q;
}

bool softwareRenderer(const std::string& glRenderer) {
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (glRenderer.find(soft) != std::string::npos) return true;
  return false;
}

int defaultQuality(const std::string& glRenderer) {
#ifdef __EMSCRIPTEN__
  (void)glRenderer;
  return 2;
#else
  return softwareRenderer(glRenderer) ? 2 : 3;
#endif
}

}  // namespace sc::client
