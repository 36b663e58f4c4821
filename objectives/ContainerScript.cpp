/*
 * Hides nothing by halves: one trigger call shows the carried container and the stop, removes this
 * one and lifts the jack through the animator found at start.
 */
#include "objectives/ContainerScript.h"

#include "platform/Physics.h"

namespace sc {

void ContainerScript::describe(Describe<ContainerScript>& d) {
  d.field("jeckContainer", &ContainerScript::jeckContainer);
  d.field("forkLift", &ContainerScript::forkLift);
  d.field("stop", &ContainerScript::stop);
}

void ContainerScript::start() {
  // The path is fixed, so the forklift's hierarchy must keep the animator's object at 0/5.
  animm = forkLift->transform().childAtPath("0/5").gameObject().getComponent<Animator>();
  animm.setName("animm");
}

void ContainerScript::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("jeck") || jeckContainer->activeSelf()) return;
  jeckContainer->setActive(true);
  stop->setActive(true);
  gameObject().destroy();  // takes effect at the end of the frame
  animm->play("JeckUp");
}

}  // namespace sc
