#pragma once
// The renderer's GLSL, written once for GLSL 330 core and 300 es (buildProgram puts the version in
// front). Every program of the scene reads the frame's values from one uniform block, so a frame
// sets them with one buffer write however many programs it draws with.
#include <cstdint>

namespace sc::client::shaders {

// The blocks' binding points: the frame's values, and the moving things' matrices. The frame's
// layout on the processor's side (std140) follows; the bones are three rows of each matrix, for at
// most kBonesPerGroup renderers drawn together.
inline constexpr unsigned kFrameBinding = 0, kBonesBinding = 1;
inline constexpr int kBonesPerGroup = 300;
struct FrameBlock {
  float viewProj[16];
  float shadowMat[16];
  float invViewProj[16];
  float sunDir[3], fogDensity;
  float sunColor[3], drawDistance;
  float ambient[3], shadowTexel;
  float eye[3], shadowBias;
  float fogColor[3], pad1;
  float zenith[3], pad2;
  float viewport[2], pad3[2];
};

// Vertex attribute locations (see GpuVertex): position, normal with the texture layer in w,
// texture coordinates with the renderer's number in its group in z, colour, emission with
// the accent in a. Shadow vertices: position with the number in w.
enum Attribute : unsigned { kPos = 0, kNormal = 1, kUv = 2, kColor = 3, kEmission = 4 };
// Texture units.
enum Unit : int { kPatternUnit = 0, kShadowUnit = 1 };

extern const char* const kFrameBlock;
extern const char* const kMainVs;
extern const char* const kMainFs;
extern const char* const kFog;
extern const char* const kGrade;
extern const char* const kShadowVs;
extern const char* const kBones;  // in front of a vertex shader with MOVING
extern const char* const kShadowFs;
extern const char* const kUpscaleVs;
extern const char* const kUpscaleFs;
extern const char* const kSkyVs;
extern const char* const kSkyFs;

}  // namespace sc::client::shaders
