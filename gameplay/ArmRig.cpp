/*
 * Registers the rig's parts, jacks and camera under their field names; the rig itself only holds
 * references.
 */
#include "gameplay/ArmRig.h"

namespace sc {

void ArmRig::describe(Describe<ArmRig>& d) {
  d.field("cockPit", &ArmRig::cockPit);
  d.field("mainPipe", &ArmRig::mainPipe);
  d.field("innerPipe", &ArmRig::innerPipe);
  d.field("pipeHead", &ArmRig::pipeHead);
  d.field("jeck", &ArmRig::jeck);
  d.field("camera", &ArmRig::camera);
}

}  // namespace sc
