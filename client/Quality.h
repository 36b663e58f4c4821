#pragma once
// What each graphics quality level (0 fastest .. 5 fantastic) means to the renderer.
namespace sc::client {

struct QualitySettings {
  int shadowMapSize;     // 0: no shadows
  int msaaSamples;       // 0: no multisampling
  float drawDistance;    // metres; farther objects are not drawn (they fade into the fog first)
  float shadowDistance;  // metres of shadowed ground around the view
  bool softShadows;      // four shadow-map taps a pixel instead of one
  float renderScale;     // the 3D view is drawn at this fraction of the window and scaled up
  bool mipmaps;          // texture filtering across mip levels
  float texturePixels;   // a surface whose pattern tile is smaller than this on screen is drawn
                         // in the pattern's average colour instead
};

// Levels outside 0..5 are clamped.
QualitySettings qualitySettings(int level);

}  // namespace sc::client
