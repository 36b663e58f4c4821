#pragma once
// What each graphics quality level (0 fastest .. 5 fantastic) means to the renderer. Each step up
// shows, and costs what it shows:
//   0 flat light, no shadows, half resolution, fog worked out per corner, plain texture filtering;
//   1 full resolution (a software rasteriser pays more to scale a view up than to draw it whole),
//     hard shadows, filtered textures;
//   2 sky light and ground shading, fog per pixel, a farther view;
//   3 soft shadows, 2x multisampling, graded colour;
//   4 sun glints and the sky's sheen on surfaces seen at a slant, softer and longer shadows, a
//     farther view, sharp textures at a slant;
//   5 4x multisampling, the whole city in view, a stronger grade with a vignette;
// and from level to level, smaller far things still drawn. (A software rasteriser draws without
// multisampling at every level: see Renderer::setQuality.)
#include <string>

namespace sc::client {

inline constexpr int kQualityLevels = 6;

struct QualitySettings {
  int shadowMapSize = 0;     // 0: no shadows
  int msaaSamples = 0;       // 0: no multisampling
  float drawDistance = 220;  // metres; farther objects are not drawn (they fade into the fog first)
  float shadowDistance = 0;  // metres of shadowed ground around the view
  bool softShadows = false;  // four shadow-map taps a pixel instead of one
  float renderScale = 1;     // the 3D view is drawn at this fraction of the window and scaled up
  bool mipmaps = true;       // texture filtering across mip levels
  float texturePixels = 12;  // a surface whose pattern tile is smaller than this on screen is drawn
                             // in the pattern's average colour instead
  bool skyLight = false;     // light from the sky above and the ground below, darker low down
  bool wideShadows = false;  // the taps spread wider: a softer edge (with softShadows)
  bool trilinear = false;    // blend between mip levels and sharpen slanted surfaces
  int grade = 0;             // 1: a gentle contrast curve and richer colour; 2: stronger, a vignette
  float minPixels = 0.75f;   // a thing smaller than this on screen (or a model's detail) is left out
  float finePixels = 40;     // round shapes bigger than this on screen get their fine mesh
  bool pixelFog = true;      // fog worked out per pixel, not per corner of a face
  bool bilinear = true;      // textures filtered within a mip level, not the nearest texel
  bool gloss = false;        // sun glints and the sky's sheen at a slant, per pixel
  bool smoothEdges = false;  // edges smoothed by a pass over the frame where it is not multisampled
  float glow = 0;            // a glow round the brightest parts, this strong (0: none)
};

// Levels outside 0..5 are clamped.
QualitySettings qualitySettings(int level);

// The level a device starts at before the player picks one: software rasterisers (named by
// GL_RENDERER) and the browser get the one that keeps 60 frames a second at 1280x720.
int defaultQuality(const std::string& glRenderer);
// A rasteriser on the processor (llvmpipe, softpipe, SwiftShader), by its GL_RENDERER.
bool softwareRenderer(const std::string& glRenderer);

}  // namespace sc::client
