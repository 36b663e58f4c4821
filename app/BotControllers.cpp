#include "app/BotControllers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/PortableMath.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {

float wrap180(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w > 180) w -= 360;
  if (w <= -180) w += 360;
  return w;
}

float horizontal(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

void rest(DrivingController& c) {
  c.throttleInput = 0;
  c.brakeInput = 0;
  c.steerInput = 0;
  c.handbrakeInput = 0;
}

// Forward speed in m/s (negative when rolling backward).
float forwardSpeed(const DrivingController& c) {
  Ref<RigidBody> rb = c.gameObject().getComponent<RigidBody>();
  return rb ? glm::dot(rb->velocity(), c.transform().forward()) : 0.0f;
}

}  // namespace

float headingError(Vec3 from, Vec3 forward, Vec3 to) {
  Vec3 d = to - from;
  float cross = forward.z * d.x - forward.x * d.z;  // > 0: to the right
  float dot = forward.x * d.x + forward.z * d.z;
  if (cross == 0 && dot == 0) return 0;
  return pmath::atan2(cross, dot) * kRad2Deg;
}

float kmhOf(const DrivingController& c) { return c.speed() / 3.0f * 3.6f; }

// ---- driving ----

bool WaypointFollower::update(DrivingController& c) {
  // Braking the truck can take off about this much speed per second without sliding.
  constexpr float kComfortDecel = 2.0f;  // m/s^2
  constexpr float kCrawlKmh = 5;         // the least speed it keeps until it arrives
  const Transform& t = c.transform();
  const Vec3 p = t.position();
  const Vec3 goal(goal_.x, p.y, goal_.z);
  distance_ = horizontal(goal - p);
  heading_ = headingError(p, t.forward(), goal);
  if (distance_ <= goal_.within) {
    rest(c);
    return true;
  }
  c.steerInput = std::clamp(heading_ / 25.0f, -1.0f, 1.0f);
  c.handbrakeInput = 0;
  // Slow enough to stop at the point from here, slower still in sharp turns.
  float left = std::max(0.0f, distance_ - 0.5f * goal_.within);
  float approach = std::sqrt(2 * kComfortDecel * left) * 3.6f;
  float turning = std::clamp(1 - (std::abs(heading_) - 15) / 75, 0.3f, 1.0f);
  float target = std::min(goal_.speedKmh, approach) * turning;
  target = std::max(target, std::min(kCrawlKmh, goal_.speedKmh));
  const float kmh = kmhOf(c);
  if (c.inReverse()) {
    // Reverse is engaged: the throttle brakes, and drives forward again once stopped.
    c.throttleInput = 1;
    c.brakeInput = 0;
  } else if (kmh < target) {
    c.throttleInput = std::clamp((target - kmh) / 4, 0.2f, 1.0f);
    c.brakeInput = 0;
  } else if (kmh > target + 2 && forwardSpeed(c) > 1) {
    c.throttleInput = 0;
    c.brakeInput = std::clamp((kmh - target) / 8, 0.1f, 1.0f);
  } else {
    c.throttleInput = 0;
    c.brakeInput = 0;
  }
  return false;
}

bool VehicleStopper::update(DrivingController& c) {
  rest(c);
  if (c.speed() < 0.3f) return true;  // 0.1 m/s
  const float forward = forwardSpeed(c);
  c.handbrakeInput = 1;
  // The pedal that brakes depends on the gear; near a standstill only the handbrake holds, so
  // reverse (brake at rest) or forward (throttle at rest in reverse) is never engaged.
  if (c.inReverse()) {
    if (forward < -1) c.throttleInput = 1;
  } else if (forward > 1) {
    c.brakeInput = 1;
  }
  return false;
}

// ---- collider volumes ----

namespace {

// The collider's half size along its own axes, in its object's local units.
Vec3 localHalf(const Collider& c) {
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return glm::abs(b->size) * 0.5f;
  if (auto* s = dynamic_cast<const SphereCollider*>(&c)) return Vec3(std::abs(s->radius));
  if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    Vec3 h(std::abs(k->radius));
    int d = std::clamp(k->direction, 0, 2);
    h[d] = std::max(h[d], std::abs(k->height) * 0.5f);
    return h;
  }
  if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
    if (m->vertices.empty()) return Vec3(0);
    Vec3 lo = m->vertices.front(), hi = lo;
    for (const Vec3& v : m->vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    return (hi - lo) * 0.5f;
  }
  return Vec3(0);
}

// Mesh bounds are not centred on the collider's centre; everything else is.
Vec3 localCenter(const Collider& c) {
  if (auto* m = dynamic_cast<const MeshCollider*>(&c); m && !m->vertices.empty()) {
    Vec3 lo = m->vertices.front(), hi = lo;
    for (const Vec3& v : m->vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    return c.center + (hi + lo) * 0.5f;
  }
  return c.center;
}

}  // namespace

Vec3 colliderCenter(const Collider& c) { return c.transform().transformPoint(localCenter(c)); }

Vec3 colliderHalfExtents(const Collider& c) {
  const Transform& t = c.transform();
  const Vec3 center = localCenter(c), half = localHalf(c), world = t.transformPoint(center);
  Vec3 out(0);
  for (int i = 0; i < 3; ++i) {
    Vec3 axis(0);
    axis[i] = half[i];
    out += glm::abs(t.transformPoint(center + axis) - world);
  }
  return out;
}

bool insideCollider(const Collider& c, Vec3 world) {
  const Transform& t = c.transform();
  if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    Vec3 scale = glm::abs(t.lossyScale());
    float r = std::abs(s->radius) * std::max({scale.x, scale.y, scale.z});
    return glm::length(world - t.transformPoint(s->center)) <= r;
  }
  const Vec3 local = t.inverseTransformPoint(world) - localCenter(c);
  if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    int d = std::clamp(k->direction, 0, 2);
    float r = std::abs(k->radius);
    Vec3 q = local;
    float reach = std::max(0.0f, std::abs(k->height) * 0.5f - r);
    q[d] -= std::clamp(q[d], -reach, reach);
    return glm::length(q) <= r;
  }
  const Vec3 half = localHalf(c);
  if (half == Vec3(0)) return false;
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

// ---- the arm ----

namespace {
// The pairs that work each axis, in order of preference.
constexpr int kPairsOf[3][2] = {
    {ArmController::Turn, -1},
    {ArmController::Slide, ArmController::Tilt},
    {ArmController::Head, ArmController::Tilt},
};
// Below this a change is noise: degrees for the bearing, metres for the rest.
constexpr float kNoise[3] = {1e-4f, 1e-5f, 1e-5f};
constexpr float kStill = 1e-6f;  // movement of the point that counts as none
}  // namespace

ArmController::ArmController(Keys keys, Transform& pivot, GameObject& target, Collider& volume, Transform& point)
    : keys_(keys), pivot_(pivot), target_(target), volume_(volume), point_(point) {
  // Aim for the centre and count an axis as done well inside the volume, so that all three
  // done puts the point inside.
  const Vec3 half = colliderHalfExtents(volume);
  const float across = std::max(0.01f, 0.35f * std::min(half.x, half.z));
  const float reach = std::max(0.5f, horizontal(colliderCenter(volume) - pivot.position()));
  tol_[Reach] = across;
  tol_[Height] = std::max(0.01f, 0.35f * half.y);
  // Never finer than a frame's turn can hit.
  tol_[Bearing] = std::max(0.15f, pmath::atan2(across, reach) * kRad2Deg);
}

ArmController::Measure ArmController::measure() const {
  const Vec3 pivot = pivot_->position();
  const Vec3 p = point_->position();
  const Vec3 t = colliderCenter(*volume_);
  Measure m;
  float bearingP = pmath::atan2(p.x - pivot.x, p.z - pivot.z) * kRad2Deg;
  float bearingT = pmath::atan2(t.x - pivot.x, t.z - pivot.z) * kRad2Deg;
  m.e[Bearing] = wrap180(bearingP - bearingT);
  m.e[Reach] = horizontal(p - pivot) - horizontal(t - pivot);
  m.e[Height] = p.y - t.y;
  // Seen from the pivot's parent, the point moves only when the arm does, whatever the truck
  // under it is doing.
  const Transform* base = pivot_->parent();
  m.local = base ? base->inverseTransformPoint(p) : p;
  return m;
}

bool ArmController::chooseKey(int axis, float e, int& pair, int& side) const {
  for (int pi : kPairsOf[axis]) {
    if (pi < 0 || handedOver_[axis][pi]) continue;
    // A key known to move this error toward zero...
    for (int s = 0; s < 2; ++s) {
      if (keys_.keys[pi][s] == KeyCode::None || blocked_[pi][s] || !tried_[pi][s]) continue;
      float f = effect_[pi][s][axis];
      if (std::abs(f) > kNoise[axis] && f * e < 0) {
        pair = pi;
        side = s;
        return true;
      }
    }
    // ...else one not tried yet.
    for (int s = 0; s < 2; ++s) {
      if (keys_.keys[pi][s] == KeyCode::None || blocked_[pi][s] || tried_[pi][s]) continue;
      pair = pi;
      side = s;
      return true;
    }
  }
  return false;
}

ArmController::State ArmController::update(KeyCode& hold) {
  hold = KeyCode::None;
  if (!target_->activeInHierarchy()) return State::TargetGone;
  if (insideCollider(*volume_, point_->position())) return State::Inside;
  const Measure m = measure();

  bool crossedDone = false;
  if (measured_ && lastPair_ >= 0) {
    const int p = lastPair_, s = lastSide_;
    if (glm::length(m.local - last_.local) <= kStill) {
      if (++still_[p][s] >= 2) blocked_[p][s] = true;
    } else {
      // It moved: off any limit it was at, and what the key does is now known.
      still_[p][s] = still_[p][1 - s] = 0;
      blocked_[p][s] = blocked_[p][1 - s] = false;
      tried_[p][s] = true;
      for (int a = 0; a < kAxes; ++a) {
        float d = m.e[a] - last_.e[a];
        effect_[p][s][a] = a == Bearing ? wrap180(d) : d;
      }
      if (axis_ >= 0) {
        float before = last_.e[axis_], now = m.e[axis_];
        bool crossed = (before < 0) != (now < 0) && std::abs(effect_[p][s][axis_]) < 90;
        if (crossed) {
          if (std::abs(now) <= tol_[axis_]) crossedDone = true;                // as close as this pair's steps get
          else if (++crossings_[axis_][p] >= 2) handedOver_[axis_][p] = true;  // its steps are too coarse
        }
      }
    }
  }
  last_ = m;
  measured_ = true;

  float n[kAxes];
  for (int a = 0; a < kAxes; ++a) n[a] = std::abs(m.e[a]) / tol_[a];
  int pair = -1, side = 0;
  auto can = [&](int a) {
    int pp, ss;
    return chooseKey(a, m.e[a], pp, ss);
  };
  if (crossedDone && axis_ >= 0 && closingIn_) settled_[axis_] = true;
  // The axis being worked carries on until it is well inside its tolerance, unless an earlier
  // one has drifted out of its own.
  if (axis_ >= 0 && (crossedDone || n[axis_] <= 0.5f || !can(axis_))) axis_ = -1;
  for (int a = 0; a < (axis_ >= 0 && !closingIn_ ? axis_ : 0); ++a)
    if (n[a] > 1.5f && can(a)) {
      axis_ = a;
      break;
    }
  bool outside = false;
  if (axis_ < 0 || closingIn_) {
    for (int a = 0; a < kAxes; ++a) {
      if (n[a] <= 1) continue;
      outside = true;
      if (can(a)) {
        axis_ = a;
        closingIn_ = false;
        std::fill(std::begin(settled_), std::end(settled_), false);
        break;
      }
    }
  }
  // Every axis within tolerance yet the point is outside (an odd volume): close in on each axis
  // once more, down to where its steps allow.
  if (axis_ < 0 && !outside) {
    float worst = 0.5f;
    for (int a = 0; a < kAxes; ++a)
      if (!settled_[a] && n[a] > worst && can(a)) {
        worst = n[a];
        axis_ = a;
        closingIn_ = true;
      }
  }
  if (axis_ < 0 || !chooseKey(axis_, m.e[axis_], pair, side)) {
    lastPair_ = -1;
    return State::Stuck;
  }
  lastPair_ = pair;
  lastSide_ = side;
  hold = keys_.keys[pair][side];
  return State::Working;
}

std::string ArmController::errors() const {
  char buf[120];
  std::snprintf(buf, sizeof buf, "bearing %.2f deg, reach %.3f m, height %.3f m", last_.e[Bearing], last_.e[Reach],
                last_.e[Height]);
  return buf;
}

}  // namespace sc
