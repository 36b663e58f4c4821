/*
 * Completes the level through the game manager, 2 s after an object tagged Player enters.
 */
#include "objectives/DL1Final.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void DL1Final::describe(Describe<DL1Final>& d) { (void)d; }

void DL1Final::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  invoke("LvlComplete", 2.0f, &DL1Final::LvlComplete);
}

// Runs from the timer, so the game manager instance must still exist 2 s after the entry.
void DL1Final::LvlComplete() {
  log().info("Level Complete");
  GameManagerScript::Instance->LevelCompleteFunc();
}

}  // namespace sc
