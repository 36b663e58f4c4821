/*
 * Turns its object toward the active vehicle at a limited rate and runs a repeating arm wave on a
 * clock of its own. start() records the arm's rest angles, and update() builds each pose from
 * them, so no error builds up over time.
 */
#include "levels/SiteWorker.h"

#include <algorithm>
#include <cmath>

#include "platform/PortableMath.h"
#include "vehicle/DrivingController.h"

namespace sc {

void SiteWorker::describe(Describe<SiteWorker>& d) {
  d.field("wave", &SiteWorker::wave);
  d.field("phase", &SiteWorker::phase);
  d.field("cycle", &SiteWorker::cycle);
  d.field("waving", &SiteWorker::waving);
  d.field("watchWithin", &SiteWorker::watchWithin);
  d.field("turnSpeed", &SiteWorker::turnSpeed);
}

void SiteWorker::start() {
  t_ = std::clamp(phase, 0.0f, 1.0f) * cycle;
  if (Transform* arm = wave.tryGet()) rest_ = arm->localEulerAngles();
}

void SiteWorker::update() {
  const float dt = time().deltaTime();
  if (!(dt > 0)) return;
  Transform& me = transform();
  if (DrivingController* car = DrivingController::current().tryGet(); car && car->gameObject().activeInHierarchy()) {
    const Vec3 to = car->transform().position() - me.position();
    // Closer than half a metre the direction is too unsteady to face.
    if (pmath::hypot(to.x, to.z) < watchWithin && pmath::hypot(to.x, to.z) > 0.5f) {
      const float want = pmath::atan2(to.x, to.z) * kRad2Deg;
      const float now = yawDegrees(me.rotation());
      // The short way round: from 170 to -170 degrees is +20, not -340.
      const float turn = std::remainder(want - now, 360.0f);
      const float step = std::clamp(turn, -turnSpeed * dt, turnSpeed * dt);
      me.setRotation(angleAxis(now + step, Vec3(0, 1, 0)));
    }
  }
  Transform* arm = wave.tryGet();
  if (!arm || !(cycle > 0)) return;
  t_ = std::fmod(t_ + dt, cycle);
  const bool up = t_ < waving;
  lift_ = std::clamp(lift_ + (up ? 3.0f : -3.0f) * dt, 0.0f, 1.0f);
  // Raised out to the side and over the head, swinging there.
  Vec3 e = rest_;
  // A rest angle above 180 stands for a negative one, so that arm rises the other way.
  const float side = rest_.z > 180 ? -1.0f : 1.0f;
  // Fully lifted, the arm swings between 118 and 162 degrees from its rest.
  e.z = rest_.z + side * lift_ * (140 + 22 * pmath::sin(t_ * 7));
  arm->setLocalEulerAngles(e);
}

}  // namespace sc
