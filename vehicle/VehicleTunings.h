#pragma once
// The two vehicles of the game, as code: the road truck (entry 0 of the level setup's vehicles)
// and the heavier, slower crane truck (entry 1). Scene files carry the same numbers; tests,
// benchmarks and bots build them from here.
#include <string>

#include "platform/Scene.h"
#include "vehicle/DrivingController.h"

namespace sc {

enum class VehicleKind { RoadTruck, CraneTruck };

struct VehicleShape {
  Vec3 chassisSize{2.2f, 1.4f, 5.5f};  // the chassis box, centred on the vehicle's origin
  Vec3 centerOfMass{0, -0.5f, 0};
  float mass = 2000;
  float drag = 0.05f;
  float angularDrag = 0.5f;
  float wheelY = -0.7f;  // hub height at rest, from the origin
  float track = 2.0f;    // left to right hub distance
  std::vector<float> frontAxles;  // z of each axle
  std::vector<float> rearAxles;
};

VehicleShape shapeOf(VehicleKind kind);
// Engine, brakes, gears, steering and suspension of a kind.
void applyTuning(DrivingController& c, VehicleKind kind);
// A whole vehicle at `position` (its origin; the wheels stand on ground restHeight below),
// heading `yawDeg`: chassis collider and rigid body on
// the root (so it carries the controller), wheels as children "Wheel FL", "Wheel FR", ...
GameObject& buildVehicle(Scene& scene, VehicleKind kind, const std::string& name, Vec3 position, float yawDeg = 0);
// Height of the vehicle's origin above flat ground when it stands at rest.
float restHeight(VehicleKind kind);

}  // namespace sc
