#pragma once
// What the renderer draws: mesh primitives with materials, cameras, the sun, trails.
#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/GameObject.h"

namespace sc {

// Every shape fits the unit cube centred on its object; the object's scale sizes it (client/Meshes.h
// tells each shape's axis and proportions).
enum class MeshShape { Box, Cylinder, Sphere, Plane, Capsule, Cone, Wedge, Wheel, Arrow };
// The shape's name in scene files; meshShapeNames()[i] names MeshShape(i).
const char* meshShapeName(MeshShape s);
const std::vector<std::string>& meshShapeNames();

class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  bool castShadows = true;
  // A mesh of a model drawn instead of the shape (the shape stays the stand-in when the model's
  // file could not be used).
  Ref<Model> model;
  std::string mesh;
  // The mesh of `model` named `mesh`, or null.
  const ModelMesh* modelMesh() const;

  // The authored materials, shared with other renderers.
  std::vector<Ref<Material>>& sharedMaterials() { return shared_; }
  const std::vector<Ref<Material>>& sharedMaterials() const { return shared_; }
  void setSharedMaterial(Ref<Material> m);  // replaces entry 0 (and drops its instance)
  // This renderer's own material instances, copied from the shared ones on first use; changing
  // them does not change any other renderer.
  List<Ref<Material>>& materials();
  // What is drawn for slot i: the instance when there is one, else the shared material.
  const Material* drawnMaterial(std::size_t i = 0) const;

  std::string typeName() const override { return "MeshRenderer"; }

 private:
  std::vector<Ref<Material>> shared_;
  std::vector<std::unique_ptr<Material>> instances_;
  mutable const Model* cachedModel_ = nullptr;
  mutable std::string cachedName_;
  mutable const ModelMesh* cachedMesh_ = nullptr;
  List<Ref<Material>> instanceRefs_;
};

// The world box round what the renderers of `root` and its active children draw (a model's mesh by
// its bounds, a shape by its unit cube), each corner carried into the world; false when nothing
// there is drawn.
bool drawnBounds(const GameObject& root, Vec3& lo, Vec3& hi);

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f, farClip = 1500;
  Color background{0.55f, 0.72f, 0.9f, 1};
  int depth = 0;
  std::string typeName() const override { return "Camera"; }
};

class Light : public Component {
 public:
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  Color ambient{0.45f, 0.48f, 0.55f, 1};
  float fogDensity = 0.002f;
  Color fog{0.7f, 0.78f, 0.86f, 1};
  std::string typeName() const override { return "Light"; }
};

// Leaves a ribbon behind its object while enabled; the points stay where they were laid.
class TrailRenderer : public Component {
 public:
  float width = 1.2f;
  Color color{0.25f, 0.22f, 0.2f, 1};
  float minVertexDistance = 0.25f;
  const std::vector<Vec3>& points() const { return points_; }
  // Called by the engine in the late step.
  void sample();
  std::string typeName() const override { return "TrailRenderer"; }

 private:
  std::vector<Vec3> points_;
};

}  // namespace sc
