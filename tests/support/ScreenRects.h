#pragma once
// Where parts of the 3D scene land on the screen, as the window draws them: through the first
// active camera (vertical field of view, the window's aspect) for a window of w x h pixels,
// origin top left, y down, as the UI's rectangles are.
#include <algorithm>
#include <vector>

#include "platform/Assets.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace sc::test {

inline Camera* viewCamera(Scene& s) {
  for (auto& o : s.objects())
    if (o->activeInHierarchy() && !o->destroyPending())
      if (Ref<Camera> c = o->getComponent<Camera>(); c && c->enabled()) return &*c;
  return nullptr;
}

// The corners of what an object shows: the bounds of every active mesh below it (its model's
// mesh, or its unit shape), in world space.
inline std::vector<Vec3> shownCorners(const GameObject& o) {
  std::vector<Vec3> out;
  if (!o.activeInHierarchy()) return out;
  for (auto& c : o.components())
    if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && r->enabled()) {
      Vec3 lo(-0.5f), hi(0.5f);
      if (const ModelMesh* m = r->modelMesh()) lo = m->boundsMin, hi = m->boundsMax;
      for (int k = 0; k < 8; ++k)
        out.push_back(
            o.transform().transformPoint(Vec3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z)));
    }
  for (Transform* t : o.transform().children()) {
    auto more = shownCorners(t->gameObject());
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

// The screen rectangle round the points in front of the camera; `seen` false when none is.
struct ScreenBox {
  Rect r;
  bool seen = false;
};
inline ScreenBox screenBox(const Camera& cam, const std::vector<Vec3>& points, float w, float h) {
  const Transform& t = cam.transform();
  const float focal = h * 0.5f / std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  ScreenBox b;
  for (const Vec3& p : points) {
    const Vec3 d = p - t.position();
    const float z = glm::dot(d, t.forward());
    if (z < 0.3f) continue;
    const float x = w * 0.5f + glm::dot(d, t.right()) / z * focal, y = h * 0.5f - glm::dot(d, t.up()) / z * focal;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    b.seen = true;
  }
  if (b.seen) b.r = {x0, y0, x1 - x0, y1 - y0};
  return b;
}

inline bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
}

}  // namespace sc::test
