/*
 * Relies on DropPlace for its fields, its placing and its count.
 */
#include "objectives/DP5.h"

namespace sc {

void DP5::describe(Describe<DP5>& d) { describeCommon(d); }

}  // namespace sc
