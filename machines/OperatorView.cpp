#include "machines/OperatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/PortableMath.h"
#include "platform/Render.h"

namespace sc {

namespace {
constexpr float kZoom[4] = {1.0f, 1.0f, 1.35f, 1.8f};
constexpr float kHookHalf = 0.4f;  // the hook block and its hook, round the jack

Vec3 corner(const OperatorView::Box& b, int k) {
  return {k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z};
}
}  // namespace

void OperatorView::describe(Describe<OperatorView>& d) {
  d.field("pivot", &OperatorView::pivot);
  d.field("hook", &OperatorView::hook);
  d.field("load", &OperatorView::load);
  d.field("cab", &OperatorView::cab);
  d.field("house", &OperatorView::house);
  d.field("workArea", &OperatorView::workArea);
  d.field("side", &OperatorView::side);
  d.field("elevation", &OperatorView::elevation);
  d.field("margin", &OperatorView::margin);
  d.field("smoothing", &OperatorView::smoothing);
  d.field("zoomLevel", &OperatorView::zoomLevel);
  d.field("hookDrawn", &OperatorView::hookDrawn);
  d.handler("ZoomIn", &OperatorView::ZoomIn);
  d.handler("ZoomOut", &OperatorView::ZoomOut);
}

void OperatorView::onEnable() {
  placed_ = false;
  chooseHeading();
}

void OperatorView::ZoomIn() { zoomLevel = std::max(0, zoomLevel - 1); }
void OperatorView::ZoomOut() { zoomLevel = std::min(3, zoomLevel + 1); }

// From behind the turret toward the middle of the level's pickups and drop places (those not
// shown yet too), turned a little to the side so the boom is not seen end on.
void OperatorView::chooseHeading() {
  const Vec3 p = pivot->position();
  Vec3 sum(0);
  int n = 0;
  for (CraneMark* m : marks_.level(gameObject().scene())) {
    sum += m->centre();
    ++n;
  }
  Vec3 dir = n ? sum / static_cast<float>(n) - p : Vec3(0);
  dir.y = 0;
  if (glm::length(dir) < 1.0f) {
    const Transform* base = pivot->parent();
    dir = base ? base->forward() : Vec3(0, 0, 1);
    dir.y = 0;
  }
  if (glm::length(dir) < 1e-4f) dir = Vec3(0, 0, 1);
  heading_ = pmath::atan2(dir.x, dir.z) * kRad2Deg + side;
}

Quat OperatorView::rotation() const {
  const float h = heading_ * kDeg2Rad, e = elevation * kDeg2Rad;
  return lookRotation(Vec3(pmath::sin(h) * pmath::cos(e), -pmath::sin(e), pmath::cos(h) * pmath::cos(e)));
}

Rect OperatorView::area() const {
  const Vec2 screen = engine().screenSize();
  if (const Widget* w = workArea.tryGet()) {
    Rect r = screenRect(*w, screen);
    if (r.w > 1 && r.h > 1) return r;
  }
  return {0, 0, screen.x, screen.y};
}

CraneMark* OperatorView::target() const {
  const bool loaded = load.valid() && load->activeInHierarchy();
  const Vec3 at = loaded ? load->transform().position() : hook->position();
  return marks_.current(gameObject().scene(), at, loaded);
}

OperatorView::Box OperatorView::hookBox() const {
  Box b;
  if (hookDrawn && drawnBounds(hook->gameObject(), b.lo, b.hi)) return b;
  const Vec3 h = hook->position();
  return {h - Vec3(kHookHalf), h + Vec3(kHookHalf)};
}

std::vector<OperatorView::Box> OperatorView::subject() const {
  std::vector<Box> out;
  Box b;
  if (const GameObject* c = cab.tryGet(); c && drawnBounds(*c, b.lo, b.hi)) out.push_back(b);
  if (const GameObject* c = house.tryGet(); c && drawnBounds(*c, b.lo, b.hi)) out.push_back(b);
  out.push_back(hookBox());
  if (const GameObject* l = load.tryGet(); l && l->activeInHierarchy() && drawnBounds(*l, b.lo, b.hi)) out.push_back(b);
  if (CraneMark* t = target()) {
    t->viewBounds(b.lo, b.hi);
    out.push_back(b);
  }
  return out;
}

// Whether every corner of the boxes is seen inside the work area, `inset` of its size in from
// its edges, from `position` with the view's rotation.
bool OperatorView::inside(const std::vector<Box>& boxes, Vec3 position, float inset) const {
  const Vec2 screen = engine().screenSize();
  const Rect a = area();
  const Quat q = rotation();
  const Vec3 r = rotate(q, Vec3(1, 0, 0)), u = rotate(q, Vec3(0, 1, 0)), f = rotate(q, Vec3(0, 0, 1));
  Ref<Camera> cam = gameObject().getComponent<Camera>();
  const float fov = cam.valid() ? cam->fieldOfView : 60.0f;
  const float ty = pmath::tan(fov * 0.5f * kDeg2Rad), tx = ty * screen.x / screen.y;
  for (const Box& b : boxes)
    for (int k = 0; k < 8; ++k) {
      const Vec3 d = corner(b, k) - position;
      const float z = glm::dot(d, f);
      if (z <= 0.1f) return false;
      const float x = (0.5f + 0.5f * glm::dot(d, r) / (z * tx)) * screen.x;
      const float y = (0.5f - 0.5f * glm::dot(d, u) / (z * ty)) * screen.y;
      if (x < a.x + inset * a.w || x > a.x + a.w * (1 - inset) || y < a.y + inset * a.h || y > a.y + a.h * (1 - inset))
        return false;
    }
  return true;
}

// For a fixed rotation the camera's place that fits every corner inside the area is found in
// closed form: in camera space a corner (x, y, z) shows at x / (z tx); moving the camera by s
// along its right, v along its up and back by d along its forward makes that (x - s) / ((z + d)
// tx). Each bound a <= . <= b is linear in s and d, so the nearest d that leaves room for some s
// is the largest of a few ratios, and s is then centred in the room left.
std::vector<OperatorView::Box> OperatorView::framed() const {
  std::vector<Box> boxes = subject();
  if (zoomLevel == 0) {
    const std::size_t cabs = (cab.tryGet() ? 1u : 0u) + (house.tryGet() ? 1u : 0u);
    if (boxes.size() > cabs) boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(cabs));
  }
  return boxes;
}

bool OperatorView::wanted(Vec3& position) const {
  const std::vector<Box> boxes = framed();
  if (boxes.empty()) return false;
  const Vec2 screen = engine().screenSize();
  const Rect a = area();
  const float mx = a.w * margin, my = a.h * margin;
  // The area in normalised device coordinates (y up).
  const float nx0 = 2 * (a.x + mx) / screen.x - 1, nx1 = 2 * (a.x + a.w - mx) / screen.x - 1;
  const float ny0 = 1 - 2 * (a.y + a.h - my) / screen.y, ny1 = 1 - 2 * (a.y + my) / screen.y;
  Ref<Camera> cam = gameObject().getComponent<Camera>();
  const float fov = cam.valid() ? cam->fieldOfView : 60.0f;
  const float near = cam.valid() ? cam->nearClip : 0.3f;
  const float ty = pmath::tan(fov * 0.5f * kDeg2Rad), tx = ty * screen.x / screen.y;
  const Quat q = rotation();
  const Vec3 r = rotate(q, Vec3(1, 0, 0)), u = rotate(q, Vec3(0, 1, 0)), f = rotate(q, Vec3(0, 0, 1));
  Vec3 anchor(0);
  for (const Box& b : boxes) anchor += (b.lo + b.hi) * 0.5f;
  anchor /= static_cast<float>(boxes.size());
  struct P {
    float x, y, z;
  };
  std::vector<P> pts;
  for (const Box& b : boxes)
    for (int k = 0; k < 8; ++k) {
      const Vec3 d = corner(b, k) - anchor;
      pts.push_back({glm::dot(d, r), glm::dot(d, u), glm::dot(d, f)});
    }
  auto span = [&](float P::*c, float lo, float hi, float t) {
    float mostLow = -1e30f, leastHigh = 1e30f;
    for (const P& p : pts) {
      mostLow = std::max(mostLow, p.*c - hi * t * p.z);
      leastHigh = std::min(leastHigh, p.*c - lo * t * p.z);
    }
    return (mostLow - leastHigh) / ((hi - lo) * t);
  };
  float minZ = 1e30f;
  for (const P& p : pts) minZ = std::min(minZ, p.z);
  float d = std::max({span(&P::x, nx0, nx1, tx), span(&P::y, ny0, ny1, ty), near + 1.0f - minZ});
  d *= kZoom[std::clamp(zoomLevel, 0, 3)];
  auto centred = [&](float P::*c, float lo, float hi, float t) {
    float mostLow = -1e30f, leastHigh = 1e30f;
    for (const P& p : pts) {
      mostLow = std::max(mostLow, p.*c - hi * t * (p.z + d));
      leastHigh = std::min(leastHigh, p.*c - lo * t * (p.z + d));
    }
    return (mostLow + leastHigh) * 0.5f;
  };
  position = anchor + r * centred(&P::x, nx0, nx1, tx) + u * centred(&P::y, ny0, ny1, ty) - f * d;
  return true;
}

void OperatorView::lateUpdate() {
  Transform& me = transform();
  const Quat q = rotation();
  Vec3 goal;
  if (!wanted(goal)) goal = placed_ ? position_ : me.position();
  const Vec3 h = hook->position();
  const Quat turret = pivot->rotation();
  // A move goes on while the hook or the cockpit still moves.
  const bool moving =
      placed_ && (glm::length(h - lastHook_) > 1e-4f || std::abs(std::abs(glm::dot(turret, lastTurret_)) - 1) > 1e-9f);
  lastHook_ = h;
  lastTurret_ = turret;
  if (!placed_ || smoothing <= 0) {
    position_ = goal;
  } else if (!moving || !inside(framed(), position_, margin * 0.5f)) {
    // Unscaled: the view still answers the zoom buttons on a paused level.
    const float k = 1.0f - pmath::exp(-smoothing * time().unscaledDeltaTime());
    position_ += (goal - position_) * k;
  }
  placed_ = true;
  me.setPosition(position_);
  me.setRotation(q);
}

}  // namespace sc
