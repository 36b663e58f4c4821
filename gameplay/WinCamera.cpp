/*
 * Circles a point at a fixed distance and height. Enabling captures the pose to start from, the
 * point to circle and the starting angle; each late step then works out the whole pose from the
 * time elapsed, so no error builds up over the turn. During the first blendSeconds that pose is
 * mixed with the captured one.
 */
#include "gameplay/WinCamera.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/PortableMath.h"
#include "platform/Prefs.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "vehicle/DrivingController.h"

namespace sc {

void WinCamera::describe(Describe<WinCamera>& d) {
  d.field("centres", &WinCamera::centres);
  d.field("bonusCentres", &WinCamera::bonusCentres);
  d.field("distance", &WinCamera::distance);
  d.field("height", &WinCamera::height);
  d.field("degreesPerSecond", &WinCamera::degreesPerSecond);
  d.field("turnSeconds", &WinCamera::turnSeconds);
  d.field("stopSeconds", &WinCamera::stopSeconds);
  d.field("blendSeconds", &WinCamera::blendSeconds);
  d.field("aimDegrees", &WinCamera::aimDegrees);
  d.field("lookDownDegrees", &WinCamera::lookDownDegrees);
}

// The last part follows a speed falling evenly to zero, so there is no jerk at turnSeconds, and
// capping u holds the angle from then on. With the defaults: 9 * 40 = 360 degrees, then 9 * (4 -
// 16 / 8) = 18 more, at rest at 378.
float WinCamera::turnedAfter(float seconds) const {
  const float t = std::max(0.0f, seconds);
  if (t <= turnSeconds) return degreesPerSecond * t;
  const float stop = std::max(0.0f, stopSeconds);
  const float u = std::min(t - turnSeconds, stop);
  const float slowing = stop > 0 ? u - u * u / (2 * stop) : 0;
  return degreesPerSecond * (turnSeconds + slowing);
}

void WinCamera::onEnable() {
  since_ = 0;
  Transform& me = transform();
  fromPos_ = me.position();
  fromRot_ = me.rotation();
  // The camera that was drawing: the first other one that is on.
  for (auto& o : gameObject().scene().objects()) {
    // This object is skipped because its own pose is already the fallback set above.
    if (o.get() == &gameObject() || o->destroyPending() || !o->activeInHierarchy()) continue;
    if (auto cam = o->getComponent<Camera>(); cam && cam->enabled()) {
      fromPos_ = o->transform().position();
      fromRot_ = o->transform().rotation();
      break;
    }
  }
  const int bonus = BonusJobs::played(engine());
  const int level = bonus > 0 ? bonus : prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  const List<Vec3>& where = bonus > 0 ? bonusCentres : centres;
  // Levels count from 1. A number past the list falls back to the current vehicle, then to a point
  // `distance` ahead of the starting view.
  if (level >= 1 && level <= static_cast<int>(where.size())) centre_ = where[static_cast<std::size_t>(level - 1)];
  else if (DrivingController* car = DrivingController::current().tryGet()) centre_ = car->transform().position();
  else centre_ = fromPos_ + rotate(fromRot_, Vec3(0, 0, distance));
  const Vec3 off = fromPos_ - centre_;
  // The angle is measured from +z towards +x, matching the sin and cos in lateUpdate, so the
  // circle begins on the side the old camera stood. Straight above the centre there is no side,
  // hence 0.
  startYaw_ = (off.x * off.x + off.z * off.z) > 1e-6f ? pmath::atan2(off.x, off.z) * kRad2Deg : 0.0f;
}

void WinCamera::lateUpdate() {
  const float before = since_;
  since_ += time().unscaledDeltaTime();
  // Judged by the time before this step, so the step that passes blendSeconds still writes the
  // final unblended pose, even if the turn has stopped.
  const bool blending = before < blendSeconds;
  // Still once it has stopped: nothing is written, so nothing moves.
  if (!blending && turnedAfter(since_) == turnedAfter(before)) return;
  const float a = (startYaw_ + turnedAfter(since_)) * kDeg2Rad;
  const Vec3 pos = centre_ + Vec3(pmath::sin(a) * distance, height, pmath::cos(a) * distance);
  const Vec3 look = centre_ + Vec3(0, 1.5f, 0) - pos;
  // The sideways turn is applied about the world's up axis and the tilt about the camera's own x,
  // which keeps the horizon level.
  Quat rot = angleAxis(aimDegrees, Vec3(0, 1, 0)) * lookRotation(look) * angleAxis(lookDownDegrees, Vec3(1, 0, 0));
  Vec3 p = pos;
  if (blendSeconds > 0 && since_ < blendSeconds) {
    const float f = since_ / blendSeconds;
    // Eases in and out: a quarter of the way through the weight is about 0.16, halfway 0.5.
    const float w = f * f * (3 - 2 * f);
    p = fromPos_ + (pos - fromPos_) * w;
    // Normalised linear blend: close enough to a slerp for a camera, and plain arithmetic.
    Quat to = glm::dot(fromRot_, rot) < 0 ? -rot : rot;
    rot = glm::normalize(fromRot_ * (1 - w) + to * w);
  }
  Transform& me = transform();
  me.setPosition(p);
  me.setRotation(rot);
}

}  // namespace sc
