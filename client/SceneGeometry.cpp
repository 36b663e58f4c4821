#include "client/SceneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "client/GlState.h"
#include "client/Mix.h"
#include "client/RenderShaders.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc::client {

namespace {

constexpr float kCellSize = 32;             // metres a side of the smallest cells
constexpr std::uint32_t kSettleFirst = 2;   // frames a renderer stays as it was before it goes into a cell
constexpr std::uint32_t kSettleMost = 256;  // ... at most, after it moved out of one again and again
constexpr int kSettlePerFrame = 600;        // renderers put into cells in one frame, at most
// A renderer's own fields (its shape, model, shadow, which materials) are not noted when written:
// each renderer is looked at every 64th frame for them. (The game writes them only as a scene is
// made; a change of material through setSharedMaterial or materials() is noted at once.)
constexpr int kPaintEvery = 64;
constexpr float kFar = std::numeric_limits<float>::max();

bool sameBits(const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof(Mat4)) == 0; }

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

// The longest column's length: one square root, the same number as the longest of three.
float maxScale(const Mat4& w) {
  const Vec3 a(w[0]), b(w[1]), c(w[2]);
  return std::sqrt(std::max({glm::dot(a, a), glm::dot(b, b), glm::dot(c, c)}));
}

// Whatever the light's box holds, seen along the light: its square, and as deep as the box.
bool inShadowBox(const GeometryView& v, const Vec3& centre, float radius) {
  if (v.shadowRadius <= 0) return false;
  const Vec3 c = Vec3(v.shadowView * Vec4(centre, 1));
  const float reach = v.shadowRadius + radius;
  return std::abs(c.x) < reach && std::abs(c.y) < reach && c.z > -radius && c.z < v.shadowDepth + radius;
}

// One renderer's part as it is painted: colour, emission, and the pattern's layer and tile size
// (0: untextured).
struct Paint {
  Color color{0.75f, 0.75f, 0.75f, 1};
  Color emission{0, 0, 0, 1};
  int layer = 0;
  float tile = 0;
};

// World-space vertices of a mesh (or its own, with local), as the renderer draws them.
void makeVertices(const MeshData& m, const Mat4& w, const Paint& paint, bool local, std::vector<GpuVertex>& out) {
  const glm::mat3 r(w);
  const Vec3 s(glm::length(Vec3(w[0])), glm::length(Vec3(w[1])), glm::length(Vec3(w[2])));
  // Rotation times scale: a normal goes through M * S^-2.
  const Vec3 inv2(1 / std::max(s.x * s.x, 1e-12f), 1 / std::max(s.y * s.y, 1e-12f), 1 / std::max(s.z * s.z, 1e-12f));
  // Box-projected texture: a whole number of tiles across each face, from its bottom left.
  const Vec3 tiles = paint.tile > 0 ? glm::max(Vec3(1), glm::floor(s / paint.tile + 0.5f)) : Vec3(1);
  const std::uint8_t col[4] = {unorm(paint.color.r), unorm(paint.color.g), unorm(paint.color.b), unorm(paint.color.a)};
  const std::uint8_t em[3] = {unorm(paint.emission.r), unorm(paint.emission.g), unorm(paint.emission.b)};
  out.reserve(out.size() + m.vertices.size());
  for (const MeshVertex& v : m.vertices) {
    GpuVertex g;
    Vec3 p = v.pos, n = v.normal;
    if (!local) {
      p = Vec3(w * Vec4(v.pos, 1));
      n = r * (v.normal * inv2);
      const float len = glm::length(n);
      n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
    g.pos[0] = p.x;
    g.pos[1] = p.y;
    g.pos[2] = p.z;
    g.normal[0] = n.x;
    g.normal[1] = n.y;
    g.normal[2] = n.z;
    g.layer = static_cast<float>(paint.layer);
    const Vec3 q = (v.pos + 0.5f) * tiles;
    const Vec3 an = glm::abs(v.normal);
    float u, t;
    if (an.x >= an.y && an.x >= an.z) {
      u = v.normal.x > 0 ? -q.z : q.z;
      t = q.y;
    } else if (an.y >= an.z) {
      u = q.x;
      t = q.z;
    } else {
      u = v.normal.z > 0 ? q.x : -q.x;
      t = q.y;
    }
    g.uv[0] = u;
    g.uv[1] = -t;
    g.bone = 0;
    std::memcpy(g.color, col, 4);
    std::memcpy(g.emission, em, 3);
    g.emission[3] = unorm(v.accent);
    out.push_back(g);
  }
}

// A model's part drawn see-through (far to near, each frame), and the material it is painted with.
bool seeThroughPart(const MeshRenderer& r, const ModelPrimitive& p, const Material*& mat) {
  mat = nullptr;
  bool transparent = p.transparent;
  float alpha = p.color.a;
  if (p.slot >= 0) {
    mat = r.drawnMaterial(static_cast<std::size_t>(p.slot));
    if (!mat) mat = r.drawnMaterial(0);
    if (mat) {
      transparent = transparent || mat->transparent;
      alpha *= mat->color.a;
    }
  }
  return transparent || alpha < 0.999f;
}

bool seeThroughShape(const MeshRenderer& r) {
  const Material* m = r.drawnMaterial(0);
  return m && (m->transparent || m->color.a < 0.999f);
}

void append(std::vector<std::uint32_t>& to, const std::vector<std::uint32_t>& from, std::uint32_t base) {
  for (std::uint32_t i : from) to.push_back(base + i);
}

// One vertex array of the layout GpuVertex (or a shadow's: a position and its number).
void describeVertices(GLuint vao, GLuint vbo, GLuint ibo, bool shadow) {
  gl::bindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  auto at = [](std::size_t off) { return reinterpret_cast<const void*>(off); };
  if (shadow) {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
  } else {
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GpuVertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GpuVertex, emission)));
  }
}

template <class T>
void uploadWhole(GLenum target, GLuint buffer, const std::vector<T>& data) {
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(std::max<std::size_t>(1, data.size()) * sizeof(T)),
               data.empty() ? nullptr : data.data(), GL_DYNAMIC_DRAW);
}

}  // namespace

// ---- what is kept ----

// What a renderer draws at some distance: bit 0 anything at all, 1 the fine copy of a shape, then
// two a model's part (drawn, textured), or a shape's textured bit.
struct SceneGeometry::Choice {
  std::uint64_t bits = 0;
  bool any() const { return (bits & 1) != 0; }
  bool operator==(const Choice& o) const { return bits == o.bits; }
};

struct SceneGeometry::Geometry {
  std::vector<GpuVertex> vertices;
  std::vector<std::uint32_t> plain, textured;  // into vertices
  std::vector<Vec4> shadow;                    // positions; w: the renderer's number, when moving
  std::vector<std::uint32_t> shadowIndices;
};

struct SceneGeometry::Tracked {
  MeshRenderer* r = nullptr;  // alive while its index entry is
  int node = -1;
  bool usable = false;
  bool seeThrough = false;    // has a see-through part: drawn far to near each frame (its other parts
                              // with the rest, in a cell once it keeps still)
  bool inSeeThrough = false;  // in stillSeeThrough_
  bool inMoving = false;      // in moving_
  bool seen = false;          // has been in view (moving things are made once they have)
  long changedAt = 0;         // the update it last changed in
  // The distance it was last chosen at, and how far either side of it the choice holds (for the
  // view of viewEpoch).
  float chosenDist = 0, chosenSafe = -1;
  unsigned chosenEpoch = 0;
  const ModelMesh* slotsOf = nullptr;      // the mesh `slots` were found for
  std::vector<int> slots;                  // material slots its model's parts are painted from
  std::vector<const Material*> materials;  // by slot, as paintKey found them
  std::uint64_t versions = 0;              // of their contents
  std::uint64_t paint = 0;                 // what it is painted with (see paintKey)
  std::uint32_t settleAfter = kSettleFirst;
  int cell = -1;   // the cell it is drawn with; -1 while it moves
  int slot = -1;   // while it moves: its renderer's number in the moving buffers (group * per + k)
  float fade = 1;  // under 1: drawn whole with the see-through things, this opaque (and kept out of cells)
  Vec3 centre{0};
  float radius = 0;
  Choice choice;
  bool geoValid = false, geoLocal = false, shadowValid = false;
  Vec3 scale{0};  // the world scale its own-space vertices were made at (their texture tiles)
  Geometry geo;
};

struct SceneGeometry::Cell {
  // What every frame reads first.
  Vec3 centre{0};
  float radius = 0;
  Vec3 lookedFrom{0};
  float safe = -1;                         // how far the eye may go from lookedFrom with nothing drawn otherwise
  bool dirty = true, shadowDirty = true;   // things came or went
  bool drawable = false, casting = false;  // it has something to draw, or to cast
  std::uint32_t build = 0, shadowBuild = 0;
  int drawn = 0;  // things that draw anything
  // The rest.
  std::uint64_t key = 0;
  std::vector<Tracked*> items;
  std::size_t first = 0, capacity = 0, size = 0;  // in stillVbo_, in vertices
  std::size_t shadowFirst = 0, shadowCapacity = 0, shadowSize = 0;
  std::vector<std::uint32_t> plain, textured, shadow;  // from the cell's first vertex
};

struct SceneGeometry::MaterialSeen {
  Ref<Material> ref;
  Color color, emission;
  bool transparent = false;
  const Texture* texture = nullptr;
  std::uint32_t version = 0;
};

struct SceneGeometry::StreamItem {
  const MeshData* mesh;
  Mat4 world;
  Paint paint;
  float depth;
  bool textured;
};

SceneGeometry::SceneGeometry(MeshLibrary& meshes, PatternTextures& textures) : meshes_(meshes), textures_(textures) {
  GLuint vaos[5], buffers[10];
  glGenVertexArrays(5, vaos);
  glGenBuffers(10, buffers);
  stillVao_ = vaos[0];
  stillShadowVao_ = vaos[1];
  movingVao_ = vaos[2];
  movingShadowVao_ = vaos[3];
  streamVao_ = vaos[4];
  stillVbo_ = buffers[0];
  stillIbo_ = buffers[1];
  stillShadowVbo_ = buffers[2];
  stillShadowIbo_ = buffers[3];
  movingVbo_ = buffers[4];
  movingIbo_ = buffers[5];
  movingShadowVbo_ = buffers[6];
  movingShadowIbo_ = buffers[7];
  streamVbo_ = buffers[8];
  streamIbo_ = buffers[9];
  describeVertices(stillVao_, stillVbo_, stillIbo_, false);
  describeVertices(stillShadowVao_, stillShadowVbo_, stillShadowIbo_, true);
  describeVertices(movingVao_, movingVbo_, movingIbo_, false);
  describeVertices(movingShadowVao_, movingShadowVbo_, movingShadowIbo_, true);
  describeVertices(streamVao_, streamVbo_, streamIbo_, false);
  glGenBuffers(1, &bonesUbo_);
  // A group's matrices start where the GL lets a uniform block's range start.
  GLint align = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  const std::size_t block = static_cast<std::size_t>(shaders::kBonesPerGroup) * 3 * sizeof(Vec4);
  const auto a = static_cast<std::size_t>(std::max(1, align));
  groupBytes_ = (block + a - 1) / a * a;
}

SceneGeometry::~SceneGeometry() {
  const GLuint vaos[5] = {stillVao_, stillShadowVao_, movingVao_, movingShadowVao_, streamVao_};
  const GLuint buffers[10] = {stillVbo_,  stillIbo_,        stillShadowVbo_,  stillShadowIbo_, movingVbo_,
                              movingIbo_, movingShadowVbo_, movingShadowIbo_, streamVbo_,      streamIbo_};
  glDeleteVertexArrays(5, vaos);
  glDeleteBuffers(10, buffers);
  glDeleteBuffers(1, &bonesUbo_);
}

void SceneGeometry::clear() {
  tracked_.clear();
  nodeTracked_.clear();
  worlds_.clear();
  known_.clear();
  cells_.clear();
  cellAt_.clear();
  moving_.clear();
  stillSeeThrough_.clear();
  faded_.clear();
  resetSlots();
  materials_.clear();
  materialList_.clear();
  nodeOf_.reset(0);
  nodeEnd_.clear();
  movedAt_.clear();
  locals_.clear();
  localStamps_.clear();
  stillUsed_ = stillShadowUsed_ = 0;
  listed_.clear();
  shadowListed_.clear();
  stillStale_ = shadowStale_ = true;
  stillPlainCount_ = stillTexturedCount_ = stillShadowCount_ = 0;
  version_ = 0;
  scene_ = nullptr;
  poseClock_ = 0;
  changed_ = shadowChanged_ = true;
}

// ---- tracking ----

namespace {
std::size_t slotOf(const void* p, std::size_t mask) {
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) >> 3) * 0x9e3779b97f4a7c15ull >> 17) & mask;
}
}  // namespace

void SceneGeometry::NodeTable::reset(std::size_t n) {
  std::size_t cap = 16;
  while (cap < n * 2) cap *= 2;
  slots.assign(n == 0 ? 0 : cap, {nullptr, -1});
  mask = n == 0 ? 0 : cap - 1;
}

void SceneGeometry::NodeTable::put(const Transform* t, int node) {
  for (std::size_t i = slotOf(t, mask);; i = (i + 1) & mask) {
    auto& s = slots[i];
    if (s.first == t) return;
    if (!s.first) {
      s = {t, node};
      return;
    }
  }
}

int SceneGeometry::NodeTable::find(const Transform* t) const {
  if (slots.empty()) return -1;
  for (std::size_t i = slotOf(t, mask);; i = (i + 1) & mask) {
    const auto& s = slots[i];
    if (s.first == t) return s.second;
    if (!s.first) return -1;
  }
}

void SceneGeometry::remap(const SceneIndex& index, Scene& scene) {
  if (&scene != scene_) clear();
  scene_ = &scene;
  version_ = scene.structureVersion();
  // What was known of each transform and renderer goes over to its new place in the index.
  std::unordered_map<const MeshRenderer*, std::unique_ptr<Tracked>> old;
  for (auto& t : tracked_) {
    if (!t->r) {
      if (t->cell >= 0) unsettle(*t);
      continue;
    }
    auto [it, fresh] = old.try_emplace(t->r, nullptr);
    if (!fresh && it->second->cell >= 0) unsettle(*it->second);
    it->second = std::move(t);
  }
  const auto& nodes = index.nodes();
  std::vector<Mat4> worlds(nodes.size(), Mat4(0));
  std::vector<char> known(nodes.size(), 0);
  NodeTable nodeOf;
  nodeOf.reset(nodes.size());
  tracked_.clear();
  nodeTracked_.assign(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Transform* t = nodes[i].transform.tryGet();
    if (const int was = t ? nodeOf_.find(t) : -1; was >= 0 && known_[static_cast<std::size_t>(was)]) {
      worlds[i] = worlds_[static_cast<std::size_t>(was)];
      known[i] = 1;
    }
    if (t) nodeOf.put(t, static_cast<int>(i));
    nodeTracked_[i] = static_cast<int>(tracked_.size());
    for (const auto& m : nodes[i].meshes) {
      MeshRenderer* r = m.tryGet();
      std::unique_ptr<Tracked> tr;
      if (auto it = old.find(r); r && it != old.end()) {
        tr = std::move(it->second);
        old.erase(it);
      } else {
        tr = std::make_unique<Tracked>();
        tr->r = r;
      }
      tr->node = static_cast<int>(i);
      tr->inMoving = false;
      tr->slot = -1;
      tracked_.push_back(std::move(tr));
    }
  }
  // Renderers no longer there leave their cells.
  for (auto& [r, t] : old)
    if (t && t->cell >= 0) unsettle(*t);
  stillSeeThrough_.clear();
  faded_.clear();
  for (auto& t : tracked_) {
    if (t->inSeeThrough) stillSeeThrough_.push_back(t.get());
    if (t->fade < 1) faded_.push_back(t.get());
  }
  // A node's subtree is the run of nodes after it up to the next that is not below it.
  nodeEnd_.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) nodeEnd_[i] = static_cast<int>(i) + 1;
  for (std::size_t i = nodes.size(); i-- > 0;)
    if (const int p = nodes[i].parent; p >= 0)
      nodeEnd_[static_cast<std::size_t>(p)] = std::max(nodeEnd_[static_cast<std::size_t>(p)], nodeEnd_[i]);
  worlds_ = std::move(worlds);
  known_ = std::move(known);
  nodeOf_ = std::move(nodeOf);
  movedAt_.assign(nodes.size(), -1);
  locals_.resize(nodes.size());
  localStamps_.assign(nodes.size(), ~std::uint64_t{0});
  moving_.clear();
  resetSlots();
  // What moved before stays with the moving things (the look below notes only what changed).
  for (auto& t : tracked_)
    if (t->usable && t->cell < 0) {
      t->inMoving = true;
      moving_.push_back(t.get());
    }
  // From here on the scene notes what changes; everything is looked at once now.
  scene.watchChanges();
  scene.clearChanges();
}

void SceneGeometry::checkMaterials() {
  // An eighth of them a frame: an edited colour shows within eight frames.
  const std::size_t slice = (materialList_.size() + 7) / 8;
  const std::size_t from = static_cast<std::size_t>(frame_ % 8) * slice;
  bool gone = false;
  for (std::size_t k = from; k < std::min(materialList_.size(), from + slice); ++k) {
    MaterialSeen& m = *materialList_[k];
    const Material* mat = m.ref.tryGet();
    if (!mat) {
      gone = true;  // its renderers changed material too, or are gone
      continue;
    }
    const Texture* tex = mat->mainTexture.tryGet();
    if (!(m.color == mat->color) || !(m.emission == mat->emission) || m.transparent != mat->transparent ||
        m.texture != tex) {
      m.color = mat->color;
      m.emission = mat->emission;
      m.transparent = mat->transparent;
      m.texture = tex;
      ++m.version;
      repaint_ = true;
    }
  }
  if (gone) {
    std::erase_if(materialList_, [](const MaterialSeen* m) { return !m->ref.valid(); });
    std::erase_if(materials_, [](const auto& e) { return !e.second->ref.valid(); });
  }
  if (textures_.refresh(static_cast<int>(frame_ % 8), 8)) {
    // A pattern edited or gone: whatever is drawn with a texture is made again.
    for (MaterialSeen* m : materialList_)
      if (m->texture) ++m->version;
    repaint_ = true;
  }
}

// A node and its renderers, looked at again: its world matrix if it (or its parent) was written,
// and whether each renderer is still drawn the same.
void SceneGeometry::visit(const SceneIndex& index, std::size_t i, bool whole) {
  const SceneIndex::Node& n = index.nodes()[i];
  const Transform* t = n.transform.tryGet();
  const bool parentMoved = n.parent >= 0 && movedAt_[static_cast<std::size_t>(n.parent)] == frame_;
  bool moved = !t;
  if (t && (!known_[i] || parentMoved || t->poseStamp() > poseClock_)) {
    // Its own matrix only when its pose was written since (a parent's move leaves it as it was).
    if (localStamps_[i] != t->poseStamp()) {
      locals_[i] = t->localMatrix();
      localStamps_[i] = t->poseStamp();
    }
    const Mat4 w = n.parent >= 0 ? worlds_[static_cast<std::size_t>(n.parent)] * locals_[i] : locals_[i];
    moved = !known_[i] || !sameBits(w, worlds_[i]);
    worlds_[i] = w;
    known_[i] = 1;
  }
  if (moved) movedAt_[i] = frame_;
  if (!whole && !moved) return;  // a pose written as it was, or a parent's that moved nothing here
  for (std::size_t j = 0; j < n.meshes.size(); ++j) {
    Tracked& tr = *tracked_[static_cast<std::size_t>(nodeTracked_[i]) + j];
    MeshRenderer* r = n.meshes[j].tryGet();
    // Only a change other than a pose (noted whole) can change whether it is drawn, or its paint.
    const bool usable =
        whole ? t && r && r->enabled() && t->gameObject().activeInHierarchy() && !t->gameObject().destroyPending()
              : tr.usable && t && r;
    bool changed = usable != tr.usable;
    if (usable && (moved || !tr.usable)) {
      changed = changed || moved;
      const Mat4& w = worlds_[i];
      const float radius = tr.radius;
      if (const ModelMesh* mm = r->modelMesh(); mm && !(r->model.tryGet() && r->model->broken)) {
        tr.centre = Vec3(w * Vec4((mm->boundsMin + mm->boundsMax) * 0.5f, 1));
        tr.radius = glm::length(mm->boundsMax - mm->boundsMin) * 0.5f * maxScale(w);
      } else {
        const int shape = std::clamp(static_cast<int>(r->shape), 0, kMeshShapeCount - 1);
        tr.centre = Vec3(w[3]);
        tr.radius = meshes_.radius(shape) * maxScale(w);
      }
      if (tr.radius != radius) tr.chosenSafe = -1;  // its choice's distances moved with it
    }
    tr.usable = usable;
    if (usable && whole) repaint(tr);
    if (changed) noteChange(tr);
  }
}

// Compares what a renderer is painted with; a change is noted.
void SceneGeometry::repaint(Tracked& t) {
  const std::uint64_t key = paintKey(t);
  if (key == t.paint && !repaint_) return;
  const std::uint64_t versions = paintVersions(t);
  if (key == t.paint && versions == t.versions) return;
  t.paint = key;
  t.versions = versions;
  // What is see-through follows from the same things.
  const MeshRenderer& r = *t.r;
  t.seeThrough = false;
  if (const ModelMesh* mm = t.slotsOf; mm && r.modelMesh() == mm) {
    for (const ModelPrimitive& p : mm->primitives) {
      const Material* m = nullptr;
      if (seeThroughPart(r, p, m)) t.seeThrough = true;
    }
  } else {
    t.seeThrough = seeThroughShape(r);
  }
  t.geoValid = t.shadowValid = false;
  noteChange(t);
}

// The renderer differs from the last frame: out of its cell (if it was in one, it waits longer to
// go into one again), moving if it is drawn.
void SceneGeometry::noteChange(Tracked& t) {
  t.changedAt = frame_;
  if (t.cell >= 0) {
    unsettle(t);
    t.settleAfter = std::min(t.settleAfter * 2, kSettleMost);
  }
  if (t.usable && !t.inMoving) {
    t.inMoving = true;
    moving_.push_back(&t);
  }
}

// What changed since the last update: every node the scene noted, with all below it; every
// renderer's paint on a full look (materials changed); a slice of the still ones' paint otherwise
// (the fields of a renderer itself are not noted when written).
void SceneGeometry::look(const SceneIndex& index, Scene& scene, bool all) {
  const std::size_t n = index.nodes().size();
  if (all) {
    for (std::size_t i = 0; i < n; ++i) visit(index, i, true);
  } else {
    // Written poses move their subtrees; other changes (activity, materials) are looked at whole.
    for (int pass = 0; pass < 2; ++pass) {
      touched_.clear();
      for (const Transform* t : pass == 0 ? scene.otherChanges() : scene.poseChanges())
        if (const int node = nodeOf_.find(t); node >= 0) touched_.push_back(node);
      std::sort(touched_.begin(), touched_.end());
      int done = 0;
      for (int first : touched_) {
        if (first < done) continue;  // inside a subtree already looked at
        const int last = nodeEnd_[static_cast<std::size_t>(first)];
        for (int i = first; i < last; ++i) visit(index, static_cast<std::size_t>(i), pass == 0);
        done = last;
      }
    }
    if (repaint_) {
      for (auto& t : tracked_)
        if (t->usable) repaint(*t);
    } else if (!tracked_.empty()) {
      const std::size_t slice = (tracked_.size() + kPaintEvery - 1) / kPaintEvery;
      const std::size_t from = static_cast<std::size_t>(frame_ % kPaintEvery) * slice;
      for (std::size_t k = from; k < std::min(tracked_.size(), from + slice); ++k)
        if (Tracked& t = *tracked_[k]; t.usable) repaint(t);
    }
  }
  scene.clearChanges();
}

// ---- paint ----

// What a renderer is drawn from, as one number: its shape or model, whether it casts a shadow,
// and its materials with their versions (checkMaterials bumps one whose contents changed).
std::uint64_t SceneGeometry::paintKey(Tracked& t) {
  const MeshRenderer& r = *t.r;
  std::uint64_t h = mix(static_cast<std::uint64_t>(r.shape), r.castShadows ? 1 : 2);
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && model->broken) mm = nullptr;
  h = mix(h, reinterpret_cast<std::uintptr_t>(mm));
  t.materials.clear();
  if (mm) {
    // The material slots a model's parts are painted from, found once a mesh.
    if (t.slotsOf != mm) {
      t.slotsOf = mm;
      t.slots.clear();
      for (const ModelPrimitive& p : mm->primitives)
        if (p.slot >= 0 && std::find(t.slots.begin(), t.slots.end(), p.slot) == t.slots.end())
          t.slots.push_back(p.slot);
    }
    for (int slot : t.slots) {
      const Material* m = r.drawnMaterial(static_cast<std::size_t>(slot));
      t.materials.push_back(m ? m : r.drawnMaterial(0));
    }
  } else {
    t.materials.push_back(r.drawnMaterial(0));
  }
  for (const Material* m : t.materials) h = mix(h, reinterpret_cast<std::uintptr_t>(m));
  return h;
}

// The versions of the contents of the materials paintKey found (checkMaterials counts them up).
std::uint64_t SceneGeometry::paintVersions(const Tracked& t) {
  std::uint64_t h = 0x9a1;
  for (const Material* m : t.materials) {
    if (!m) continue;
    auto it = materials_.find(m);
    if (it == materials_.end() || it->second->ref.tryGet() != m) {
      auto seen = std::make_unique<MaterialSeen>();
      seen->ref = Ref<Material>(const_cast<Material*>(m));
      seen->color = m->color;
      seen->emission = m->emission;
      seen->transparent = m->transparent;
      seen->texture = m->mainTexture.tryGet();
      if (it != materials_.end()) seen->version = it->second->version + 1;
      materialList_.push_back(seen.get());
      it = materials_.insert_or_assign(m, std::move(seen)).first;
    }
    h = mix(h, it->second->version);
  }
  return h;
}

namespace {

// The material's paint on a part seen from `dist` (the renderer's bounding sphere `radius`); the
// nearest distance at which it would be painted otherwise goes into `near`.
Paint paintOf(PatternTextures& textures, const Material* mat, float dist, float radius, const GeometryView& v,
              float* threshold) {
  Paint p;
  if (mat) {
    p.color = mat->color;
    p.emission = mat->emission;
  }
  if (const PatternTextures::Entry* te = textures.find(mat ? mat->mainTexture.tryGet() : nullptr)) {
    // Seen from far enough the pattern is a blur of its average colour: draw that, untextured.
    const float tilePixels = te->scale * v.pixelsPerRadian / std::max(dist - radius, 0.01f);
    if (threshold) *threshold = radius + te->scale * v.pixelsPerRadian / v.quality.texturePixels;
    if (tilePixels >= v.quality.texturePixels) {
      p.layer = te->layer;
      p.tile = te->scale;
    } else {
      const Color& a = te->average;
      p.color = {p.color.r * a.r, p.color.g * a.g, p.color.b * a.b, p.color.a * a.a};
    }
  }
  return p;
}

}  // namespace

// Whether a renderer's choice may have changed since it was made; if not, how much further the eye
// may go (into safe).
bool SceneGeometry::chosen(const Tracked& t, const GeometryView& v, float& safe) const {
  if (t.chosenEpoch != viewEpoch_ || t.chosenSafe < 0) return false;
  const float moved = std::abs(glm::length(t.centre - v.eye) - t.chosenDist);
  if (moved >= t.chosenSafe) return false;
  safe = std::min(safe, t.chosenSafe - moved);
  return true;
}

void SceneGeometry::rechoose(Tracked& t, const GeometryView& v, Choice& out, float& safe) {
  float s = kFar;
  choose(t, v, out, s);
  t.chosenDist = glm::length(t.centre - v.eye);
  t.chosenSafe = s - 0.01f;  // a little short of the nearest change, against rounding
  t.chosenEpoch = viewEpoch_;
  safe = std::min(safe, t.chosenSafe);
}

// How a renderer is drawn from where the eye is, and how far the eye may go before that changes.
bool SceneGeometry::choose(const Tracked& t, const GeometryView& v, Choice& out, float& safe) {
  const MeshRenderer& r = *t.r;
  const QualitySettings& q = v.quality;
  const float dist = glm::length(t.centre - v.eye);
  const float ppr = v.pixelsPerRadian;
  safe = kFar;
  auto edge = [&](float threshold) { safe = std::min(safe, std::abs(dist - threshold)); };
  const float pixels = t.radius * ppr / std::max(dist, 0.01f);
  edge(q.drawDistance + t.radius);
  edge(t.radius * ppr / q.minPixels);
  out.bits = 0;
  if (dist - t.radius > q.drawDistance || pixels < q.minPixels) return false;
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && !model->broken) {
    const float scale = maxScale(worlds_[static_cast<std::size_t>(t.node)]);
    std::uint64_t bits = 1;
    int k = 0;
    for (const ModelPrimitive& p : mm->primitives) {
      const float pr = glm::length(p.boundsMax - p.boundsMin) * 0.5f * scale;
      edge(pr * ppr / q.minPixels);
      std::uint64_t part = 0;
      // Small details vanish before the body does.
      if (pr * ppr / std::max(dist, 0.01f) >= q.minPixels) {
        part = 1;
        if (p.slot >= 0) {
          const Material* m = r.drawnMaterial(static_cast<std::size_t>(p.slot));
          if (!m) m = r.drawnMaterial(0);
          float th = -1;
          if (paintOf(textures_, m, dist, t.radius, v, &th).layer > 0) part |= 2;
          if (th >= 0) edge(th);
        }
      }
      if (k < 31) bits |= part << (2 + 2 * k);
      else bits = mix(bits, part + static_cast<std::uint64_t>(k) * 4) | 1;
      ++k;
    }
    out.bits = bits;
    return true;
  }
  // Under a few dozen pixels the coarse mesh will do (where there is one).
  const int shape = std::clamp(static_cast<int>(r.shape), 0, kMeshShapeCount - 1);
  const bool oneDetail = meshes_.oneDetail(shape);
  if (!oneDetail) edge(t.radius * ppr / q.finePixels);
  float th = -1;
  const bool textured = paintOf(textures_, r.drawnMaterial(0), dist, t.radius, v, &th).layer > 0;
  if (th >= 0) edge(th);
  out.bits = 1 | (oneDetail || pixels >= q.finePixels ? 2 : 0) | (textured ? 4 : 0);
  return true;
}

// The vertices of what a renderer draws at choice c (its see-through parts aside).
void SceneGeometry::makeGeometry(const Tracked& t, const Mat4& world, const Choice& c, bool local, Geometry& out,
                                 const GeometryView& v) {
  out.vertices.clear();
  out.plain.clear();
  out.textured.clear();
  if (!c.any() || t.fade < 1) return;  // a faded thing is drawn whole with the see-through ones
  const MeshRenderer& r = *t.r;
  const float dist = glm::length(t.centre - v.eye);
  auto put = [&](const MeshData& m, const Paint& p) {
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    makeVertices(m, world, p, local, out.vertices);
    append(p.layer > 0 ? out.textured : out.plain, m.indices, base);
  };
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && !model->broken) {
    int k = 0;
    for (const ModelPrimitive& p : mm->primitives) {
      const std::uint64_t part = k < 31 ? (c.bits >> (2 + 2 * k)) & 3 : 1;
      ++k;
      if (!(part & 1)) continue;
      const Material* m = nullptr;
      if (seeThroughPart(r, p, m)) continue;  // drawn far to near with the stream
      Paint paint;
      if (p.slot >= 0) {
        paint = paintOf(textures_, m, dist, t.radius, v, nullptr);
        paint.color = {paint.color.r * p.color.r, paint.color.g * p.color.g, paint.color.b * p.color.b,
                       paint.color.a * p.color.a};
      } else {
        paint.color = p.color;
        paint.emission = p.emission;
      }
      put(meshes_.model(r.model, p), paint);
    }
    return;
  }
  const int shape = std::clamp(static_cast<int>(r.shape), 0, kMeshShapeCount - 1);
  if (seeThroughShape(r)) return;
  const Paint paint = paintOf(textures_, r.drawnMaterial(0), dist, t.radius, v, nullptr);
  put(meshes_.shape(shape, (c.bits & 2) ? 1 : 0), paint);
}

// What a renderer puts into the shadow map: bare positions, coarse meshes (shadows are soft
// enough), a model's opaque parts.
void SceneGeometry::makeShadow(const Tracked& t, const Mat4& world, bool local, Geometry& out) {
  out.shadow.clear();
  out.shadowIndices.clear();
  const MeshRenderer& r = *t.r;
  if (!r.castShadows) return;
  auto put = [&](const MeshData& m) {
    const auto base = static_cast<std::uint32_t>(out.shadow.size());
    for (const MeshVertex& v : m.vertices)
      out.shadow.push_back(local ? Vec4(v.pos, 0) : Vec4(Vec3(world * Vec4(v.pos, 1)), 0));
    append(out.shadowIndices, m.indices, base);
  };
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && !model->broken) {
    for (const ModelPrimitive& p : mm->primitives)
      if (!p.transparent) put(meshes_.model(r.model, p));
    return;
  }
  put(meshes_.shape(std::clamp(static_cast<int>(r.shape), 0, kMeshShapeCount - 1), 0));
}

// ---- cells ----

void SceneGeometry::settle(Tracked& t) {
  // The smallest cells take things up to half their side across; larger things go to cells eight
  // times as large, and the largest to one of 2 km.
  int level = 0;
  float size = kCellSize;
  while (level < 2 && t.radius > size * 0.5f) {
    ++level;
    size *= 8;
  }
  const auto ix = static_cast<std::int64_t>(std::floor(t.centre.x / size));
  const auto iz = static_cast<std::int64_t>(std::floor(t.centre.z / size));
  const std::uint64_t key = (static_cast<std::uint64_t>(level) << 56) |
                            ((static_cast<std::uint64_t>(ix + (1 << 27)) & 0xfffffff) << 28) |
                            (static_cast<std::uint64_t>(iz + (1 << 27)) & 0xfffffff);
  auto [it, fresh] = cellAt_.try_emplace(key, static_cast<int>(cells_.size()));
  if (fresh) {
    cells_.emplace_back();
    cells_.back().key = key;
  }
  Cell& c = cells_[static_cast<std::size_t>(it->second)];
  c.items.push_back(&t);
  c.dirty = c.shadowDirty = true;
  t.cell = it->second;
  t.geoValid = t.shadowValid = false;
  if (t.seeThrough) {
    t.inSeeThrough = true;
    stillSeeThrough_.push_back(&t);
  }
}

void SceneGeometry::unsettle(Tracked& t) {
  if (t.inSeeThrough) {
    t.inSeeThrough = false;
    std::erase(stillSeeThrough_, &t);
  }
  Cell& c = cells_[static_cast<std::size_t>(t.cell)];
  std::erase(c.items, &t);
  c.dirty = c.shadowDirty = true;
  t.cell = -1;
  t.geoValid = t.shadowValid = false;
}

namespace {

// A run of vertices in a buffer: where a cell's are, moved to the end when they outgrow it.
bool place(std::size_t n, std::size_t& first, std::size_t& capacity, std::size_t& used, std::size_t bufferSize) {
  if (n <= capacity) return true;
  const std::size_t want = n + n / 2 + 16;
  if (used + want > bufferSize) return false;
  first = used;
  capacity = want;
  used += want;
  return true;
}

}  // namespace

// A cell's vertices into its place in the buffer, and its index lists pointing at them there (so the
// frame's list is their copies end to end).
void SceneGeometry::buildCell(Cell& c) {
  ++stats_.cellsBuilt;
  std::size_t size = 0;
  for (const Tracked* t : c.items) size += t->geo.vertices.size();
  c.size = size;
  ++c.build;
  // Placed once every cell is built, when it outgrew the buffer: its indices move with it then.
  if (!place(c.size, c.first, c.capacity, stillUsed_, stillCapacity_)) relayout_ = true;
  std::vector<GpuVertex>& vertices = vertexScratch_;
  vertices.clear();
  c.plain.clear();
  c.textured.clear();
  c.drawn = 0;
  for (Tracked* t : c.items) {
    const auto base = static_cast<std::uint32_t>(c.first + vertices.size());
    vertices.insert(vertices.end(), t->geo.vertices.begin(), t->geo.vertices.end());
    append(c.plain, t->geo.plain, base);
    append(c.textured, t->geo.textured, base);
    c.drawn += t->geo.vertices.empty() ? 0 : 1;
  }
  c.drawable = !c.plain.empty() || !c.textured.empty();
  if (relayout_ || c.size == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, stillVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(c.first * sizeof(GpuVertex)),
                  static_cast<GLsizeiptr>(c.size * sizeof(GpuVertex)), vertices.data());
}

void SceneGeometry::buildCellShadow(Cell& c) {
  std::size_t size = 0;
  for (const Tracked* t : c.items) size += t->geo.shadow.size();
  c.shadowSize = size;
  ++c.shadowBuild;
  if (!place(c.shadowSize, c.shadowFirst, c.shadowCapacity, stillShadowUsed_, stillShadowCapacity_))
    shadowRelayout_ = true;
  std::vector<Vec4>& positions = shadowScratch_;
  positions.clear();
  c.shadow.clear();
  for (Tracked* t : c.items) {
    const auto base = static_cast<std::uint32_t>(c.shadowFirst + positions.size());
    positions.insert(positions.end(), t->geo.shadow.begin(), t->geo.shadow.end());
    append(c.shadow, t->geo.shadowIndices, base);
  }
  c.casting = !c.shadow.empty();
  if (shadowRelayout_ || c.shadowSize == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, stillShadowVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(c.shadowFirst * sizeof(Vec4)),
                  static_cast<GLsizeiptr>(c.shadowSize * sizeof(Vec4)), positions.data());
}

// Every cell laid out again from the start of a buffer large enough for all of them with room to
// grow, and the buffer written whole: when a cell outgrew the room at its end. Only once every
// cell was built from its things as they are now.
void SceneGeometry::relayStill(bool shadow) {
  std::size_t total = 0;
  for (const Cell& c : cells_) total += shadow ? c.shadowSize : c.size;
  const std::size_t capacity = std::max<std::size_t>(4096, total * 2);
  std::vector<unsigned char> bytes;
  const std::size_t stride = shadow ? sizeof(Vec4) : sizeof(GpuVertex);
  bytes.reserve(total * stride * 5 / 4);
  std::size_t used = 0;
  for (Cell& c : cells_) {
    std::size_t& first = shadow ? c.shadowFirst : c.first;
    std::size_t& cap = shadow ? c.shadowCapacity : c.capacity;
    const std::size_t size = shadow ? c.shadowSize : c.size;
    // Its indices move with it.
    const auto delta = static_cast<std::uint32_t>(used - first);
    auto shift = [delta](std::vector<std::uint32_t>& list) {
      for (std::uint32_t& i : list) i += delta;
    };
    if (shadow) {
      shift(c.shadow);
    } else {
      shift(c.plain);
      shift(c.textured);
    }
    first = used;
    cap = size + size / 4;
    used += cap;
    bytes.resize(used * stride);
    unsigned char* at = bytes.data() + first * stride;
    for (const Tracked* t : c.items) {
      const std::size_t n = shadow ? t->geo.shadow.size() : t->geo.vertices.size();
      if (n)
        std::memcpy(at, shadow ? static_cast<const void*>(t->geo.shadow.data()) : t->geo.vertices.data(), n * stride);
      at += n * stride;
    }
  }
  const std::size_t size = std::max(capacity, used);
  glBindBuffer(GL_ARRAY_BUFFER, shadow ? stillShadowVbo_ : stillVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size * stride), nullptr, GL_DYNAMIC_DRAW);
  if (used > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(used * stride), bytes.data());
  (shadow ? stillShadowUsed_ : stillUsed_) = used;
  (shadow ? stillShadowCapacity_ : stillCapacity_) = size;
  // Every cell moved: the lists into them are written again.
  (shadow ? shadowStale_ : stillStale_) = true;
}

void SceneGeometry::updateCells(const GeometryView& v) {
  const QualitySettings &q = v.quality, &l = lastQuality_;
  const bool viewChanged = v.pixelsPerRadian != lastPixelsPerRadian_ || q.drawDistance != l.drawDistance ||
                           q.minPixels != l.minPixels || q.finePixels != l.finePixels ||
                           q.texturePixels != l.texturePixels;
  if (viewChanged) ++viewEpoch_;  // every choice made again
  for (Cell& c : cells_) {
    if (c.items.empty() && !c.dirty) continue;
    if (c.dirty || c.shadowDirty) {
      Vec3 lo(kFar), hi(-kFar);
      for (const Tracked* t : c.items) {
        lo = glm::min(lo, t->centre - t->radius);
        hi = glm::max(hi, t->centre + t->radius);
      }
      c.centre = c.items.empty() ? Vec3(0) : (lo + hi) * 0.5f;
      c.radius = c.items.empty() ? 0 : glm::length(hi - lo) * 0.5f;
    }
    if (c.shadowDirty) {
      for (Tracked* t : c.items)
        if (!t->shadowValid) {
          makeShadow(*t, worlds_[static_cast<std::size_t>(t->node)], false, t->geo);
          t->shadowValid = true;
        }
      buildCellShadow(c);
      c.shadowDirty = false;
    }
    if (!c.dirty && !viewChanged && glm::length(v.eye - c.lookedFrom) < c.safe) continue;
    bool rebuild = c.dirty;
    float safe = kFar;
    for (Tracked* t : c.items) {
      if (t->geoValid && !t->geoLocal && chosen(*t, v, safe)) continue;
      Choice ch;
      rechoose(*t, v, ch, safe);
      if (!t->geoValid || t->geoLocal || !(ch == t->choice)) {
        t->choice = ch;
        makeGeometry(*t, worlds_[static_cast<std::size_t>(t->node)], ch, false, t->geo, v);
        t->geoValid = true;
        t->geoLocal = false;
        rebuild = true;
      }
    }
    c.safe = safe;
    c.lookedFrom = v.eye;
    c.dirty = false;
    if (rebuild) buildCell(c);
  }
  if (relayout_) relayStill(false);
  if (shadowRelayout_) relayStill(true);
  relayout_ = shadowRelayout_ = false;
}

void SceneGeometry::writeStillLists(const GeometryView& v) {
  // A cell is in the list while it is in a view a little wider than the frame's, near first so the
  // depth test turns away what is behind them. The list is written again only when a cell in the
  // frame's view is missing from it, one in it was built again, or (looked at every eighth frame)
  // too many in it are out of the wider view: turning and driving write it now and then, not
  // every frame. The shadow map's list likewise, around the light's box.
  const std::size_t n = cells_.size();
  listed_.resize(n, 0);
  listedBuild_.resize(n, 0);
  shadowListed_.resize(n, 0);
  shadowListedBuild_.resize(n, 0);
  auto margin = [](float dist) { return 10 + 0.2f * dist; };
  // The light's box: its square and its depth, along the light (rows of the light's view).
  const Vec4 lx(v.shadowView[0][0], v.shadowView[1][0], v.shadowView[2][0], v.shadowView[3][0]);
  const Vec4 ly(v.shadowView[0][1], v.shadowView[1][1], v.shadowView[2][1], v.shadowView[3][1]);
  const Vec4 lz(v.shadowView[0][2], v.shadowView[1][2], v.shadowView[2][2], v.shadowView[3][2]);
  auto inBox = [&](const Vec3& c, float r) {
    if (v.shadowRadius <= 0) return false;
    const Vec4 p(c, 1);
    const float reach = v.shadowRadius + r, z = glm::dot(lz, p);
    return std::abs(glm::dot(lx, p)) < reach && std::abs(glm::dot(ly, p)) < reach && z > -r && z < v.shadowDepth + r;
  };
  const bool prune = frame_ % 8 == 0;
  bool write = stillStale_, writeShadow = shadowStale_;
  std::size_t listed = 0, stray = 0, shadowListed = 0, shadowStray = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Cell& c = cells_[i];
    if (c.drawable) {
      const float dist = glm::length(c.centre - v.eye);
      const bool inView = dist - c.radius <= v.quality.drawDistance && sphereVisible(v.frustum, c.centre, c.radius);
      if (inView) stats_.instances += c.drawn;
      if (listed_[i]) {
        ++listed;
        if (listedBuild_[i] != c.build) {
          // Built again: into its room in the list when it fits there, else the list is written.
          const Span& sp = spans_[i];
          if (c.plain.size() <= sp.plainCap && c.textured.size() <= sp.texturedCap) patches_.push_back(i);
          else write = true;
        }
        if (prune) {
          const float m = margin(dist);
          if (dist - c.radius > v.quality.drawDistance + m || !sphereVisible(v.frustum, c.centre, c.radius + m))
            ++stray;
        }
      } else if (inView) {
        write = true;
      }
    } else if (listed_[i]) {
      write = true;
    }
    if (c.casting) {
      if (shadowListed_[i]) {
        ++shadowListed;
        if (shadowListedBuild_[i] != c.shadowBuild) writeShadow = true;
        if (prune && !inBox(c.centre, c.radius + 15)) ++shadowStray;
      } else if (inBox(c.centre, c.radius)) {
        writeShadow = true;
      }
    } else if (shadowListed_[i]) {
      writeShadow = true;
    }
  }
  if (stray * 3 > listed) write = true;
  if (shadowStray * 3 > shadowListed) writeShadow = true;
  // A cell's triangles in its room, the rest of the room degenerate triangles (of its first index).
  auto fill = [this](std::size_t at, std::size_t cap, const std::vector<std::uint32_t>& from, std::uint32_t pad) {
    std::copy(from.begin(), from.end(), listScratch_.begin() + static_cast<std::ptrdiff_t>(at));
    std::fill(listScratch_.begin() + static_cast<std::ptrdiff_t>(at + from.size()),
              listScratch_.begin() + static_cast<std::ptrdiff_t>(at + cap), pad);
  };
  auto room = [](std::size_t count, std::size_t other) { return (count + std::max(count, other) / 4 + 6) / 3 * 3; };
  if (!write && !patches_.empty()) {
    gl::bindVertexArray(stillVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stillIbo_);
    for (std::size_t i : patches_) {
      const Cell& c = cells_[i];
      const Span& sp = spans_[i];
      const auto pad = static_cast<std::uint32_t>(c.first);
      fill(sp.plainFirst, sp.plainCap, c.plain, pad);
      fill(sp.texturedFirst, sp.texturedCap, c.textured, pad);
      for (auto [first, cap] : {std::pair{sp.plainFirst, sp.plainCap}, std::pair{sp.texturedFirst, sp.texturedCap}})
        if (cap > 0)
          glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(std::uint32_t)),
                          static_cast<GLsizeiptr>(cap * sizeof(std::uint32_t)), listScratch_.data() + first);
      listedBuild_[i] = c.build;
    }
    changed_ = true;
  }
  patches_.clear();
  if (write) {
    stillStale_ = false;
    ++stats_.listsWritten;
    byDistance_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const Cell& c = cells_[i];
      listed_[i] = 0;
      if (!c.drawable) continue;
      const float dist = glm::length(c.centre - v.eye), m = margin(dist);
      if (dist - c.radius > v.quality.drawDistance + m || !sphereVisible(v.frustum, c.centre, c.radius + m)) continue;
      listed_[i] = 1;
      listedBuild_[i] = c.build;
      byDistance_.emplace_back(std::max(0.0f, dist - c.radius), static_cast<int>(i));
    }
    std::sort(byDistance_.begin(), byDistance_.end());
    // Each cell gets a little more room than it needs in each part, so that built again (nearer,
    // farther) it mostly fits where it is.
    spans_.resize(n);
    std::size_t at = 0;
    for (const auto& [d, i] : byDistance_) {
      const Cell& c = cells_[static_cast<std::size_t>(i)];
      Span& sp = spans_[static_cast<std::size_t>(i)];
      sp.plainFirst = at;
      sp.plainCap = room(c.plain.size(), c.textured.size());
      at += sp.plainCap;
    }
    stillPlainCount_ = at;
    for (const auto& [d, i] : byDistance_) {
      const Cell& c = cells_[static_cast<std::size_t>(i)];
      Span& sp = spans_[static_cast<std::size_t>(i)];
      sp.texturedFirst = at;
      sp.texturedCap = room(c.textured.size(), c.plain.size());
      at += sp.texturedCap;
    }
    stillTexturedCount_ = at - stillPlainCount_;
    listScratch_.resize(at);
    for (const auto& [d, i] : byDistance_) {
      const Cell& c = cells_[static_cast<std::size_t>(i)];
      const Span& sp = spans_[static_cast<std::size_t>(i)];
      fill(sp.plainFirst, sp.plainCap, c.plain, static_cast<std::uint32_t>(c.first));
      fill(sp.texturedFirst, sp.texturedCap, c.textured, static_cast<std::uint32_t>(c.first));
    }
    gl::bindVertexArray(stillVao_);
    uploadWhole(GL_ELEMENT_ARRAY_BUFFER, stillIbo_, listScratch_);
    changed_ = true;
  }
  if (writeShadow) {
    shadowStale_ = false;
    shadowCasters_ = 0;
    ++stats_.listsWritten;
    shadowScratchList_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const Cell& c = cells_[i];
      shadowListed_[i] = 0;
      if (!c.casting || !inBox(c.centre, c.radius + 15)) continue;
      shadowListed_[i] = 1;
      shadowListedBuild_[i] = c.shadowBuild;
      shadowCasters_ += static_cast<int>(c.items.size());
      shadowScratchList_.insert(shadowScratchList_.end(), c.shadow.begin(), c.shadow.end());
    }
    stillShadowCount_ = shadowScratchList_.size();
    gl::bindVertexArray(stillShadowVao_);
    uploadWhole(GL_ELEMENT_ARRAY_BUFFER, stillShadowIbo_, shadowScratchList_);
    shadowChanged_ = true;
  }
  stats_.shadowCasters += shadowCasters_;
}

// ---- moving things ----

void SceneGeometry::resetSlots() {
  slots_.clear();
  freeSlots_.clear();
  groups_.clear();
  rooms_.clear();
  groupDirty_.clear();
  movingRelayout_ = true;
  movingPlainCount_ = movingTexturedCount_ = movingShadowCount_ = 0;
  movingKept_ = 0;
  bones_.clear();
  bonesCapacity_ = 0;
  bonesLo_ = bonesHi_ = 0;
}

// A renderer leaving the moving things gives up its number; its group is made again without it.
void SceneGeometry::releaseSlot(Tracked& t) {
  if (t.slot < 0) return;
  const auto s = static_cast<std::size_t>(t.slot);
  slots_[s] = nullptr;
  freeSlots_.push_back(t.slot);
  std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
  groupDirty_[s / static_cast<std::size_t>(shaders::kBonesPerGroup)] = 1;
  t.slot = -1;
}

// The lowest free number (groups stay full), or a new one at the end.
void SceneGeometry::takeSlot(Tracked& t) {
  int s;
  if (!freeSlots_.empty()) {
    std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
    s = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    s = static_cast<int>(slots_.size());
    slots_.push_back(nullptr);
  }
  slots_[static_cast<std::size_t>(s)] = &t;
  t.slot = s;
  const std::size_t g = static_cast<std::size_t>(s) / static_cast<std::size_t>(shaders::kBonesPerGroup);
  if (groupDirty_.size() <= g) groupDirty_.resize(g + 1, 1);
  groupDirty_[g] = 1;
}

// A renderer's matrix into its rows of the bone buffer (three rows, a group's in a uniform block's
// worth of it); the rows to write go into [bonesLo_, bonesHi_).
void SceneGeometry::writeBone(const Tracked& t) {
  const std::size_t per = static_cast<std::size_t>(shaders::kBonesPerGroup), stride = groupBytes_ / sizeof(float);
  const auto s = static_cast<std::size_t>(t.slot);
  const std::size_t at = (s / per) * stride + (s % per) * 12;
  if (bones_.size() < at + 12) bones_.resize(((s / per) + 1) * stride);  // rows past the last renderer are never read
  const Mat4& w = worlds_[static_cast<std::size_t>(t.node)];
  float* b = &bones_[at];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) b[row * 4 + col] = w[col][row];
  if (bonesLo_ == bonesHi_) bonesLo_ = at, bonesHi_ = at + 12;
  else bonesLo_ = std::min(bonesLo_, at), bonesHi_ = std::max(bonesHi_, at + 12);
}

void SceneGeometry::updateMoving(const GeometryView& v) {
  // What stopped being drawn, or went into a cell, leaves the list; each renderer in it is looked
  // at every frame (there are few), and one that stayed as it was long enough goes into a cell.
  std::erase_if(moving_, [this](Tracked* t) {
    if (t->usable && t->cell < 0) return false;
    t->inMoving = false;
    releaseSlot(*t);
    return true;
  });
  int settled = 0;
  for (Tracked*& t : moving_) {
    if (t->fade >= 1 && frame_ - t->changedAt >= static_cast<long>(t->settleAfter) && settled < kSettlePerFrame) {
      releaseSlot(*t);
      settle(*t);
      ++settled;
      t->inMoving = false;
      t = nullptr;
    }
  }
  std::erase(moving_, nullptr);
  // A group's worth of free numbers: the rest are numbered again from 0, so that no more groups
  // are drawn than they fill (their matrices written again, every group laid out again).
  if (freeSlots_.size() >= static_cast<std::size_t>(shaders::kBonesPerGroup)) {
    std::size_t k = 0;
    for (Tracked* t : slots_)
      if (t) {
        slots_[k] = t;
        t->slot = static_cast<int>(k++);
        writeBone(*t);
      }
    slots_.resize(k);
    freeSlots_.clear();
    groupDirty_.assign(
        (k + static_cast<std::size_t>(shaders::kBonesPerGroup) - 1) / static_cast<std::size_t>(shaders::kBonesPerGroup),
        1);
    movingRelayout_ = true;
  }
  for (Tracked* t : moving_) {
    // New to the moving things: a number, its matrix, and its scale looked at.
    const bool fresh = t->slot < 0;
    if (fresh) takeSlot(*t);
    const auto group = static_cast<std::size_t>(t->slot) / static_cast<std::size_t>(shaders::kBonesPerGroup);
    const Mat4& w = worlds_[static_cast<std::size_t>(t->node)];
    const bool moved = fresh || movedAt_[static_cast<std::size_t>(t->node)] == frame_;
    if (moved) writeBone(*t);
    if (t->seeThrough || t->fade < 1) addStream(*t, w, v);
    Choice ch = t->choice;
    float safe = kFar;
    if (!t->geoValid || !t->geoLocal || !chosen(*t, v, safe)) rechoose(*t, v, ch, safe);
    if (ch.any() && sphereVisible(v.frustum, t->centre, t->radius)) {
      ++stats_.instances;
      t->seen = true;
    } else {
      ++stats_.culled;
    }
    if (t->r->castShadows && inShadowBox(v, t->centre, t->radius)) ++stats_.shadowCasters;
    // Own-space vertices carry their texture tiles, made from the world scale (only a matrix
    // written can change it). A turning matrix's columns change length in their last bits: only a
    // real change counts.
    if (moved) {
      const Vec3 scale(glm::length(Vec3(w[0])), glm::length(Vec3(w[1])), glm::length(Vec3(w[2])));
      if (glm::any(glm::greaterThan(glm::abs(scale - t->scale), glm::max(scale, t->scale) * 1e-4f))) {
        t->scale = scale;
        t->geoValid = false;
      }
    }
    if (t->seen && (!t->geoValid || !t->geoLocal || !(ch == t->choice))) {
      t->choice = ch;
      makeGeometry(*t, w, ch, true, t->geo, v);
      t->geoValid = t->geoLocal = true;
      groupDirty_[group] = 1;
    }
    if (!t->shadowValid) {
      makeShadow(*t, w, true, t->geo);
      t->shadowValid = true;
      groupDirty_[group] = 1;
    }
  }
  // See-through parts of still things, far to near with the moving ones'.
  for (Tracked* t : stillSeeThrough_) addStream(*t, worlds_[static_cast<std::size_t>(t->node)], v);
  writeMoving();
  stats_.vertices += static_cast<long>(movingKept_);
  // The rows written this frame, or all of them into a buffer grown to hold them.
  if (bonesHi_ > bonesLo_) {
    const std::size_t bytes = bones_.size() * sizeof(float);
    glBindBuffer(GL_UNIFORM_BUFFER, bonesUbo_);
    if (bytes > bonesCapacity_) {
      bonesCapacity_ = std::max(bytes, bonesCapacity_ * 2);
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bonesCapacity_), nullptr, GL_DYNAMIC_DRAW);
      gl::forget();  // a range bound to it before is gone
      bonesLo_ = 0;
      bonesHi_ = bones_.size();
    }
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(bonesLo_ * sizeof(float)),
                    static_cast<GLsizeiptr>((bonesHi_ - bonesLo_) * sizeof(float)), bones_.data() + bonesLo_);
    bonesLo_ = bonesHi_ = 0;
    changed_ = shadowChanged_ = true;
  }
}

// A group's triangles (plain, then textured) and shadow, each vertex with its renderer's number in
// the group, the indices from where the group's room starts.
void SceneGeometry::buildGroup(std::size_t g, GroupScratch& out) const {
  const std::size_t per = static_cast<std::size_t>(shaders::kBonesPerGroup);
  const Room& room = rooms_[g];
  out.vertices.clear();
  out.plain.clear();
  out.textured.clear();
  out.shadow.clear();
  out.shadowIndices.clear();
  for (std::size_t s = g * per; s < std::min(slots_.size(), (g + 1) * per); ++s) {
    const Tracked* t = slots_[s];
    if (!t) continue;
    const auto bone = static_cast<float>(s - g * per);
    if (t->seen && t->geoValid) {
      const auto base = static_cast<std::uint32_t>(room.vFirst + out.vertices.size());
      for (GpuVertex v : t->geo.vertices) {
        v.bone = bone;
        out.vertices.push_back(v);
      }
      append(out.plain, t->geo.plain, base);
      append(out.textured, t->geo.textured, base);
    }
    const auto sbase = static_cast<std::uint32_t>(room.sFirst + out.shadow.size());
    for (const Vec4& p : t->geo.shadow) out.shadow.emplace_back(Vec3(p), bone);
    append(out.shadowIndices, t->geo.shadowIndices, sbase);
  }
}

// Groups whose renderers came, went or changed how they are drawn are made again into their rooms
// in the moving buffers; when one outgrew its room (or a group was added) every group is laid out
// again with room to grow and the buffers written whole.
void SceneGeometry::writeMoving() {
  const std::size_t per = static_cast<std::size_t>(shaders::kBonesPerGroup);
  const std::size_t count = (slots_.size() + per - 1) / per;
  if (groupDirty_.size() < count) groupDirty_.resize(count, 1);
  if (rooms_.size() != count) movingRelayout_ = true;
  bool any = movingRelayout_;
  for (std::size_t g = 0; g < count && !any; ++g) any = groupDirty_[g] != 0;
  if (!any) return;
  rooms_.resize(count);
  groups_.resize(count);
  scratch_.resize(count);
  auto fits = [](std::size_t n, std::size_t cap) { return n <= cap; };
  for (std::size_t g = 0; g < count && !movingRelayout_; ++g) {
    if (!groupDirty_[g]) continue;
    buildGroup(g, scratch_[g]);
    const Room& r = rooms_[g];
    const GroupScratch& d = scratch_[g];
    if (!fits(d.vertices.size(), r.vCap) || !fits(d.plain.size() + d.textured.size(), r.iCap) ||
        !fits(d.shadow.size(), r.sCap) || !fits(d.shadowIndices.size(), r.siCap))
      movingRelayout_ = true;
  }
  auto place = [this](std::size_t g, const GroupScratch& d) {
    MovingGroup& group = groups_[g];
    const Room& r = rooms_[g];
    group.plain = {movingVao_, r.iFirst, d.plain.size()};
    group.textured = {movingVao_, r.iFirst + d.plain.size(), d.textured.size()};
    group.shadow = {movingShadowVao_, r.siFirst, d.shadowIndices.size()};
    group.bonesOffset = g * groupBytes_;
    group.bonesSize = static_cast<std::size_t>(shaders::kBonesPerGroup) * 3 * sizeof(Vec4);
  };
  if (movingRelayout_) {
    movingRelayout_ = false;
    ++stats_.movingWritten;
    // Rooms from the groups as they are now, half as much again, in vertices and in indices.
    auto grow = [](std::size_t n) { return n + n / 2 + 64; };
    std::size_t v = 0, i = 0, s = 0, si = 0;
    for (std::size_t g = 0; g < count; ++g) {
      rooms_[g] = {};
      buildGroup(g, scratch_[g]);  // sizes (their indices are laid out again below)
      const GroupScratch& d = scratch_[g];
      Room& r = rooms_[g];
      r.vFirst = v;
      r.vCap = grow(d.vertices.size());
      v += r.vCap;
      r.iFirst = i;
      r.iCap = grow(d.plain.size() + d.textured.size());
      i += r.iCap;
      r.sFirst = s;
      r.sCap = grow(d.shadow.size());
      s += r.sCap;
      r.siFirst = si;
      r.siCap = grow(d.shadowIndices.size());
      si += r.siCap;
    }
    std::vector<GpuVertex> vertices(v);
    std::vector<std::uint32_t> indices(i), shadowIndices(si);
    std::vector<Vec4> shadow(s);
    for (std::size_t g = 0; g < count; ++g) {
      buildGroup(g, scratch_[g]);
      const GroupScratch& d = scratch_[g];
      const Room& r = rooms_[g];
      std::copy(d.vertices.begin(), d.vertices.end(), vertices.begin() + static_cast<std::ptrdiff_t>(r.vFirst));
      auto at = indices.begin() + static_cast<std::ptrdiff_t>(r.iFirst);
      at = std::copy(d.plain.begin(), d.plain.end(), at);
      std::copy(d.textured.begin(), d.textured.end(), at);
      std::copy(d.shadow.begin(), d.shadow.end(), shadow.begin() + static_cast<std::ptrdiff_t>(r.sFirst));
      std::copy(d.shadowIndices.begin(), d.shadowIndices.end(),
                shadowIndices.begin() + static_cast<std::ptrdiff_t>(r.siFirst));
      place(g, d);
      groupDirty_[g] = 0;
    }
    gl::bindVertexArray(movingVao_);
    uploadWhole(GL_ARRAY_BUFFER, movingVbo_, vertices);
    uploadWhole(GL_ELEMENT_ARRAY_BUFFER, movingIbo_, indices);
    gl::bindVertexArray(movingShadowVao_);
    uploadWhole(GL_ARRAY_BUFFER, movingShadowVbo_, shadow);
    uploadWhole(GL_ELEMENT_ARRAY_BUFFER, movingShadowIbo_, shadowIndices);
  } else {
    for (std::size_t g = 0; g < count; ++g) {
      if (!groupDirty_[g]) continue;
      groupDirty_[g] = 0;
      ++stats_.movingWritten;
      const GroupScratch& d = scratch_[g];
      const Room& r = rooms_[g];
      gl::bindVertexArray(movingVao_);
      glBindBuffer(GL_ARRAY_BUFFER, movingVbo_);
      if (!d.vertices.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(r.vFirst * sizeof(GpuVertex)),
                        static_cast<GLsizeiptr>(d.vertices.size() * sizeof(GpuVertex)), d.vertices.data());
      if (const std::size_t n = d.plain.size() + d.textured.size(); n > 0) {
        indexScratch_.assign(d.plain.begin(), d.plain.end());
        indexScratch_.insert(indexScratch_.end(), d.textured.begin(), d.textured.end());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(r.iFirst * sizeof(std::uint32_t)),
                        static_cast<GLsizeiptr>(n * sizeof(std::uint32_t)), indexScratch_.data());
      }
      gl::bindVertexArray(movingShadowVao_);
      glBindBuffer(GL_ARRAY_BUFFER, movingShadowVbo_);
      if (!d.shadow.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(r.sFirst * sizeof(Vec4)),
                        static_cast<GLsizeiptr>(d.shadow.size() * sizeof(Vec4)), d.shadow.data());
      if (!d.shadowIndices.empty())
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(r.siFirst * sizeof(std::uint32_t)),
                        static_cast<GLsizeiptr>(d.shadowIndices.size() * sizeof(std::uint32_t)),
                        d.shadowIndices.data());
      place(g, d);
    }
  }
  movingPlainCount_ = movingTexturedCount_ = movingShadowCount_ = movingKept_ = 0;
  for (std::size_t g = 0; g < count; ++g) {
    movingPlainCount_ += groups_[g].plain.count;
    movingTexturedCount_ += groups_[g].textured.count;
    movingShadowCount_ += groups_[g].shadow.count;
    movingKept_ += scratch_[g].vertices.size() + scratch_[g].shadow.size();
  }
  changed_ = shadowChanged_ = true;
}

// ---- see-through things, trails ----

void SceneGeometry::addStream(const Tracked& t, const Mat4& world, const GeometryView& v) {
  const MeshRenderer& r = *t.r;
  const float dist = glm::length(t.centre - v.eye);
  const float pixels = t.radius * v.pixelsPerRadian / std::max(dist, 0.01f);
  if (dist - t.radius > v.quality.drawDistance || pixels < v.quality.minPixels ||
      !sphereVisible(v.frustum, t.centre, t.radius))
    return;
  const float depth = std::max(0.0f, dist - t.radius);
  const bool faded = t.fade < 1;
  auto fadeOut = [&](Paint& p) { p.color.a *= t.fade; };
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && !model->broken) {
    const float scale = maxScale(world);
    for (const ModelPrimitive& p : mm->primitives) {
      const float pr = glm::length(p.boundsMax - p.boundsMin) * 0.5f * scale;
      if (pr * v.pixelsPerRadian / std::max(dist, 0.01f) < v.quality.minPixels) continue;
      const Material* m = nullptr;
      if (!seeThroughPart(r, p, m) && !faded) continue;
      Paint paint;
      if (p.slot >= 0) {
        paint = paintOf(textures_, m, dist, t.radius, v, nullptr);
        paint.color = {paint.color.r * p.color.r, paint.color.g * p.color.g, paint.color.b * p.color.b,
                       paint.color.a * p.color.a};
      } else {
        paint.color = p.color;
        paint.emission = p.emission;
      }
      if (faded) fadeOut(paint);
      streamItems_.push_back({&meshes_.model(r.model, p), world, paint, depth, paint.layer > 0});
    }
    return;
  }
  const int shape = std::clamp(static_cast<int>(r.shape), 0, kMeshShapeCount - 1);
  Paint paint = paintOf(textures_, r.drawnMaterial(0), dist, t.radius, v, nullptr);
  if (faded) fadeOut(paint);
  const bool fine = pixels >= v.quality.finePixels;
  streamItems_.push_back({&meshes_.shape(shape, fine ? 1 : 0), world, paint, depth, paint.layer > 0});
}

// A ghost is see-through, untextured and washed towards a pale blue, so it reads as no vehicle
// of the world; it casts no shadow. Made up each frame with the see-through things (it moves).
void SceneGeometry::addGhost(const Transform& tr, const Mat4& world, const GeometryView& v) {
  const GameObject& o = tr.gameObject();
  if (!o.activeSelf() || o.destroyPending()) return;
  auto look = [&](Paint p) {
    const Color tint{0.62f, 0.83f, 1.0f, 1};
    p.layer = 0;
    p.tile = 0;
    p.color = {p.color.r * 0.45f + tint.r * 0.55f, p.color.g * 0.45f + tint.g * 0.55f,
               p.color.b * 0.45f + tint.b * 0.55f, p.color.a * ghostOpacity_};
    return p;
  };
  const float scale = maxScale(world);
  for (const Ref<MeshRenderer>& ref : o.getComponents<MeshRenderer>()) {
    const MeshRenderer* r = ref.tryGet();
    if (!r || !r->enabled()) continue;
    const ModelMesh* mm = r->modelMesh();
    const Model* model = r->model.tryGet();
    if (mm && model && !model->broken) {
      const Vec3 centre(world * Vec4((mm->boundsMin + mm->boundsMax) * 0.5f, 1));
      const float radius = glm::length(mm->boundsMax - mm->boundsMin) * 0.5f * scale;
      const float dist = glm::length(centre - v.eye);
      if (dist - radius > v.quality.drawDistance || !sphereVisible(v.frustum, centre, radius)) continue;
      for (const ModelPrimitive& p : mm->primitives) {
        const float pr = glm::length(p.boundsMax - p.boundsMin) * 0.5f * scale;
        if (pr * v.pixelsPerRadian / std::max(dist, 0.01f) < v.quality.minPixels) continue;
        Paint paint;
        if (p.slot >= 0) {
          const Material* m = r->drawnMaterial(static_cast<std::size_t>(p.slot));
          if (!m) m = r->drawnMaterial(0);
          paint = paintOf(textures_, m, dist, radius, v, nullptr);
          paint.color = {paint.color.r * p.color.r, paint.color.g * p.color.g, paint.color.b * p.color.b,
                         paint.color.a * p.color.a};
        } else {
          paint.color = p.color;
          paint.emission = p.emission;
        }
        streamItems_.push_back({&meshes_.model(r->model, p), world, look(paint), std::max(0.0f, dist - radius), false});
      }
      continue;
    }
    const int shape = static_cast<int>(r->shape);
    if (shape < 0 || shape >= kMeshShapeCount) continue;
    const Vec3 centre(world[3]);
    const float radius = meshes_.radius(shape) * scale;
    const float dist = glm::length(centre - v.eye);
    const float pixels = radius * v.pixelsPerRadian / std::max(dist, 0.01f);
    if (dist - radius > v.quality.drawDistance || pixels < v.quality.minPixels ||
        !sphereVisible(v.frustum, centre, radius))
      continue;
    const Paint paint = look(paintOf(textures_, r->drawnMaterial(0), dist, radius, v, nullptr));
    streamItems_.push_back({&meshes_.shape(shape, pixels >= v.quality.finePixels ? 1 : 0), world, paint,
                            std::max(0.0f, dist - radius), false});
  }
  for (const Transform* c : tr.children()) addGhost(*c, world * c->localMatrix(), v);
}

void SceneGeometry::forgetGone() {
  meshes_.forgetGone();
  if (textures_.forgetGone()) {
    for (MaterialSeen* m : materialList_)
      if (m->texture) ++m->version;
    repaint_ = true;
  }
}

void SceneGeometry::writeStream(const SceneIndex& index) {
  // See-through things far to near; what they and the trails are made from, first: made again and
  // written only when that changed.
  std::stable_sort(streamItems_.begin(), streamItems_.end(),
                   [](const StreamItem& a, const StreamItem& b) { return a.depth > b.depth; });
  auto drawn = [](const TrailRenderer* t) {
    return t && t->enabled() && t->gameObject().activeInHierarchy() && !t->gameObject().destroyPending() &&
           t->points().size() >= 2;
  };
  std::uint64_t h = 0x5eed;
  for (const auto& ref : index.trails())
    if (const TrailRenderer* t = ref.tryGet(); drawn(t))
      h = mixBytes(mixBytes(mixBytes(mix(h, t->points().size()), t->points().back()), t->color), t->width);
  for (const StreamItem& it : streamItems_)
    h = mixBytes(mixBytes(mix(h, reinterpret_cast<std::uintptr_t>(it.mesh)), it.world), it.paint);
  stats_.instances += static_cast<int>(streamItems_.size());
  stats_.vertices += static_cast<long>(streamVertices_.size());
  if (h == streamHash_) return;
  streamHash_ = h;
  changed_ = true;
  streamVertices_.clear();
  streamIndices_.clear();
  segments_.clear();
  // Trails: ribbons on the ground, drawn with the opaque things.
  const std::size_t trailFirst = streamIndices_.size();
  for (const auto& ref : index.trails()) {
    TrailRenderer* t = ref.tryGet();
    if (!drawn(t)) continue;
    const auto& pts = t->points();
    const std::uint8_t col[4] = {unorm(t->color.r), unorm(t->color.g), unorm(t->color.b), 255};
    const auto base = static_cast<std::uint32_t>(streamVertices_.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      Vec3 dir = pts[i + 1 < pts.size() ? i + 1 : i] - pts[i > 0 ? i - 1 : 0];
      dir.y = 0;
      if (glm::length(dir) < 1e-5f) dir = Vec3(0, 0, 1);
      const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), glm::normalize(dir))) * (t->width * 0.5f);
      for (float k : {-1.0f, 1.0f}) {
        GpuVertex g{};
        const Vec3 p = pts[i] + side * k + Vec3(0, 0.04f, 0);
        g.pos[0] = p.x;
        g.pos[1] = p.y;
        g.pos[2] = p.z;
        g.normal[1] = 1;
        std::memcpy(g.color, col, 4);
        streamVertices_.push_back(g);
      }
    }
    for (std::uint32_t i = 0; i + 1 < pts.size(); ++i) {
      const std::uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
      // Both windings: the ribbon shows from above whichever way it was driven.
      streamIndices_.insert(streamIndices_.end(), {a, b, d, a, d, c, a, d, b, a, c, d});
    }
  }
  if (streamIndices_.size() > trailFirst)
    segments_.push_back({false, false, true, trailFirst, streamIndices_.size() - trailFirst});
  // See-through things over it all, far to near, in runs of plain or textured.
  for (const StreamItem& it : streamItems_) {
    const std::size_t first = streamIndices_.size();
    const auto base = static_cast<std::uint32_t>(streamVertices_.size());
    makeVertices(*it.mesh, it.world, it.paint, false, streamVertices_);
    append(streamIndices_, it.mesh->indices, base);
    if (!segments_.empty() && segments_.back().transparent && segments_.back().textured == it.textured)
      segments_.back().count += streamIndices_.size() - first;
    else segments_.push_back({it.textured, true, false, first, streamIndices_.size() - first});
  }
  if (streamIndices_.empty()) return;
  gl::bindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamVertices_.size() * sizeof(GpuVertex)),
               streamVertices_.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamIndices_.size() * sizeof(std::uint32_t)),
               streamIndices_.data(), GL_STREAM_DRAW);
}

// ---- the frame ----

// ---- scenery in the way ----

void SceneGeometry::localBounds(const Tracked& t, Vec3& lo, Vec3& hi) const {
  lo = Vec3(kFar);
  hi = Vec3(-kFar);
  const MeshRenderer& r = *t.r;
  const ModelMesh* mm = r.modelMesh();
  const Model* model = r.model.tryGet();
  if (mm && model && !model->broken) {
    for (const ModelPrimitive& p : mm->primitives) {
      lo = glm::min(lo, p.boundsMin);
      hi = glm::max(hi, p.boundsMax);
    }
    return;
  }
  for (const MeshVertex& v : meshes_.shape(std::clamp(static_cast<int>(r.shape), 0, kMeshShapeCount - 1), 0).vertices) {
    lo = glm::min(lo, v.pos);
    hi = glm::max(hi, v.pos);
  }
}

void SceneGeometry::worldBounds(const Tracked& t, Vec3& lo, Vec3& hi) const {
  Vec3 a, b;
  localBounds(t, a, b);
  lo = Vec3(kFar);
  hi = Vec3(-kFar);
  if (a.x > b.x) return;
  const Mat4& w = worlds_[static_cast<std::size_t>(t.node)];
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = Vec3(w * Vec4((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

bool SceneGeometry::boundsBelow(const Transform& root, Vec3& lo, Vec3& hi) const {
  const int node = nodeOf_.find(&root);
  if (node < 0) return false;
  lo = Vec3(kFar);
  hi = Vec3(-kFar);
  const auto end = static_cast<std::size_t>(nodeEnd_[static_cast<std::size_t>(node)]);
  const std::size_t from = static_cast<std::size_t>(nodeTracked_[static_cast<std::size_t>(node)]);
  const std::size_t to = end < nodeTracked_.size() ? static_cast<std::size_t>(nodeTracked_[end]) : tracked_.size();
  for (std::size_t i = from; i < to; ++i) {
    const Tracked& t = *tracked_[i];
    if (!t.usable || !known_[static_cast<std::size_t>(t.node)]) continue;
    Vec3 a, b;
    worldBounds(t, a, b);
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
  return lo.x <= hi.x;
}

void SceneGeometry::stillNear(const Vec3& a, const Vec3& b, float reach, float maxRadius, const Transform* exclude,
                              std::vector<Obstacle>& out) const {
  out.clear();
  int exFrom = -1, exTo = -1;
  if (exclude)
    if (const int node = nodeOf_.find(exclude); node >= 0) {
      exFrom = node;
      exTo = nodeEnd_[static_cast<std::size_t>(node)];
    }
  const Vec3 d = b - a;
  const float len2 = std::max(glm::dot(d, d), 1e-6f);
  for (const auto& tp : tracked_) {
    const Tracked& t = *tp;
    // What casts no shadow is a marker, a guide or a sign painted on something: not scenery.
    if (!t.usable || (t.cell < 0 && t.fade >= 1) || t.radius > maxRadius || !t.r->castShadows) continue;
    if (t.node >= exFrom && t.node < exTo) continue;
    const float s = std::clamp(glm::dot(t.centre - a, d) / len2, 0.0f, 1.0f);
    const Vec3 off = t.centre - (a + d * s);
    const float r = t.radius + reach;
    if (glm::dot(off, off) > r * r) continue;
    // Loads and other things the physics moves are part of the job, not scenery.
    if (const RigidBody* body = t.r->gameObject().getComponentInParent<RigidBody>().tryGet();
        body && !body->isKinematic())
      continue;
    Obstacle o{t.r, Vec3(0), Vec3(0)};
    worldBounds(t, o.lo, o.hi);
    if (o.lo.x <= o.hi.x) out.push_back(o);
  }
}

void SceneGeometry::setFades(const std::unordered_map<std::uintptr_t, float>& fades) {
  if (fades.empty() && faded_.empty()) return;
  auto fadeOf = [&](const Tracked& t) {
    const auto it = fades.find(reinterpret_cast<std::uintptr_t>(t.r));
    return it == fades.end() ? 1.0f : std::clamp(it->second, 0.0f, 1.0f);
  };
  // Those faded so far first (one that comes back whole is made anew), then any new ones.
  for (Tracked* t : faded_) {
    const float a = fadeOf(*t);
    const bool back = a >= 1;
    t->fade = a;
    if (back) {
      t->geoValid = false;
      noteChange(*t);
    }
  }
  std::erase_if(faded_, [](const Tracked* t) { return t->fade >= 1; });
  if (faded_.size() == fades.size()) return;
  for (auto& tp : tracked_) {
    Tracked& t = *tp;
    if (t.fade < 1 || !t.r) continue;
    const float a = fadeOf(t);
    if (a >= 1) continue;
    t.fade = a;
    t.geoValid = false;
    noteChange(t);
    faded_.push_back(&t);
  }
}

void SceneGeometry::update(const SceneIndex& index, Scene& scene, const GeometryView& view) {
  ++frame_;
  stats_ = {};
  changed_ = shadowChanged_ = false;
  bool all = false;
  if (&scene != scene_ || scene.structureVersion() != version_) {
    remap(index, scene);
    changed_ = shadowChanged_ = all = true;
  }
  checkMaterials();
  streamItems_.clear();
  look(index, scene, all);
  updateCells(view);
  writeStillLists(view);
  updateMoving(view);
  if (ghost_ && ghost_->activeInHierarchy()) addGhost(ghost_->transform(), ghost_->transform().localToWorld(), view);
  writeStream(index);
  for (const Cell& c : cells_) stats_.still += static_cast<int>(c.items.size());
  stats_.vertices += static_cast<long>(stillUsed_ + stillShadowUsed_);
  repaint_ = false;
  poseClock_ = scene.poseClock();
  lastPixelsPerRadian_ = view.pixelsPerRadian;
  lastQuality_ = view.quality;
}

}  // namespace sc::client
