/*
 * Turns a tagged collider's entry into a delayed loss report to the shared game manager.
 */
#include "objectives/WaterTriggered.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void WaterTriggered::describe(Describe<WaterTriggered>& d) { (void)d; }

void WaterTriggered::onTriggerEnter(Collider& other) {
  const GameObject& o = other.gameObject();
  // Leaving the water within the 2 s does not cancel the scheduled call.
  if (o.compareTag("Lifter") || o.compareTag("Truck")) invoke("GameOver", 2.0f, &WaterTriggered::GameOver);
}

void WaterTriggered::GameOver() {
  log().info("game over");
  GameManagerScript::Instance->GameOverFunc("The truck went into the water!");
}

}  // namespace sc
