/*
 * Turns a barrel's first hit on the hazard layer into a delayed game over.
 */
#include "objectives/Barrels.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Physics.h"

namespace sc {

void Barrels::describe(Describe<Barrels>& d) { (void)d; }

void Barrels::start() { once = false; }

void Barrels::onCollisionEnter(Collision& collision) {
  if (collision.gameObject->layer() != kLayerHazard || once) return;
  invoke("CallGO", 1.0f, &Barrels::CallGO);
  // Set when the call is scheduled, so hits during the wait add no second one.
  once = true;
}

void Barrels::CallGO() { GameManagerScript::Instance->GameOverFunc("You hit the road works!"); }

}  // namespace sc
