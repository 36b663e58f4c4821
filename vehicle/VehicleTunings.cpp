/*
 * Builds a vehicle from two sets of numbers per kind: shapeOf gives the body and axle layout,
 * applyTuning the controller's values. buildVehicle puts both into scene objects, while restHeight
 * works out from the same numbers how high the origin stands, so a change to either set reaches
 * both.
 */
#include "vehicle/VehicleTunings.h"

#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc {

VehicleShape shapeOf(VehicleKind kind) {
  VehicleShape s;
  if (kind == VehicleKind::RoadTruck) {
    // The road truck takes all but its axles from the defaults in VehicleShape, so editing those
    // defaults changes this truck.
    s.frontAxles = {1.8f};
    s.rearAxles = {-1.8f};
    return s;
  }
  s.chassisSize = Vec3(2.5f, 1.6f, 8.0f);
  s.centerOfMass = Vec3(0, -0.7f, 0);
  s.mass = 6000;
  s.angularDrag = 0.8f;
  s.wheelY = -0.7f;
  s.track = 2.2f;
  s.frontAxles = {2.8f};
  s.rearAxles = {-1.6f, -3.0f};
  return s;
}

void applyTuning(DrivingController& c, VehicleKind kind) {
  if (kind == VehicleKind::RoadTruck) {
    c.wheelRadius = 0.5f;
    c.suspensionRestLength = 0.3f;
    c.suspensionStiffness = 35;
    c.suspensionDamping = 4.0f;
    c.suspensionCompression = 4.5f;
    c.maxSuspensionTravel = 0.25f;
    c.frictionSlip = 1.3f;
    c.rollInfluence = 0.05f;
    c.engineForce = 10000;
    c.brakeForce = 6000;
    c.handbrakeForce = 9000;
    c.coastBrakeForce = 250;
    c.maxSteerAngle = 35;
    c.highSpeedSteer = 0.3f;
    c.steerSpeed = 4;
    c.topSpeed = 62;
    c.reverseSpeed = 18;
    // The last gear ends at topSpeed, here 62 and for the other kind 40; change them together.
    c.gearSpeeds = List<float>{22, 38, 52, 62};
    return;
  }
  c.wheelRadius = 0.6f;
  c.suspensionRestLength = 0.3f;
  c.suspensionStiffness = 30;
  c.suspensionDamping = 4.5f;
  c.suspensionCompression = 5.0f;
  c.maxSuspensionTravel = 0.25f;
  c.frictionSlip = 1.2f;
  c.rollInfluence = 0.04f;
  c.engineForce = 24000;
  c.brakeForce = 12000;
  c.handbrakeForce = 16000;
  c.coastBrakeForce = 500;
  c.maxSteerAngle = 30;
  c.highSpeedSteer = 0.35f;
  c.steerSpeed = 3;
  c.topSpeed = 40;
  c.reverseSpeed = 12;
  c.gearSpeeds = List<float>{15, 28, 40};
}

float restHeight(VehicleKind kind) {
  VehicleShape s = shapeOf(kind);
  DrivingController probe;
  applyTuning(probe, kind);
  // Hubs one radius above the ground, less the sag of the springs under the weight.
  float wheels = 2.0f * static_cast<float>(s.frontAxles.size() + s.rearAxles.size());
  // Mass cancels out, as stiffness is taken per kilogram of chassis. Road truck: 9.81 / (4 * 35)
  // is about 0.07, giving 0.5 + 0.7 - 0.07 = 1.13 m.
  float sag = 9.81f / (wheels * probe.suspensionStiffness);
  return probe.wheelRadius - s.wheelY - sag;
}

GameObject& buildVehicle(Scene& scene, VehicleKind kind, const std::string& name, Vec3 position, float yawDeg) {
  VehicleShape s = shapeOf(kind);
  GameObject& root = scene.createObject(name);
  root.setTag("Truck");
  root.transform().setPosition(position);
  root.transform().setEulerAngles(Vec3(0, yawDeg, 0));
  auto& box = root.addComponent<BoxCollider>();
  box.size = s.chassisSize;
  auto& rb = root.addComponent<RigidBody>();
  rb.mass = s.mass;
  rb.drag = s.drag;
  rb.angularDrag = s.angularDrag;
  rb.centerOfMass = s.centerOfMass;
  auto& c = root.addComponent<DrivingController>();
  // Must come before the axles are added, since the wheel scale below reads c.wheelRadius.
  applyTuning(c, kind);
  auto addAxle = [&](float z, List<Ref<Transform>>& list, const char* tag) {
    for (int side = 0; side < 2; ++side) {
      std::string wheelName = std::string("Wheel ") + tag + (side == 0 ? "L" : "R");
      GameObject& w = scene.createObject(wheelName, &root.transform());
      w.transform().setLocalPosition(Vec3(side == 0 ? -s.track / 2 : s.track / 2, s.wheelY, z));
      // The wheel mesh is one metre across with its axle along X.
      w.transform().setLocalScale(Vec3(0.5f, c.wheelRadius * 2, c.wheelRadius * 2));
      w.addComponent<MeshRenderer>().shape = MeshShape::Wheel;
      // Left goes in before right, axle by axle, so each pair of entries in the list is one axle.
      list.push_back(Ref<Transform>(w.transform()));
    }
  };
  int n = 0;
  for (float z : s.frontAxles) addAxle(z, c.frontWheels, n++ ? "F2" : "F");
  n = 0;
  // The first axle gets the plain tag and later ones the "2", so the crane truck's rear wheels are
  // "Wheel RL", "Wheel RR", "Wheel R2L" and "Wheel R2R". A third axle would repeat the "R2" names.
  for (float z : s.rearAxles) addAxle(z, c.rearWheels, n++ ? "R2" : "R");
  return root;
}

}  // namespace sc
