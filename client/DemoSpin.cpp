/*
 * Scales the turn by the frame's deltaTime, so frame rate does not change the speed.
 */
#include "client/DemoSpin.h"

namespace sc::client {

void DemoSpin::describe(Describe<DemoSpin>& d) { d.field("degreesPerSecond", &DemoSpin::degreesPerSecond); }

void DemoSpin::update() { transform().rotate(Vec3(0, 1, 0), degreesPerSecond * time().deltaTime()); }

}  // namespace sc::client
