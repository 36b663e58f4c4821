/*
 * Picks what a mesh renderer draws with (its shared materials or its own copies, and a mesh out of
 * a model), records trail points and measures the drawn extent of an object tree. The own copies
 * are made on the first call of materials() and dropped when the shared material is set.
 */
#include "platform/Render.h"

#include <algorithm>
#include <array>

namespace sc {

namespace {
// Indexed by the value of MeshShape, so the order must follow that enum: value 3 is "plane".
constexpr std::array<const char*, 9> kShapes = {"box",  "cylinder", "sphere", "plane", "capsule",
                                                "cone", "wedge",    "wheel",  "arrow"};
}

const char* meshShapeName(MeshShape s) { return kShapes[static_cast<int>(s)]; }

const std::vector<std::string>& meshShapeNames() {
  static const std::vector<std::string> names(kShapes.begin(), kShapes.end());
  return names;
}

void MeshRenderer::setSharedMaterial(Ref<Material> m) {
  if (attached()) transform().noteChanged();
  if (shared_.empty()) shared_.push_back(m);
  else shared_[0] = m;
  if (!instances_.empty()) {
    instances_[0].reset();
    instanceRefs_.clear();
    instances_.clear();
  }
}

List<Ref<Material>>& MeshRenderer::materials() {
  // With one shared slot the first call finds 0 against 1 and copies; later calls find 1 against 1
  // and return the same list, so edits to the copies last.
  if (instances_.size() != shared_.size()) {
    if (attached()) transform().noteChanged();  // drawn with its own copies from now on
    instances_.clear();
    instanceRefs_.clear();
    for (auto& s : shared_) {
      std::unique_ptr<Material> m;
      if (s) m = s->copy(s->name() + " (Instance)");
      else m = std::make_unique<Material>("(Instance)");
      instanceRefs_.push_back(Ref<Material>(m.get()));
      instances_.push_back(std::move(m));
    }
  }
  return instanceRefs_;
}

const Material* MeshRenderer::drawnMaterial(std::size_t i) const {
  if (i < instances_.size() && instances_[i]) return instances_[i].get();
  if (i < shared_.size()) return shared_[i].tryGet();
  return nullptr;
}

const ModelMesh* MeshRenderer::modelMesh() const {
  const Model* m = model.tryGet();
  if (!m || mesh.empty()) return nullptr;
  if (m != cachedModel_ || mesh != cachedName_) {
    cachedModel_ = m;
    cachedName_ = mesh;
    cachedMesh_ = m->find(mesh);
  }
  return cachedMesh_;
}

void TrailRenderer::sample() {
  Vec3 p = transform().position();
  // The empty test must come first, as back() needs a point.
  if (points_.empty() || glm::length(p - points_.back()) >= minVertexDistance) points_.push_back(p);
}

}  // namespace sc

namespace sc {

namespace {
void addDrawn(const GameObject& o, Vec3& lo, Vec3& hi, bool& any) {
  // An inactive object hides its whole subtree, whereas a disabled renderer is skipped alone.
  if (!o.activeSelf()) return;
  for (const auto& r : o.getComponents<MeshRenderer>()) {
    if (!r->enabled()) continue;
    Vec3 a(-0.5f), b(0.5f);
    if (const ModelMesh* m = r->modelMesh()) {
      a = m->boundsMin;
      b = m->boundsMax;
    }
    const Transform& t = o.transform();
    for (int k = 0; k < 8; ++k) {
      // Each bit of k picks one axis: k = 5 (binary 101) gives b.x, a.y, b.z. All eight corners
      // are needed, since a rotation can make a different one the outermost.
      const Vec3 c = t.transformPoint(Vec3(k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z));
      lo = any ? glm::min(lo, c) : c;
      hi = any ? glm::max(hi, c) : c;
      any = true;
    }
  }
  for (const Transform* c : o.transform().children()) addDrawn(c->gameObject(), lo, hi, any);
}
}  // namespace

bool drawnBounds(const GameObject& root, Vec3& lo, Vec3& hi) {
  bool any = false;
  addDrawn(root, lo, hi, any);
  return any;
}

}  // namespace sc
