#include "objectives/TriggerCheck.h"

#include "platform/Physics.h"

namespace sc {

void TriggerCheck::describe(Describe<TriggerCheck>& d) { d.field("PerformFunction", &TriggerCheck::PerformFunction); }

void TriggerCheck::start() { PerformFunction = false; }

void TriggerCheck::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("rollar")) PerformFunction = true;
}

// Anything leaving clears the flag, not only the roller.
void TriggerCheck::onTriggerExit(Collider& /*other*/) { PerformFunction = false; }

}  // namespace sc
