#pragma once
// A flat proving ground with the Bullet world and a vehicle of either kind on it.
#include <functional>
#include <string>

#include "engine/BulletWorld.h"
#include "platform/Physics.h"
#include "tests/support/Harness.h"
#include "tests/support/PrefabVehicles.h"
#include "vehicle/DrivingController.h"

namespace sc::test {

struct ProvingGround : Harness {
  ProvingGround() { installBulletPhysics(engine); }

  // Ground (a 2 km square, top at y = 0), the vehicle "Car" at the origin heading +Z, and
  // whatever `more` adds.
  Scene& open(VehicleKind kind = VehicleKind::RoadTruck, std::function<void(Scene&)> more = {}) {
    return load("Ground", [kind, more](Scene& s) {
      auto& ground = s.createObject("Ground");
      ground.transform().setPosition({0, -0.5f, 0});
      ground.addComponent<BoxCollider>().size = {2000, 1, 2000};
      buildVehicle(s, kind, "Car", {0, restHeight(kind) + 0.05f, 0});
      if (more) more(s);
    });
  }
  GameObject& obj(const std::string& path) { return *engine.scene().find(path); }
  DrivingController& car() { return *obj("Car").getComponent<DrivingController>(); }
  Transform& carT() { return obj("Car").transform(); }
  BulletWorld& physics() { return *BulletWorld::of(engine.scene()); }
  // Drives with the inputs written directly, as a bot does.
  void drive(float throttle, float steer = 0, float brake = 0, float handbrake = 0) {
    DrivingController& c = car();
    c.externalInput = true;
    c.throttleInput = throttle;
    c.steerInput = steer;
    c.brakeInput = brake;
    c.handbrakeInput = handbrake;
  }
  float kmh() { return car().speed() / 3.0f * 3.6f; }
  // The chassis is upright when its up axis points well above the horizon.
  bool upright() { return carT().up().y > 0.7f; }
};

}  // namespace sc::test
