/*
 * Tracks whether luggage is inside a drop mark and swaps its glow materials to match, measures the
 * mark's trigger box in the world, and picks the mark the crane should head for. Trigger events
 * and disabling both go through light(), which remembers the materials it replaced. CraneMarks
 * caches the scene's marks and filters them by parent; current() then chooses by load and ground
 * distance.
 */
#include "gameplay/CraneMark.h"

#include <algorithm>
#include <cmath>

#include "platform/Physics.h"
#include "platform/PortableMath.h"
#include "platform/Scene.h"

namespace sc {

void CraneMark::describe(Describe<CraneMark>& d) {
  d.field("drop", &CraneMark::drop);
  d.field("glow", &CraneMark::glow);
  d.field("lit", &CraneMark::lit);
  d.field("shows", &CraneMark::shows);
}

void CraneMark::onTriggerEnter(Collider& other) {
  if (!drop || !other.gameObject().compareTag("luggage") || !other.gameObject().activeInHierarchy()) return;
  inside_ = true;
  light(true);
}

void CraneMark::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("luggage")) return;
  inside_ = false;
  light(false);
}

void CraneMark::onDisable() {
  inside_ = false;
  light(false);
}

void CraneMark::light(bool on) {
  // A non-empty unlit_ doubles as the lit flag: a second entry while lit changes nothing, so the
  // saved originals are not replaced by the lit material.
  if (on && unlit_.empty()) {
    for (std::size_t i = 0; i < glow.size(); ++i) {
      MeshRenderer& r = *glow[i];
      // A renderer without materials still gets an empty entry, keeping unlit_ in step with glow
      // by index.
      unlit_.push_back(r.sharedMaterials().empty() ? Ref<Material>() : r.sharedMaterials()[0]);
      r.setSharedMaterial(lit);
    }
  } else if (!on && !unlit_.empty()) {
    const std::vector<Ref<Material>> back = std::move(unlit_);
    unlit_.clear();
    for (std::size_t i = 0; i < glow.size() && i < back.size(); ++i) glow[i]->setSharedMaterial(back[i]);
  }
}

void CraneMark::bounds(Vec3& lo, Vec3& hi) const {
  lo = hi = transform().position();
  Ref<BoxCollider> box = gameObject().getComponent<BoxCollider>();
  const BoxCollider* b = box.tryGet();
  if (!b) return;
  const Transform& t = transform();
  const Vec3 h = glm::abs(b->size) * 0.5f;
  // The bits of k pick each corner's signs (k = 5 gives +x, -y, +z); corner 0 overwrites the
  // starting position, so only corners shape the box.
  for (int k = 0; k < 8; ++k) {
    const Vec3 c = t.transformPoint(b->center + Vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z));
    lo = k ? glm::min(lo, c) : c;
    hi = k ? glm::max(hi, c) : c;
  }
}

void CraneMark::viewBounds(Vec3& lo, Vec3& hi) const {
  bounds(lo, hi);
  Vec3 a, b;
  if (const GameObject* s = shows.tryGet(); s && drawnBounds(*s, a, b)) {
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
}

Vec3 CraneMark::centre() const {
  Vec3 lo, hi;
  bounds(lo, hi);
  return (lo + hi) * 0.5f;
}

bool CraneMark::over(Vec3 p, float margin) const {
  Ref<BoxCollider> box = gameObject().getComponent<BoxCollider>();
  const BoxCollider* b = box.tryGet();
  if (!b) return false;
  // In metres across the ground: the box's own axes, scaled as the world sees them.
  const Transform& t = transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  // Local offsets times scale are metres again, so margin is added unscaled: a size of 4 at scale
  // 2 gives h = 4, and a margin of 0.5 reaches 4.5.
  const Vec3 local = (t.inverseTransformPoint(p) - b->center) * scale;
  const Vec3 h = glm::abs(b->size) * 0.5f * scale;
  return std::abs(local.x) <= h.x + margin && std::abs(local.z) <= h.z + margin && local.y >= -h.y;
}

float CraneMark::halfWidth() const {
  Ref<BoxCollider> box = gameObject().getComponent<BoxCollider>();
  const BoxCollider* b = box.tryGet();
  if (!b) return 0;
  const Vec3 h = glm::abs(b->size) * 0.5f * glm::abs(transform().lossyScale());
  return std::min(h.x, h.z);
}

const std::vector<CraneMark*>& CraneMarks::level(Scene& scene) {
  // The list holds raw pointers, so it is rebuilt when the scene's structure version changes;
  // parent activity is tested afresh on each call.
  if (scene.structureVersion() != version_) {
    version_ = scene.structureVersion();
    all_.clear();
    for (const auto& o : scene.objects())
      if (!o->destroyPending())
        if (Ref<CraneMark> m = o->getComponent<CraneMark>()) all_.push_back(m.tryGet());
  }
  level_.clear();
  for (CraneMark* m : all_) {
    const Transform* parent = m->transform().parent();
    if (!parent || parent->gameObject().activeInHierarchy()) level_.push_back(m);
  }
  return level_;
}

CraneMark* CraneMarks::current(Scene& scene, Vec3 at, bool loaded) {
  CraneMark* best = nullptr;
  float bestDistance = 0;
  for (CraneMark* m : level(scene)) {
    if (m->drop != loaded || !m->isActiveAndEnabled()) continue;
    const Vec3 c = m->centre();
    const float d = pmath::hypot(c.x - at.x, c.z - at.z);
    // Height plays no part, and at equal distances the mark found earlier stays.
    if (!best || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace sc
