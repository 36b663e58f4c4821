#pragma once
// Scene objects, their components and transforms.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace sc {

class GameObject;
class Transform;
class Scene;
class Engine;

class Component : public Object {
 public:
  ~Component() override = default;
  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  // On an object yet (a component is made, then added to one).
  bool attached() const { return object_ != nullptr; }
  // Components that can be switched off (behaviours, colliders, renderers, widgets, audio).
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  virtual std::string typeName() const;
  // Copy for instantiating an object; components that cannot be copied return null.

 protected:
  virtual void onEnabledChanged() {}
  // Called by the engine when the object's active-in-hierarchy state changes or the component
  // was added to an already active object.
  virtual void onActivated() {}
  virtual void onDeactivated() {}
  virtual void onDestroyed() {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  // onActivated / onDeactivated go out once per change of state, however many paths report it
  // (an object switched on by an awake while the scene wakes is reached twice).
  void sendActivated() {
    if (activationSent_) return;
    activationSent_ = true;
    onActivated();
  }
  void sendDeactivated() {
    if (!activationSent_) return;
    activationSent_ = false;
    onDeactivated();
  }
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool activationSent_ = false;
  // Set by Behaviour: the engine finds an object's behaviours without a cast per component.
  bool isBehaviour_ = false;
  friend class Behaviour;
};

enum class Space { Self, World };

class Transform : public Component {
 public:
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    localPos_ = p;
    noteMoved();
  }
  Quat localRotation() const { return localRot_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    noteMoved();
  }
  Vec3 localEulerAngles() const { return toEuler(localRot_); }
  void setLocalEulerAngles(Vec3 deg) { setLocalRotation(fromEuler(deg)); }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return toEuler(rotation()); }
  void setEulerAngles(Vec3 deg) { setRotation(fromEuler(deg)); }
  Vec3 lossyScale() const;

  // Turn by `degrees` about `axis`: in the object's own space the local rotation is
  // post-multiplied, in world space the world rotation is pre-multiplied.
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  // Turn by Euler angles (degrees), as one rotation.
  void rotateEuler(Vec3 degrees, Space space = Space::Self);

  Vec3 forward() const { return rotate_(Vec3(0, 0, 1)); }
  Vec3 right() const { return rotate_(Vec3(1, 0, 0)); }
  Vec3 up() const { return rotate_(Vec3(0, 1, 0)); }

  Mat4 localMatrix() const;
  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  Transform* parent() const { return parent_; }
  // Reparent; with worldStays the world pose is kept, otherwise the local pose.
  void setParent(Transform* parent, bool worldStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  // Child by index; past the end is a missing reference.
  Transform& child(int index) const;
  // Child by index path, "0/1" is child 1 of child 0; a missing step is a missing reference.
  Transform& childAtPath(std::string_view path) const;
  // Child by name path, "Arm/Pipe"; null if there is none.
  Transform* find(std::string_view namePath) const;
  const std::vector<Transform*>& children() const { return children_; }

  std::string typeName() const override { return "Transform"; }

  // The scene's pose clock at the last write of this transform's own pose or parent (0: never
  // since it was made): a reader that noted the clock can tell what was written since without
  // making world poses again.
  std::uint64_t poseStamp() const { return poseStamp_; }
  // Puts this transform in its scene's log of changes other than its pose (Scene::watchChanges),
  // once however often it is called between two takes: its object's activity, a component's
  // enabled state, or what a renderer on it is painted with changed. Pose writes log themselves.
  void noteChanged();

  // Bookkeeping of the physics world: set once a write of this transform's pose or parent has
  // been reported to it, until its next step has taken the move in. Every write after the first
  // goes unreported, so a transform written many times a frame costs one report.
  bool moveReported = false;

 private:
  friend class GameObject;
  friend class Scene;
  Vec3 rotate_(Vec3 v) const;
  // Tells the scene's physics world that this pose (and so every pose below it) changed.
  void noteMoved();
  // World poses are kept once made: the same sums give the same bits, so a kept one is what
  // making it again would give, as long as no transform up the chain was written since. Every
  // write of a local pose or a parent takes a new tick of its scene's pose clock (a scene's own:
  // a scene is worked on one thread, and the start-up check builds one on a worker).
  struct WorldMemo {
    std::uint64_t toWorldAt = 0, inverseAt = 0, rotationAt = 0;  // the clock when made; 0: never
    Mat4 toWorld{1};
    Mat4 inverse{1};
    Quat rotation{1, 0, 0, 0};
  };
  void stampPose();
  std::uint64_t poseNow() const;  // the scene's pose clock, never 0
  // Nothing at or above this transform was written since `at`.
  bool unchangedSince(std::uint64_t at) const {
    if (at == 0) return false;
    for (const Transform* t = this; t; t = t->parent_)
      if (t->poseStamp_ > at) return false;
    return true;
  }
  WorldMemo& memo() const {
    if (!memo_) memo_ = std::make_unique<WorldMemo>();
    return *memo_;
  }
  Mat4 makeLocalToWorld() const;
  std::uint64_t poseStamp_ = 0;
  std::uint64_t poseNoted_ = 0, otherNoted_ = 0;  // the scene's change epoch it was last logged in
  mutable std::unique_ptr<WorldMemo> memo_;
  Vec3 localPos_{0, 0, 0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class GameObject : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every parent too; kept up to date by setActive and reparenting, so asking
  // costs no walk up the tree (the frame asks for every behaviour it calls).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;

  // First component of type T (or derived from it) on this object; empty when there is none.
  template <class T>
  Ref<T> getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return Ref<T>(t);
    return {};
  }
  template <class T>
  std::vector<Ref<T>> getComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(Ref<T>(t));
    return out;
  }
  // This object first, then its children depth first.
  template <class T>
  Ref<T> getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  Ref<T> getComponentInParent() const;
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Destroyed at the end of the frame, with its children and pending delayed calls.
  void destroy();
  bool destroyPending() const { return destroyPending_; }

  // Object path from the scene root, "City/Block 1/House".
  std::string path() const;

 private:
  friend class Scene;
  friend class Transform;
  Component& attach(std::unique_ptr<Component> c);
  // Recomputes the active-in-hierarchy flag of this object and of everything below it.
  void refreshActive();
  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T> GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return {};
  if (auto r = getComponent<T>()) return r;
  for (Transform* c : transform_->children())
    if (auto r = c->gameObject().getComponentInChildren<T>(includeInactive)) return r;
  return {};
}

template <class T>
Ref<T> GameObject::getComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto r = t->gameObject().getComponent<T>()) return r;
  return {};
}

}  // namespace sc
