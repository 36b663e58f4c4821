/*
 * Describes just the shared fields; placing uses the default from DropPlace.
 */
#include "objectives/DP4.h"

namespace sc {

void DP4::describe(Describe<DP4>& d) { describeCommon(d); }

}  // namespace sc
