/*
 * Pairs a sound on this object with a clip on the truck for each of two button handlers, using
 * components cached at start.
 */
#include "machines/DallaScript.h"

namespace sc {

void DallaScript::describe(Describe<DallaScript>& d) {
  d.field("DallaTruck", &DallaScript::DallaTruck);
  d.handler("OpenDalla", &DallaScript::OpenDalla);
  d.handler("CloseDalla", &DallaScript::CloseDalla);
}

void DallaScript::start() {
  audio = gameObject().getComponent<AudioSource>();
  audio.setName("audio");
  animm = DallaTruck->getComponent<LegacyAnimation>();
  animm.setName("animm");
}

// No open or closed state is kept, so a second press asks for both again.
void DallaScript::OpenDalla() {
  audio->play();
  animm->play("DallaOpen");
}

void DallaScript::CloseDalla() {
  audio->play();
  animm->play("DallaClose");
}

}  // namespace sc
