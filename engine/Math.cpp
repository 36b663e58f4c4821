#include "platform/Math.h"
#include "platform/PortableMath.h"

#include <cmath>

namespace sc {

Quat lookRotation(Vec3 dir) {
  const float len = glm::length(dir);
  if (!(len > 1e-6f)) return Quat(1, 0, 0, 0);
  Vec3 f = dir / len;
  Vec3 up(0, 1, 0);
  if (std::abs(glm::dot(f, up)) > 0.9999f) up = Vec3(0, 0, 1);
  Vec3 r = glm::normalize(glm::cross(up, f));
  Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

namespace {
// glm::angleAxis with the portable sin and cos: a unit axis.
Quat turn(float radians, Vec3 unitAxis) {
  const float half = radians * 0.5f;
  return Quat(pmath::cos(half), unitAxis * pmath::sin(half));
}
}  // namespace

Quat angleAxis(float degrees, Vec3 axis) {
  float len = glm::length(axis);
  if (len <= 0) return Quat(1, 0, 0, 0);
  return turn(degrees * kDeg2Rad, axis / len);
}

Quat fromEuler(Vec3 d) {
  Quat qx = turn(d.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = turn(d.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = turn(d.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

float wrapDegrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) {
    r += 360.0f;
    // A tiny negative angle rounds up to 360 in float; it is just below 360, not 0.
    if (r >= 360.0f) r = std::nextafter(360.0f, 0.0f);
  }
  if (r >= 360.0f) r -= 360.0f;
  return r == 0 ? 0.0f : r;  // no -0
}

namespace {
// Looking straight up or down: Y and Z turn about the same axis; all of it is put in Y.
bool upright(const glm::mat3& m) { return m[2][1] < 0.99999f && m[2][1] > -0.99999f; }
float yawOf(const glm::mat3& m) {
  return upright(m) ? pmath::atan2(m[2][0], m[2][2]) : pmath::atan2(-m[0][2], m[0][0]);
}
}  // namespace

Vec3 toEuler(Quat q) {
  // M = Ry * Rx * Rz; glm matrices are indexed [column][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float m12 = m[2][1];
  float x, z;
  if (upright(m)) {
    x = pmath::asin(-m12);
    z = pmath::atan2(m[0][1], m[1][1]);
  } else {
    x = m12 <= -0.99999f ? kPi / 2 : -kPi / 2;
    z = 0;
  }
  return {wrapDegrees(x * kRad2Deg), wrapDegrees(yawOf(m) * kRad2Deg), wrapDegrees(z * kRad2Deg)};
}

float yawDegrees(Quat q) { return wrapDegrees(yawOf(glm::mat3_cast(glm::normalize(q))) * kRad2Deg); }

Vec3 rotate(Quat q, Vec3 v) { return q * v; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

}  // namespace sc
