#pragma once
// Every mesh the scene is drawn from, as the renderer draws it: the unit shapes (near and far
// copies) and the models' primitives, on the processor for what is turned into world space there,
// and in one GPU buffer pair for what is drawn as instances of them. Needs a current GL context.
#include "client/Gl.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "client/Meshes.h"
#include "platform/Assets.h"

namespace sc::client {

class MeshLibrary {
 public:
  MeshLibrary();
  ~MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // detail 0 is the far copy.
  const MeshData& shape(int shape, int detail) const {
    return meshes_[static_cast<std::size_t>(shape)][static_cast<std::size_t>(detail)];
  }
  // Bounding sphere radius of a unit shape.
  float radius(int shape) const { return radius_[static_cast<std::size_t>(shape)]; }
  // The far copy of the shape is the near one (flat shapes): which one is drawn does not matter.
  bool oneDetail(int shape) const { return oneDetail_[static_cast<std::size_t>(shape)]; }
  // A model primitive as the renderer draws it, made on first use; it goes with its model (a
  // demo's models go with the demo's engine).
  const MeshData& model(const Ref<Model>& owner, const ModelPrimitive& p);
  // Drops the primitives of models that are gone; how many.
  std::size_t forgetGone();
  std::size_t modelsKept() const { return models_.size(); }

  // Where a mesh is in the GPU buffers: its indices, counted from `first` (in indices), point at
  // its vertices where they are in the vertex buffer. Uploaded on first use.
  struct Range {
    std::size_t first = 0, count = 0;
  };
  Range range(const MeshData& m);
  // Brings the GPU buffers up to date with every range handed out; call before drawing with them.
  void upload();
  GLuint vertexBuffer() const { return vbo_; }
  GLuint indexBuffer() const { return ibo_; }

 private:
  std::array<std::array<MeshData, 2>, kMeshShapeCount> meshes_;  // [shape][far, near]
  std::array<float, kMeshShapeCount> radius_{};
  std::array<bool, kMeshShapeCount> oneDetail_{};
  struct ModelEntry {
    Ref<Model> owner;
    MeshData mesh;
  };
  std::unordered_map<const ModelPrimitive*, ModelEntry> models_;
  std::unordered_map<const MeshData*, Range> ranges_;
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  bool dirty_ = false;
  GLuint vbo_ = 0, ibo_ = 0;
};

}  // namespace sc::client
