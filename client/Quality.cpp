/*
 * Turns a quality level into a row of renderer settings and picks the starting level from the GL
 * renderer's name. The row's position in the table is the level, so a row put in or taken out also
 * shifts what the numbers in defaultQuality mean.
 */
#include "client/Quality.h"

#include <algorithm>

namespace sc::client {

// A field a row doesn't name keeps its default from QualitySettings: Fastest gets no shadow map
// that way, and every row gets mipmaps. Designated initialisers must follow the order in which the
// struct declares its fields.
QualitySettings qualitySettings(int level) {
  // Mipmaps at every level: without them ribbed and striped surfaces shimmer as they move.
  // Small and far things: the higher the level, the smaller what still shows.
  static const QualitySettings kLevels[kQualityLevels] = {
      // Fastest
      {.drawDistance = 220,
       .renderScale = 0.5f,
       .texturePixels = 12,
       .minPixels = 2.5f,
       .finePixels = 60,
       .pixelFog = false,
       .bilinear = false},
      // Fast
      {.shadowMapSize = 1024,
       .drawDistance = 320,
       .shadowDistance = 70,
       .texturePixels = 9,
       .minPixels = 2.0f,
       .finePixels = 50,
       .pixelFog = false},
      // (no menu choice names it, still a level)
      {.shadowMapSize = 1024,
       .drawDistance = 420,
       .shadowDistance = 90,
       .texturePixels = 7,
       .skyLight = true,
       .minPixels = 1.5f,
       .finePixels = 40},
      // Good
      {.shadowMapSize = 2048,
       .msaaSamples = 2,
       .drawDistance = 550,
       .shadowDistance = 110,
       .softShadows = true,
       .texturePixels = 5,
       .skyLight = true,
       .grade = 1,
       .minPixels = 1.2f,
       .finePixels = 36,
       .smoothEdges = true},
      // Beautiful
      {.shadowMapSize = 2048,
       .msaaSamples = 2,
       .drawDistance = 750,
       .shadowDistance = 150,
       .softShadows = true,
       .texturePixels = 4,
       .skyLight = true,
       .wideShadows = true,
       .trilinear = true,
       .grade = 1,
       .minPixels = 0.9f,
       .finePixels = 30,
       .gloss = true,
       .smoothEdges = true},
      // Fantastic
      {.shadowMapSize = 2048,
       .msaaSamples = 4,
       .drawDistance = 1000,
       .shadowDistance = 260,
       .softShadows = true,
       .texturePixels = 2,
       .skyLight = true,
       .wideShadows = true,
       .trilinear = true,
       .grade = 2,
       .minPixels = 0.5f,
       .finePixels = 20,
       .gloss = true,
       .smoothEdges = true,
       .glow = 0.8f},
  };
  // Level -1 gives row 0 and level 9 gives row 5, so the index never leaves the table.
  return kLevels[std::clamp(level, 0, kQualityLevels - 1)];
}

bool softwareRenderer(const std::string& glRenderer) {
  // Matches anywhere in the string, as drivers add versions and other details around the name;
  // upper and lower case must agree.
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (glRenderer.find(soft) != std::string::npos) return true;
  return false;
}

int defaultQuality(const std::string& glRenderer) {
#ifdef __EMSCRIPTEN__
  (void)glRenderer;
  // The browser build doesn't look at the name at all; the cast only quiets the unused-parameter
  // warning.
  return 2;
#else
  return softwareRenderer(glRenderer) ? 2 : 3;
#endif
}

}  // namespace sc::client
