#pragma once
// A scene: the objects of one loaded level or menu. Loading another scene replaces it whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/GameObject.h"

namespace sc {

class Engine;
class PhysicsWorld;
class Behaviour;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Engine& engine() const { return *engine_; }

  GameObject& createObject(std::string name, Transform* parent = nullptr);
  // A copy of `original` and its children, with copies of every component that can be copied.
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);

  // Object by path from the root ("HUD/Drive/Pause"); empty if there is none.
  Ref<GameObject> find(std::string_view path) const;
  std::vector<GameObject*> roots() const;
  // All objects in scene order (creation order).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // First component of type T in scene order, on an active object unless includeInactive.
  template <class T>
  Ref<T> findObjectOfType(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->destroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
      if (auto r = o->getComponent<T>()) {
        if (includeInactive || r->enabled()) return r;
      }
    }
    return {};
  }

  PhysicsWorld* physics() const { return physics_.get(); }
  void setPhysics(std::unique_ptr<PhysicsWorld> p);

  // While a scene is being built no object wakes; the engine wakes them all afterwards.
  bool building() const { return building_; }

  // Counts changes of the tree's shape (reparenting, destruction): what was found by walking
  // up from an object is still right while this stays the same.
  unsigned long hierarchyVersion() const { return hierarchyVersion_; }
  // Changes whenever what the scene holds or how it hangs together does: an object made or
  // destroyed, a component added, an object moved to another parent. No two scenes share a value,
  // so what is kept against it cannot take a new scene at an old one's address for the old one.
  unsigned long structureVersion() const { return structureVersion_; }
  // Ticks at every write of a transform's pose or parent (Transform::poseStamp).
  std::uint64_t poseClock() const { return poseClock_; }
  // Logs of the transforms whose pose or parent was written, and of those whose activity or
  // components changed otherwise (Transform::noteChanged), each transform once a log until they
  // are cleared: for a reader that keeps a copy of the scene (the window's renderer) and would
  // otherwise look at every object every frame. Off unless asked for. An entry may have been
  // destroyed since: it is a key to look up, not to follow.
  void watchChanges() { watching_ = true; }
  const std::vector<const Transform*>& poseChanges() const { return poseChanges_; }
  const std::vector<const Transform*>& otherChanges() const { return otherChanges_; }
  void clearChanges() {
    poseChanges_.clear();
    otherChanges_.clear();
    ++changeEpoch_;
  }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Component;
  friend class Transform;
  void activationChanged(GameObject& root, bool nowActive);
  void componentAdded(Component& c);
  void destroyNow(GameObject& o);
  void collectGarbage();
  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  // Per-frame work without a search through every component: behaviours and the components
  // the late step advances, in the order they were added (scene order). Freed objects leave
  // these lists in collectGarbage, before their memory goes.
  std::vector<Behaviour*> behaviours_;
  // Each per-frame call (update, fixedUpdate, lateUpdate) walks its own list: the behaviours
  // that were active and enabled when it was last made, less those known not to override the
  // call. Anything that can make a behaviour active and enabled again (an object switched on
  // or moved under an active parent, a behaviour enabled or added) marks the lists stale, and
  // they are made again from behaviours_ before they are walked further.
  void refreshPerFrame();
  std::vector<Behaviour*> perFrame_[3];
  bool perFrameStale_ = true;
  long nextBehaviourOrder_ = 0;
  // Animators and legacy animations in the order they were added, each with whether it is an
  // Animator (so the frame needs no cast to tell).
  std::vector<std::pair<Component*, bool>> animated_;
  std::vector<Component*> trails_;
  std::unique_ptr<PhysicsWorld> physics_;
  bool building_ = false;
  bool anyDestroyPending_ = false;
  unsigned long hierarchyVersion_ = 1;
  void structureChanged();
  unsigned long structureVersion_ = 0;
  std::uint64_t poseClock_ = 0;  // Transform's: ticks at every write of a pose or parent
  bool watching_ = false;
  std::uint64_t changeEpoch_ = 1;
  std::vector<const Transform*> poseChanges_, otherChanges_;
};

}  // namespace sc
