#pragma once
// Vectors, quaternions and colours of the game. The world is left-handed and Y-up: +X right,
// +Y up, +Z forward. A positive turn about +Y turns +Z toward +X (clockwise seen from above).
// Euler angles are degrees, applied Z first, then X, then Y (q = qY * qX * qZ), and read back
// each in 0..360.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sc {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// Rotation of `degrees` about `axis` (need not be unit length).
Quat angleAxis(float degrees, Vec3 axis);
// Euler angles in degrees (Z, then X, then Y) to a rotation.
Quat fromEuler(Vec3 degrees);
// A rotation to Euler angles in degrees, each brought into 0..360.
Vec3 toEuler(Quat q);
// toEuler(q).y alone, the same number, for a caller that needs only the heading.
float yawDegrees(Quat q);
// Brings an angle in degrees into 0..360.
float wrapDegrees(float degrees);

Vec3 rotate(Quat q, Vec3 v);
// The rotation that turns +Z toward `dir` with +Y kept up (identity for a zero direction).
Quat lookRotation(Vec3 dir);
float lerp(float a, float b, float t);  // t clamped to 0..1
float clamp01(float v);

}  // namespace sc
