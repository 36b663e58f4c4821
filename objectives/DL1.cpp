/*
 * Switches the scene from driving to operating in one trigger call. The truck is swapped for its
 * dummy, the excavator is put at its marker and followed by the camera, and the canvases change
 * over. The final destination is shown here too, which opens the next stage.
 */
#include "objectives/DL1.h"

#include "gameplay/GameManagerScript.h"
#include "platform/Physics.h"
#include "vehicle/FollowCamera.h"

namespace sc {

void DL1::describe(Describe<DL1>& d) {
  d.field("dummyTruck", &DL1::dummyTruck);
  d.field("excavator", &DL1::excavator);
  d.field("excavatorPosition", &DL1::excavatorPosition);
  d.field("realTruck", &DL1::realTruck);
  d.field("Cameramain", &DL1::Cameramain);
  d.field("destinationPointFinal", &DL1::destinationPointFinal);
  d.field("driveCanvas", &DL1::driveCanvas);
  d.field("operatorCanvas", &DL1::operatorCanvas);
  d.field("operatorPad", &DL1::operatorPad);
}

void DL1::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Truck")) return;
  dummyTruck->setActive(true);
  excavator->setActive(true);
  realTruck->setActive(false);
  Transform& ex = excavator->transform();
  // Position and rotation both come from the marker, so moving the marker in the scene changes
  // where the excavator starts.
  ex.setPosition(excavatorPosition->position());
  ex.setRotation(excavatorPosition->rotation());
  Cameramain->getComponent<FollowCamera>()->target = Ref<Transform>(ex);
  destinationPointFinal->setActive(true);
  driveCanvas->setActive(false);
  operatorCanvas->setActive(true);
  // From here on results show the operator HUD's panels.
  GameManagerScript::checkBool = true;
  operatorPad->setActive(true);
  // Single use.
  gameObject().setActive(false);
}

}  // namespace sc
