/*
 * Describes the mine's two reference fields and holds no other logic.
 */
#include "objectives/LandMineScript.h"

namespace sc {

void LandMineScript::describe(Describe<LandMineScript>& d) {
  d.field("blast", &LandMineScript::blast);
  d.field("temp", &LandMineScript::temp);
}

}  // namespace sc
