/*
 * Turns two button handlers into animator states on a part found once at start.
 */
#include "machines/CraneScript.h"

namespace sc {

void CraneScript::describe(Describe<CraneScript>& d) {
  d.field("crane", &CraneScript::crane);
  d.handler("upCrane", &CraneScript::upCrane);
  d.handler("downCrane", &CraneScript::downCrane);
}

void CraneScript::start() {
  // Looked up by child position, so reordering the crane's children changes which part is
  // animated.
  animm = crane->transform().childAtPath("0/1").gameObject().getComponent<Animator>();
  animm.setName("animm");
}

void CraneScript::upCrane() { animm->play("craneUp"); }
void CraneScript::downCrane() { animm->play("craneDown"); }

}  // namespace sc
