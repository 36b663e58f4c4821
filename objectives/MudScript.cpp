/*
 * Moves the heap to the bucket by switching two objects, after a 1 s wait.
 */
#include "objectives/MudScript.h"

#include "platform/Physics.h"

namespace sc {

void MudScript::describe(Describe<MudScript>& d) { d.field("craneMud", &MudScript::craneMud); }

void MudScript::onTriggerEnter(Collider& other) {
  // A full bucket leaves the heap in place for a later entry.
  if (!other.gameObject().compareTag("craneFront") || craneMud->activeSelf()) return;
  invoke("Func", 1.0f, &MudScript::Func);
}

void MudScript::Func() {
  craneMud->setActive(true);
  gameObject().setActive(false);
}

}  // namespace sc
