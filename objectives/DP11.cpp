/*
 * Registers the inherited load references; DropPlace supplies the whole delivery sequence.
 */
#include "objectives/DP11.h"

namespace sc {

void DP11::describe(Describe<DP11>& d) { describeCommon(d); }

}  // namespace sc
