/*
 * Keeps the steering wheel's value between -1 and 1 as it is dragged, set or springs back, and
 * gives button roles their names.
 */
#include "vehicle/DriveControls.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sc {

namespace {
constexpr std::array<const char*, std::size(kDriveRoles)> kRoleNames = {"Throttle", "Brake", "Left", "Right",
                                                                        "Handbrake"};
}  // namespace

const char* driveRoleName(DriveButton::Role r) {
  auto i = static_cast<std::size_t>(r);
  return i < kRoleNames.size() ? kRoleNames[i] : "Throttle";
}

void SteeringWheel::setValue(float v) { value_ = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

void SteeringWheel::turnTo(float degrees) {
  if (!grabbed_ || !(maxAngle > 0)) return;
  // With maxAngle 270, 135 degrees gives 0.5 and 400 degrees ends at 1.
  setValue(degrees / maxAngle);
}

void SteeringWheel::advance(float dt) {
  if (grabbed_ || !(dt > 0)) return;
  float step = std::max(0.0f, returnSpeed) * dt;
  // Stopping at 0 keeps a long frame from swinging past the centre.
  value_ = value_ > 0 ? std::max(0.0f, value_ - step) : std::min(0.0f, value_ + step);
}

}  // namespace sc
