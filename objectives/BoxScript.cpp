/*
 * Swaps the ground box for the one on the fork, 1 s after an object tagged jeck enters.
 */
#include "objectives/BoxScript.h"

#include "platform/Animation.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void BoxScript::describe(Describe<BoxScript>& d) {
  d.field("jeckBox", &BoxScript::jeckBox);
  d.field("forklift", &BoxScript::forklift);
}

void BoxScript::onTriggerEnter(Collider& other) {
  log().info(other.gameObject().name());
  // A box already on the fork blocks this pickup, and the check is made at entry, before the wait.
  if (!other.gameObject().compareTag("jeck") || jeckBox->activeSelf()) return;
  invoke("Func", 1.0f, &BoxScript::Func);
}

void BoxScript::Func() {
  forklift->getComponent<Animator>()->play("JeckUp");
  gameObject().setActive(false);
  jeckBox->setActive(true);
}

}  // namespace sc
