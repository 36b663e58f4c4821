#include "objectives/DP8.h"

namespace sc {

void DP8::describe(Describe<DP8>& d) {
  describeCommon(d);
  d.field("skin", &DP8::skin);
}

// The renderer's own material changes, so other parts drawn with the ghost material keep it.
void DP8::place() {
  Ref<MeshRenderer> r = destinaitonLuggage->getComponent<MeshRenderer>();
  r->setSharedMaterial(Ref<Material>(&skin.get()));
}

}  // namespace sc
