#pragma once
// The mesh primitives a MeshRenderer can name, built once on the CPU and uploaded by the renderer.
//
// Every shape fits the unit cube centred on its object (-0.5..0.5 on each axis); an object's scale
// makes it the size it should be:
//   box       1 x 1 x 1
//   plane     1 x 1 in XZ at y = 0, facing up
//   cylinder  along Y, diameter 1, height 1, capped
//   sphere    diameter 1
//   capsule   along Y, diameter 0.5, height 1 (scale 2 makes a 1 x 2 capsule)
//   cone      along Y, base of diameter 1 at y = -0.5, tip at y = +0.5
//   wedge     a ramp on a 1 x 1 base, rising from the -Z edge to the top of the +Z side
//   wheel     axle along X, diameter 1, width 1: dark tyre, light hub
//   arrow     flat (0.2 thick), pointing along +Z
#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Render.h"

namespace sc::client {

struct MeshVertex {
  Vec3 pos;
  Vec3 normal;
  // 0 draws the material's colour; towards 1 it blends into a light metal grey (a wheel's hub).
  float accent;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle; outward faces turn clockwise on screen
  Vec3 boundsMin{0}, boundsMax{0};
};

// detail 1 is the near mesh, 0 the coarse one drawn when the shape is small on screen (flat
// shapes are the same at both).
MeshData buildMesh(MeshShape shape, int detail = 1);
inline constexpr int kMeshShapeCount = 9;

}  // namespace sc::client
