#include "machines/OperatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"
#include "platform/PortableMath.h"

namespace sc {

void OperatorView::describe(Describe<OperatorView>& d) {
  d.field("pivot", &OperatorView::pivot);
  d.field("hook", &OperatorView::hook);
  d.field("side", &OperatorView::side);
  d.field("elevation", &OperatorView::elevation);
  d.field("baseDistance", &OperatorView::baseDistance);
  d.field("reachFactor", &OperatorView::reachFactor);
  d.field("focusShare", &OperatorView::focusShare);
  d.field("zoom", &OperatorView::zoom);
  d.field("minZoom", &OperatorView::minZoom);
  d.field("maxZoom", &OperatorView::maxZoom);
  d.field("smoothing", &OperatorView::smoothing);
  d.handler("ZoomIn", &OperatorView::ZoomIn);
  d.handler("ZoomOut", &OperatorView::ZoomOut);
}

void OperatorView::onEnable() { placed_ = false; }

void OperatorView::ZoomIn() { zoom = std::clamp(zoom / 1.25f, minZoom, maxZoom); }
void OperatorView::ZoomOut() { zoom = std::clamp(zoom * 1.25f, minZoom, maxZoom); }

void OperatorView::wanted(Vec3& position, Vec3& focus) const {
  const Transform& p = *pivot;
  const Vec3 base = p.position();
  const Vec3 h = hook->position();
  const float reach = pmath::hypot(h.x - base.x, h.z - base.z);
  // Most of the way out to the hook, and between its height and the turret's.
  focus = base + (h - base) * focusShare;
  // Behind the boom and off to its left, turning with the turret.
  Vec3 back = -p.forward();
  back.y = 0;
  if (glm::length(back) < 1e-4f) back = Vec3(0, 0, -1);
  back = glm::normalize(back);
  const Vec3 dir = rotate(angleAxis(side, Vec3(0, 1, 0)), back);
  const float e = elevation * kDeg2Rad;
  const Vec3 offset = dir * pmath::cos(e) + Vec3(0, pmath::sin(e), 0);
  const float distance = (baseDistance + reachFactor * reach) * zoom;
  position = focus + offset * distance;
}

void OperatorView::lateUpdate() {
  Vec3 pos, focus;
  wanted(pos, focus);
  Transform& me = transform();
  if (placed_ && smoothing > 0) {
    // Unscaled: the view still answers the zoom buttons on a paused level.
    const float k = 1.0f - pmath::exp(-smoothing * time().unscaledDeltaTime());
    pos = me.position() + (pos - me.position()) * k;
  }
  placed_ = true;
  me.setPosition(pos);
  me.setRotation(lookRotation(focus - pos));
}

}  // namespace sc
