#pragma once
// Makes the on-screen driving controls (DriveButton, SteeringWheel) known to scene files.

namespace sc {

// Safe to call more than once; registering the vehicle behaviours does it.
void registerDriveControlTypes();

}  // namespace sc
