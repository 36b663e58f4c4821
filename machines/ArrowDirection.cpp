#include "machines/ArrowDirection.h"

#include "platform/Math.h"
#include "platform/Scene.h"
#include "vehicle/DrivingController.h"

namespace sc {

void ArrowDirection::describe(Describe<ArrowDirection>& d) { d.field("target", &ArrowDirection::target); }

void ArrowDirection::start() {
  // The vehicle the level setup activated; with none, the arrow has nothing to follow.
  Ref<DrivingController> vehicle = gameObject().scene().findObjectOfType<DrivingController>();
  if (vehicle) target = Ref<Transform>(vehicle->transform());
  else target.reset();
  temp1 = transform().position();
  temp2 = transform().eulerAngles();
}

// Late, so the arrow sees where the vehicle ended up this frame.
void ArrowDirection::lateUpdate() {
  const Transform& t = *target;
  const Vec3 p = t.position();
  temp1.x = p.x;
  temp1.z = p.z;
  transform().setPosition(temp1);
  temp2.y = yawDegrees(t.rotation());
  transform().setEulerAngles(temp2);
}

}  // namespace sc
