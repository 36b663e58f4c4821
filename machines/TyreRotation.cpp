#include "machines/TyreRotation.h"

namespace sc {

void TyreRotation::describe(Describe<TyreRotation>& d) { d.field("Tyre", &TyreRotation::Tyre); }

// Late, after the wheel has turned this frame.
void TyreRotation::lateUpdate() { transform().setRotation(Tyre->transform().rotation()); }

}  // namespace sc
