#pragma once
// What each graphics quality level (0 fastest .. 5 fantastic) means to the renderer. Each step up
// shows: 0 flat light, no shadows, 60% resolution; 1 hard shadows at 80%; 2 full resolution, sky
// light and ground shading; 3 soft shadows, 2x multisampling, graded colour; 4 softer and longer
// shadows, a farther view, sharp textures at a slant; 5 4x multisampling, the whole city in view,
// a stronger grade with a vignette; and from level to level, smaller far things still drawn.
// (A software rasteriser draws without multisampling at every level: see Renderer::setQuality.)
#include <string>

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
  bool skyLight = false;     // light from the sky above and the ground below, darker low down
  bool wideShadows = false;  // eight taps over a wider disc (with softShadows)
  bool trilinear = false;    // blend between mip levels and sharpen slanted surfaces
  int grade = 0;             // 1: a gentle contrast curve and richer colour; 2: stronger, a vignette
  float minPixels = 0.75f;   // a thing smaller than this on screen (or a model's detail) is left out
  float finePixels = 40;     // round shapes bigger than this on screen get their fine mesh
};

// Levels outside 0..5 are clamped.
QualitySettings qualitySettings(int level);

// The level a device starts at before the player picks one: software rasterisers (named by
// GL_RENDERER) and the browser get the one that keeps 60 frames a second at 1280x720.
int defaultQuality(const std::string& glRenderer);
// A rasteriser on the processor (llvmpipe, softpipe, SwiftShader), by its GL_RENDERER.
bool softwareRenderer(const std::string& glRenderer);

}  // namespace sc::client
