/*
 * Shows the truck's load at start and completes the level 3 s after an object tagged Truck enters.
 */
#include "objectives/DestinationPoint6.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void DestinationPoint6::describe(Describe<DestinationPoint6>& d) {
  d.field("Truck_Luggage", &DestinationPoint6::Truck_Luggage);
}

void DestinationPoint6::start() { Truck_Luggage->setActive(true); }

void DestinationPoint6::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Truck")) return;
  // No exit handler cancels this, so the truck need not stay inside for the wait.
  invoke("LvlComplete", 3.0f, &DestinationPoint6::LvlComplete);
}

void DestinationPoint6::LvlComplete() {
  log().info("Level Complete");
  GameManagerScript::Instance->LevelCompleteFunc();
}

}  // namespace sc
