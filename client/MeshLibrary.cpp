/*
 * Keeps meshes on the processor and gathers those asked for into one vertex and one index array,
 * mirrored in two GL buffers. A mesh is known by its address: range() appends it once and marks
 * the arrays dirty, and upload() must then run before drawing. Entries for model primitives are
 * dropped together with their ranges, so a reused address can't find an old one.
 */
#include "client/MeshLibrary.h"

#include <algorithm>

#include "client/GlState.h"

namespace sc::client {

MeshLibrary::MeshLibrary() {
  for (int s = 0; s < kMeshShapeCount; ++s) {
    for (int lod = 0; lod < 2; ++lod)
      meshes_[static_cast<std::size_t>(s)][static_cast<std::size_t>(lod)] = buildMesh(static_cast<MeshShape>(s), lod);
    const MeshData& m = meshes_[static_cast<std::size_t>(s)][1];
    // Taken from the corners of the near copy's bounds: about 0.866 for the unit box.
    radius_[static_cast<std::size_t>(s)] = std::max(glm::length(m.boundsMin), glm::length(m.boundsMax));
    const MeshData& far = meshes_[static_cast<std::size_t>(s)][0];
    // Compares the two builds exactly, so a shape counts only if its detail level changed nothing.
    oneDetail_[static_cast<std::size_t>(s)] =
        far.indices == m.indices && far.vertices.size() == m.vertices.size() &&
        std::equal(far.vertices.begin(), far.vertices.end(), m.vertices.begin(),
                   [](const MeshVertex& a, const MeshVertex& b) {
                     return a.pos == b.pos && a.normal == b.normal && a.accent == b.accent;
                   });
  }
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
}

MeshLibrary::~MeshLibrary() {
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
}

const MeshData& MeshLibrary::model(const Ref<Model>& owner, const ModelPrimitive& p) {
  auto it = models_.find(&p);
  // A model freed and another made at the same address: made anew.
  if (it != models_.end() && it->second.owner.tryGet() == owner.tryGet()) return it->second.mesh;
  ModelEntry& e = models_[&p];
  // The entry keeps its address when it is refilled, so the old range would otherwise be served
  // for the new contents.
  ranges_.erase(&e.mesh);
  e.owner = owner;
  MeshData& m = e.mesh;
  m = MeshData();
  m.vertices.reserve(p.positions.size());
  // Needs a normal for each position. Models carry no accent, hence 0.
  for (std::size_t i = 0; i < p.positions.size(); ++i) m.vertices.push_back({p.positions[i], p.normals[i], 0.0f});
  m.indices = p.indices;
  m.boundsMin = p.boundsMin;
  m.boundsMax = p.boundsMax;
  return m;
}

// References that model() returned for a dropped primitive are invalid after this.
std::size_t MeshLibrary::forgetGone() {
  return std::erase_if(models_, [&](const auto& e) {
    if (e.second.owner.valid()) return false;
    ranges_.erase(&e.second.mesh);
    return true;
  });
}

// The mesh must stay at its address with its contents unchanged, since later calls return the
// stored range without looking at it.
MeshLibrary::Range MeshLibrary::range(const MeshData& m) {
  auto it = ranges_.find(&m);
  if (it != ranges_.end()) return it->second;
  // Indices in the buffer count from the buffer's first vertex: OpenGL ES 3.0 has no base vertex.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  Range r{indices_.size(), m.indices.size()};
  vertices_.insert(vertices_.end(), m.vertices.begin(), m.vertices.end());
  // With 100 vertices already stored, a mesh's indices 0, 1, 2 become 100, 101, 102.
  for (std::uint32_t i : m.indices) indices_.push_back(base + i);
  dirty_ = true;
  return ranges_[&m] = r;
}

// Sends both arrays whole under the same buffer names. Vertex array 0 is left bound when it has
// work to do, so bind the one for drawing afterwards.
void MeshLibrary::upload() {
  if (!dirty_) return;
  dirty_ = false;
  // Unbound from any vertex array first: binding an index buffer would change the bound one's.
  gl::bindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(MeshVertex)), vertices_.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
               indices_.data(), GL_STATIC_DRAW);
}

}  // namespace sc::client
