/*
 * Reports a loss to the game manager 4 s after an object tagged Player enters.
 */
#include "objectives/GameOverExcavator.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Physics.h"

namespace sc {

void GameOverExcavator::describe(Describe<GameOverExcavator>& d) { (void)d; }

void GameOverExcavator::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("Player")) invoke("GameOverFunc", 4.0f, &GameOverExcavator::GameOverFunc);
}

// The wait carries no data, so the reason shown is fixed here.
void GameOverExcavator::GameOverFunc() {
  GameManagerScript::Instance->GameOverFunc("The excavator went into the pit!");
}

}  // namespace sc
