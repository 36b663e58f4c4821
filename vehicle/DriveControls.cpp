#include "vehicle/DriveControls.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sc {

namespace {
constexpr std::array<const char*, std::size(kDriveRoles)> kRoleNames = {"Throttle", "Brake", "Left", "Right", "Handbrake"};

template <class W>
void copyWidget(const Widget& from, W& to) {
  to.rect = from.rect;
  to.color = from.color;
  to.raycastTarget = from.raycastTarget;
}
}  // namespace

const char* driveRoleName(DriveButton::Role r) {
  auto i = static_cast<std::size_t>(r);
  return i < kRoleNames.size() ? kRoleNames[i] : "Throttle";
}

std::unique_ptr<Component> DriveButton::clone() const {
  auto b = std::make_unique<DriveButton>();
  copyWidget(*this, *b);
  b->role = role;
  b->label = label;
  return b;
}

void SteeringWheel::setValue(float v) { value_ = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

void SteeringWheel::turnTo(float degrees) {
  if (!grabbed_ || !(maxAngle > 0)) return;
  setValue(degrees / maxAngle);
}

void SteeringWheel::advance(float dt) {
  if (grabbed_ || !(dt > 0)) return;
  float step = std::max(0.0f, returnSpeed) * dt;
  value_ = value_ > 0 ? std::max(0.0f, value_ - step) : std::min(0.0f, value_ + step);
}

std::unique_ptr<Component> SteeringWheel::clone() const {
  auto w = std::make_unique<SteeringWheel>();
  copyWidget(*this, *w);
  w->maxAngle = maxAngle;
  w->returnSpeed = returnSpeed;
  return w;
}

}  // namespace sc
