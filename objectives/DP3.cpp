#include "objectives/DP3.h"

namespace sc {

void DP3::describe(Describe<DP3>& d) {
  describeCommon(d);
  d.field("skin", &DP3::skin);
}

// The renderer's own material changes, so other parts drawn with the ghost material keep it.
void DP3::place() {
  Ref<MeshRenderer> r = destinaitonLuggage->getComponent<MeshRenderer>();
  r->setSharedMaterial(Ref<Material>(&skin.get()));
}

}  // namespace sc
