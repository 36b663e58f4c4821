/*
 * Each frame this casts a ray down from the hook, or from the load it carries, and lays the line
 * and spot to match. Both show only with the operator camera; while it is off, from_ and to_ keep
 * their last values.
 */
#include "machines/HookGuide.h"

#include <algorithm>

#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc {

void HookGuide::describe(Describe<HookGuide>& d) {
  d.field("hook", &HookGuide::hook);
  d.field("load", &HookGuide::load);
  d.field("view", &HookGuide::view);
  d.field("line", &HookGuide::line);
  d.field("spot", &HookGuide::spot);
  d.field("body", &HookGuide::body);
  d.field("lineWidth", &HookGuide::lineWidth);
  d.field("spotSize", &HookGuide::spotSize);
  d.field("reach", &HookGuide::reach);
}

void HookGuide::lateUpdate() {
  const bool on = view->activeInHierarchy();
  if (line->gameObject().activeSelf() != on) line->gameObject().setActive(on);
  if (spot->gameObject().activeSelf() != on) spot->gameObject().setActive(on);
  if (!on) return;
  Vec3 start = hook->position();
  float size = spotSize;
  // A load with drawn bounds moves the start to the middle of its underside. With spotSize 1.4, a
  // load 3 m across gives a 2.4 m spot and one 1 m across keeps 1.4.
  if (const GameObject* l = load.tryGet(); l && l->activeInHierarchy()) {
    Vec3 lo, hi;
    if (drawnBounds(*l, lo, hi)) {
      start = Vec3((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f);
      size = std::max(spotSize, 0.8f * std::max(hi.x - lo.x, hi.z - lo.z));
    }
  }
  Vec3 end = start - Vec3(0, std::max(0.0f, start.y), 0);  // the ground, when nothing else is met
  RaycastHit hit;
  if (PhysicsWorld* w = gameObject().scene().physics();
      w && w->raycast(start, Vec3(0, -1, 0), reach, hit, body.tryGet()))
    end = hit.point;
  from_ = start;
  to_ = end;
  // The minimum keeps the line's height above zero when the start already touches what is below.
  const float length = std::max(0.01f, start.y - end.y);
  line->setPosition((start + end) * 0.5f);
  line->setRotation(Quat(1, 0, 0, 0));
  line->setLocalScale(Vec3(lineWidth, length, lineWidth));
  spot->setPosition(end + Vec3(0, 0.04f, 0));
  spot->setRotation(Quat(1, 0, 0, 0));
  spot->setLocalScale(Vec3(size, 0.02f, size));
}

}  // namespace sc
