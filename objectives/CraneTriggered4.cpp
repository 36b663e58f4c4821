/*
 * Hangs the load on a free crane and uses the shared count to pick the drop place.
 */
#include "objectives/CraneTriggered4.h"

#include "platform/Physics.h"

namespace sc {

int CraneTriggered4::count = 0;

void CraneTriggered4::describe(Describe<CraneTriggered4>& d) {
  d.field("craneLuggage", &CraneTriggered4::craneLuggage);
  d.field("destinationPoint", &CraneTriggered4::destinationPoint);
}

void CraneTriggered4::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("jeck")) return;
  if (craneLuggage->activeSelf()) return;
  craneLuggage->setActive(true);
  // The first pickup shows entry 0, the next entry 1, so the list needs an entry for each pickup.
  destinationPoint[count]->setActive(true);
  gameObject().setActive(false);
  ++count;
}

}  // namespace sc
