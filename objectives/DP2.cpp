/*
 * Adds no fields of its own to the shared drop place ones.
 */
#include "objectives/DP2.h"

namespace sc {

void DP2::describe(Describe<DP2>& d) { describeCommon(d); }

}  // namespace sc
