/*
 * Takes a brick from its first touch to its removal. The trigger handler arms it and also starts
 * the 3 s removal wait, while the collision handler knocks loose only an armed brick. The tally is
 * kept in the stored preferences, so bricks share it without knowing of each other.
 */
#include "objectives/BrickScript.h"

#include <string>

#include "gameplay/GameManagerScript.h"
#include "gameplay/PrefKeys.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"

namespace sc {

void BrickScript::describe(Describe<BrickScript>& d) { d.field("force", &BrickScript::force); }

void BrickScript::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("craneFront")) craneDown = true;
  if (other.gameObject().layer() == kLayerLanding) invoke("DestroyObj", 3.0f, &BrickScript::DestroyObj);
}

void BrickScript::onCollisionEnter(Collision& collision) {
  if (!collision.gameObject->compareTag("crane") || !craneDown) return;
  RigidBody& body = gameObject().getComponent<RigidBody>().get();
  // A kinematic body ignores forces, so it must be released before the push below.
  body.setKinematic(false);
  transform().child(0).gameObject().setActive(false);
  if (collision.contacts.empty())
    throw MissingReference("collision of '" + gameObject().path() + "' has no contact point");
  const ContactPoint& contact = collision.contacts.front();
  // Pushing at the contact point rather than the centre of mass lets an off-centre blow also spin
  // the brick.
  body.addForceAtPosition(Vec3(0, 0, 1) * force, contact.point, ForceMode::Force);
}

void BrickScript::DestroyObj() {
  // A brick that landed twice in one step has two removals due at once; it counts only once.
  if (gameObject().destroyPending()) return;
  prefs().setInt(PrefKeys::BrickCount, prefs().getInt(PrefKeys::BrickCount, 0) + 1);
  int bricks = prefs().getInt(PrefKeys::BrickCount, 0);
  // A stored 31 becomes 32 and this brick goes at once; a stored 32 becomes 33 and takes the other
  // branch.
  if (bricks < kBricksToWin) {
    gameObject().destroy();
    log().info("BrickCount Else = " + std::to_string(bricks));
  } else {
    // The winning brick stays where it lies until the level is complete.
    invoke("LevelComp", 2.0f, &BrickScript::LevelComp);
    log().info("BrickCount If = " + std::to_string(bricks));
  }
}

void BrickScript::LevelComp() {
  GameManagerScript::Instance->LevelCompleteFunc();
  gameObject().destroy();
}

}  // namespace sc
