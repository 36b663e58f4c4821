/*
 * Counts loads tipped into a bed, with count_ serving as both the tally and the index of the next
 * bed object to show.
 */
#include "objectives/MudDump.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void MudDump::describe(Describe<MudDump>& d) {
  d.field("craneMud", &MudDump::craneMud);
  d.field("loads", &MudDump::loads);
  d.field("needed", &MudDump::needed);
}

void MudDump::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("craneFront") || !craneMud->activeSelf()) return;
  // A full bed takes no more: the mud stays in the bucket.
  if (count_ >= needed || static_cast<std::size_t>(count_) >= loads.size()) return;
  craneMud->setActive(false);
  loads[count_]->setActive(true);
  ++count_;
  log().info("mud tipped: " + std::to_string(count_) + " of " + std::to_string(needed));
  // The loads list needs at least as many entries as needed: with 4 needed and 3 loads, count_
  // stops at 3 and this never fires.
  if (count_ == needed) invoke("LevelComp", 2.0f, &MudDump::LevelComp);
}

void MudDump::LevelComp() { GameManagerScript::Instance->LevelCompleteFunc(); }

}  // namespace sc
