#pragma once
// The game's truck and crane truck for tests and benchmarks, made from the prefab files the game
// itself loads: their tunings live in one place, scripts/scenegen/vehicles.py.
//
//   buildVehicle(scene, VehicleKind::RoadTruck, "Car", {0, restHeight(...) + 0.05f, 0});
//
// Call it while a scene is being built (inside a scene builder). The first call for an engine
// loads the game's asset file into that engine's store.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "vehicle/DrivingController.h"

namespace sc {

enum class VehicleKind { RoadTruck, CraneTruck };

inline const char* prefabOf(VehicleKind kind) {
  return kind == VehicleKind::RoadTruck ? "prefabs/Truck.json" : "prefabs/CraneTruck.json";
}

// The prefab's root object as a new object of `scene`, named `name`, at `position` heading `yawDeg`.
inline GameObject& buildVehicle(Scene& scene, VehicleKind kind, const std::string& name, Vec3 position,
                                float yawDeg = 0) {
  Engine& engine = scene.engine();
  static BehaviourRegistry registry = [] {
    BehaviourRegistry r;
    registerGameBehaviours(r);
    return r;
  }();
  SceneFiles files(engine, registry, assetsDir());
  std::vector<FileProblem> problems;
  if (!engine.assets().find("Engine")) files.loadAssets("assets.json", problems);
  auto prefab = files.compilePrefab(prefabOf(kind), problems);
  if (!prefab) throw std::runtime_error(std::string(prefabOf(kind)) + " cannot be used: " + problems.front().message);
  const std::size_t before = scene.objects().size();
  buildScene(*prefab, scene);
  GameObject& root = *scene.objects()[before];
  root.setName(name);
  root.transform().setPosition(position);
  root.transform().setEulerAngles(Vec3(0, yawDeg, 0));
  return root;
}

// Height of a vehicle's origin above flat ground at rest: its hubs a wheel radius up, less the
// springs' sag under the weight.
inline float restHeight(VehicleKind kind) {
  Engine engine;
  engine.log().setEcho(false, false);
  float height = 0;
  engine.registerScene("Measure", [&](Scene& s) {
    GameObject& v = buildVehicle(s, kind, "Vehicle", {0, 0, 0});
    DrivingController& c = *v.getComponent<DrivingController>();
    const float wheels = static_cast<float>(c.frontWheels.size() + c.rearWheels.size());
    const float hubY = c.frontWheels.items()[0]->localPosition().y;
    height = c.wheelRadius - hubY - 9.81f / (wheels * c.suspensionStiffness);
  });
  engine.loadSceneNow("Measure");
  return height;
}

}  // namespace sc
