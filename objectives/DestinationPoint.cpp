/*
 * Shows the load at start, then turns the truck's arrival into a level completion 3 s later.
 */
#include "objectives/DestinationPoint.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void DestinationPoint::describe(Describe<DestinationPoint>& d) {
  d.field("craneLuggage", &DestinationPoint::craneLuggage);
  d.field("offArrow", &DestinationPoint::offArrow);
}

void DestinationPoint::start() { craneLuggage->setActive(true); }

void DestinationPoint::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Truck")) return;
  // The arrow goes at once; the result panel only after the pause.
  offArrow->setActive(false);
  // The wait runs on this behaviour, and leaving the volume does not cancel it: a truck that only
  // passes through still completes the level.
  invoke("LvlComplete", 3.0f, &DestinationPoint::LvlComplete);
}

void DestinationPoint::LvlComplete() {
  log().info("Level Complete");
  GameManagerScript::Instance->LevelCompleteFunc();
}

}  // namespace sc
