#include "objectives/DestinationCube.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void DestinationCube::describe(Describe<DestinationCube>& d) { (void)d; }

// The goal stays armed: every arrival schedules its own completion; the first freezes the game.
void DestinationCube::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Truck")) return;
  invoke("LvlComplete", 3.0f, &DestinationCube::LvlComplete);
}

void DestinationCube::LvlComplete() {
  log().info("Level Complete");
  GameManagerScript::Instance->LevelCompleteFunc();
}

}  // namespace sc
