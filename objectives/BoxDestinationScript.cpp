/*
 * Moves boxes from the fork into slots, one per trigger entry, and completes the level when the
 * slots are full.
 */
#include "objectives/BoxDestinationScript.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Animation.h"
#include "platform/Physics.h"

namespace sc {

int BoxDestinationScript::count = 0;

namespace {
constexpr int kSlots = 6;
}

void BoxDestinationScript::describe(Describe<BoxDestinationScript>& d) {
  d.field("jeck", &BoxDestinationScript::jeck);
  d.field("jeckBox", &BoxDestinationScript::jeckBox);
  d.field("boxes", &BoxDestinationScript::boxes);
}

// The count is shared by the whole class, so any instance starting clears it.
void BoxDestinationScript::start() { count = 0; }

void BoxDestinationScript::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("jeck") || !jeckBox->activeSelf()) return;
  jeck->getComponent<Animator>()->play("JeckDown");
  if (count > kSlots - 1) return;  // full: the box stays on the fork
  // Hiding the carried box makes further entries do nothing until it is shown again.
  jeckBox->setActive(false);
  boxes[count]->setActive(true);
  ++count;
  // The sixth box raises count from 5 to 6; later entries return above, so this is scheduled once.
  if (count >= kSlots) invoke("LevelComp", 2.0f, &BoxDestinationScript::LevelComp);
}

void BoxDestinationScript::LevelComp() { GameManagerScript::Instance->LevelCompleteFunc(); }

}  // namespace sc
