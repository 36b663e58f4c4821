#include "objectives/CraneTriggered.h"

#include "platform/Physics.h"

namespace sc {

void CraneTriggered::describe(Describe<CraneTriggered>& d) {
  d.field("craneLuggage", &CraneTriggered::craneLuggage);
  d.field("destinationPoint", &CraneTriggered::destinationPoint);
}

void CraneTriggered::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("jeck")) return;
  // The crane carries one load at a time; this pickup waits until it is free.
  if (craneLuggage->activeSelf()) return;
  craneLuggage->setActive(true);
  destinationPoint->setActive(true);
  gameObject().setActive(false);
}

}  // namespace sc
