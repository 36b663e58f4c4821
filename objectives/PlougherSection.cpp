#include "objectives/PlougherSection.h"

#include "objectives/TriggerCheck.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {
// Where the trail sits under the vehicle, relative to it.
const Vec3 kTrailPosition{0.02f, -1.332f, 2.34f};
const Vec3 kTrailEuler{-87.577f, -110.106f, 20.193f};
}  // namespace

void PlougherSection::describe(Describe<PlougherSection>& d) {
  d.field("Parent", &PlougherSection::Parent);
  d.field("TheTrail", &PlougherSection::TheTrail);
}

void PlougherSection::start() {
  Once = true;
  TempTriggerCheck = gameObject().scene().findObjectOfType<TriggerCheck>();
  TempTriggerCheck.setName("TempTriggerCheck");
}

void PlougherSection::update() {
  DrivingController& car = Parent->getComponent<DrivingController>().get();
  if (car.speed() > 1 && !car.reversing() && Once && TempTriggerCheck->PerformFunction) {
    GameObject& trail = gameObject().scene().instantiate(TheTrail.get(), &Parent->transform());
    Renderer = Ref<GameObject>(trail);
    trail.getComponent<TrailRenderer>()->setEnabled(true);
    trail.transform().setLocalPosition(kTrailPosition);
    trail.transform().setLocalEulerAngles(kTrailEuler);
    Once = false;
  }
  if (car.reversing() || car.speed() < 1) {
    Once = true;
    // The trail stays where it was laid; a detached one is detached again without effect.
    if (Renderer) Renderer->transform().setParent(nullptr, true);
  }
}

}  // namespace sc
