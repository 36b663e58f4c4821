#include "machines/JeckScript.h"

namespace sc {

void JeckScript::describe(Describe<JeckScript>& d) {
  d.field("forkLift", &JeckScript::forkLift);
  d.handler("UpJeck", &JeckScript::UpJeck);
  d.handler("DownJeck", &JeckScript::DownJeck);
}

void JeckScript::start() {
  audio = gameObject().getComponent<AudioSource>();
  audio.setName("audio");
  animm = forkLift->transform().childAtPath("0/1").gameObject().getComponent<Animator>();
  animm.setName("animm");
}

// No state is kept: a second raise simply plays the raise again.
void JeckScript::UpJeck() {
  audio->play();
  animm->play("NewJeckUp");
}

void JeckScript::DownJeck() {
  audio->play();
  animm->play("NewJeckDown");
}

}  // namespace sc
