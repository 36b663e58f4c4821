#include "objectives/Barreier.h"

#include "platform/Physics.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {
// The vehicle's own collider; the colliders of its parts do not open the gate.
bool carriesController(const Collider& c) {
  return static_cast<bool>(c.gameObject().getComponent<DrivingController>());
}
}  // namespace

void Barreier::describe(Describe<Barreier>& d) { d.field("barrierAnimation", &Barreier::barrierAnimation); }

void Barreier::playClip(int entry) {
  LegacyAnimation& anim = gameObject().getComponent<LegacyAnimation>().get();
  anim.clip = barrierAnimation[entry];
  anim.play();
}

void Barreier::onTriggerEnter(Collider& other) {
  if (carriesController(other)) playClip(0);
}

void Barreier::onTriggerExit(Collider& other) {
  if (carriesController(other)) invoke("Delay", 7.0f, &Barreier::Delay);
}

void Barreier::Delay() { playClip(1); }

}  // namespace sc
