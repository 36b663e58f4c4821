/*
 * Adds 2 degrees per update, so 180 updates make a turn.
 */
#include "machines/RotateVehicle.h"

namespace sc {

void RotateVehicle::update() { transform().rotateEuler(Vec3(0, kDegreesPerFrame, 0), Space::Self); }

}  // namespace sc
