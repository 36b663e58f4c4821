/*
 * Owns a scene's objects and carries them through creation, copying, activation and removal.
 * componentAdded sorts behaviours, animations and trails into raw-pointer lists and wakes a new
 * component at once, unless a copy is being built or its object is inactive; activationChanged
 * handles those later. Destruction has two stages: objects are first marked as pending, then
 * collectGarbage runs destroyNow on them, purges the lists and frees the memory.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "engine/SceneFileInternal.h"
#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) { structureChanged(); }

// One counter serves all scenes, so two scenes do not share a number: if A draws 1 and B draws 2,
// A's next change gives it 3.
void Scene::structureChanged() {
  // Scenes may be built on a worker (the start-up check) while the game's own one runs.
  static std::atomic<unsigned long> next{0};
  structureVersion_ = ++next;
}

Scene::~Scene() {
  // The world goes first so colliders leaving it report nothing to a scene being torn down.
  physics_.reset();
  for (auto& o : objects_) o->kill();
  objects_.clear();
}

void Scene::setPhysics(std::unique_ptr<PhysicsWorld> p) { physics_ = std::move(p); }

GameObject& Scene::createObject(std::string name, Transform* parent) {
  auto o = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *o;
  objects_.push_back(std::move(o));
  structureChanged();
  if (parent) ref.transform().setParent(parent, false);
  return ref;
}

// Only the outermost call wakes the copy: a nested one finds building_ already true, puts it back
// to true and leaves activation to whoever set it.
GameObject& Scene::instantiate(const GameObject& original, Transform* parent) {
  bool wasBuilding = building_;
  building_ = true;  // the copy wakes as a whole once it is complete
  std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& src,
                                                                       Transform* p) -> GameObject& {
    GameObject& dst = createObject(src.name(), nullptr);
    dst.setTag(src.tag());
    dst.setLayer(src.layer());
    dst.activeSelf_ = src.activeSelf();
    dst.refreshActive();
    Transform& t = dst.transform();
    t.setLocalPosition(src.transform().localPosition());
    t.setLocalRotation(src.transform().localRotation());
    t.setLocalScale(src.transform().localScale());
    if (p) t.setParent(p, false);
    for (auto& c : src.components()) {
      if (dynamic_cast<const Transform*>(c.get())) continue;
      if (auto* b = dynamic_cast<const Behaviour*>(c.get())) {
        auto nb = b->typeInfo().create();
        for (auto& f : b->typeInfo().fields) f.copy(*nb, *b);
        nb->enabled_ = c->enabled();
        dst.attach(std::move(nb));
        continue;
      }
      const scenefile::BuiltinType* type = scenefile::findBuiltin(c->typeName());
      if (!type) {
        engine_->log().warn("instantiate: " + c->typeName() + " of '" + src.path() +
                            "' has no description; not copied");
        continue;
      }
      // Attached first: some properties (a body's kinematic flag) reach the object as they apply.
      Component& cc = dst.attach(type->create());
      cc.enabled_ = c->enabled();
      std::string why;
      scenefile::copyBuiltin(*c, cc, engine_->assets(), why);
      if (!why.empty())
        engine_->log().warn("instantiate: " + c->typeName() + " of '" + src.path() +
                            "': not every property is copied: " + why);
    }
    for (Transform* ch : src.transform().children()) copy(ch->gameObject(), &t);
    return dst;
  };
  GameObject& root = copy(original, nullptr);
  // The parent comes last. If it is the original itself, attaching the copy earlier would add it
  // to the child list still being walked above.
  if (parent) root.transform().setParent(parent, false);
  building_ = wasBuilding;
  if (!building_ && root.activeInHierarchy()) activationChanged(root, true);
  return root;
}

Ref<GameObject> Scene::find(std::string_view path) const {
  // For "UI/Panel/Ok" the head "UI" is matched against root names and "Panel/Ok" is looked up
  // below that root. Where two roots share the name, a miss under the first moves on to the
  // second.
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->transform().parent() || o->name() != head || o->destroyPending()) continue;
    if (slash == std::string_view::npos) return Ref<GameObject>(o.get());
    if (Transform* t = o->transform().find(path.substr(slash + 1))) return Ref<GameObject>(&t->gameObject());
  }
  return {};
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->transform().parent()) out.push_back(o.get());
  return out;
}

void Scene::refreshPerFrame() {
  perFrameStale_ = false;
  // Entry k is the bit that keeps a behaviour out of perFrame_[k]: one with only kNoFixedUpdate
  // set can land in lists 0 and 2. Each list keeps the order of behaviours_.
  static constexpr unsigned char kBits[3] = {Behaviour::kNoUpdate, Behaviour::kNoFixedUpdate, Behaviour::kNoLateUpdate};
  for (int k = 0; k < 3; ++k) {
    perFrame_[k].clear();
    for (Behaviour* b : behaviours_)
      if (!(b->noOps_ & kBits[k]) && b->alive() && b->isActiveAndEnabled()) perFrame_[k].push_back(b);
  }
}

void Scene::componentAdded(Component& c) {
  structureChanged();
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    for (auto& f : b->typeInfo().fields) f.stampName(*b);
    b->order_ = nextBehaviourOrder_++;
    behaviours_.push_back(b);
    perFrameStale_ = true;
  } else if (dynamic_cast<Animator*>(&c)) {
    // The flag tells the two animation types apart in their shared list: true for an Animator,
    // false for a LegacyAnimation.
    animated_.emplace_back(&c, true);
  } else if (dynamic_cast<LegacyAnimation*>(&c)) {
    animated_.emplace_back(&c, false);
  } else if (dynamic_cast<TrailRenderer*>(&c)) {
    trails_.push_back(&c);
  }
  if (building_ || !c.gameObject().activeInHierarchy()) return;
  c.sendActivated();
  if (auto* b = dynamic_cast<Behaviour*>(&c)) engine_->behaviourActivated(*b);
}

// Depth first over the objects whose active-in-hierarchy state just changed.
void Scene::activationChanged(GameObject& root, bool nowActive) {
  std::vector<GameObject*> order;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    order.push_back(&o);
    // A child that is itself switched off stays inactive whatever its ancestors do, so its whole
    // subtree is left out.
    for (Transform* c : o.transform().children())
      if (c->gameObject().activeSelf()) collect(c->gameObject());
  };
  collect(root);
  for (GameObject* o : order) {
    // A callback earlier in this pass may have changed the state again.
    if (o->activeInHierarchy() != nowActive) continue;
    // A snapshot, because a callback may attach components while this loop runs. Those are missing
    // here, but componentAdded deals with waking them.
    std::vector<Component*> comps;
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->alive()) continue;
      if (nowActive) {
        c->sendActivated();
        if (auto* b = dynamic_cast<Behaviour*>(c)) engine_->behaviourActivated(*b);
      } else {
        if (auto* b = dynamic_cast<Behaviour*>(c)) engine_->behaviourDeactivated(*b);
        c->sendDeactivated();
      }
    }
  }
}

void Scene::destroyNow(GameObject& o) {
  // Walks a copy because each child's own destroyNow erases it from this object's children_.
  for (Transform* c : std::vector<Transform*>(o.transform().children())) destroyNow(c->gameObject());
  if (o.activeInHierarchy()) {
    for (auto& c : o.components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) engine_->behaviourDeactivated(*b);
  }
  // This loop finishes before the first component is killed below, so an onDestroy still finds its
  // siblings alive. A behaviour that never awoke gets no onDestroy.
  for (auto& c : o.components()) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken())
      engine_->guard(*b, "onDestroy", [b] { b->onDestroy(); });
    c->onDestroyed();
  }
  for (auto& c : o.components()) c->kill();
  o.kill();
  if (Transform* p = o.transform().parent()) std::erase(p->children_, &o.transform());
  o.transform().parent_ = nullptr;
  o.transform().stampPose();
  o.refreshActive();
  ++hierarchyVersion_;
  structureChanged();
}

void Scene::collectGarbage() {
  if (!anyDestroyPending_) return;
  anyDestroyPending_ = false;
  // Roots of destroyed subtrees first; destroyNow takes the children with them.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    if (!o.destroyPending() || !o.alive()) continue;
    Transform* p = o.transform().parent();
    // A pending child is left to its pending parent, whichever comes first in objects_. If A and
    // its child B are both pending, B is passed over when met before A, and is no longer alive
    // when met after.
    if (p && p->gameObject().destroyPending() && p->gameObject().alive()) continue;
    destroyNow(o);
  }
  auto dead = [](const Component* c) { return !c->alive(); };
  // These lists hold raw pointers, so they are purged while the dead components can still be asked
  // alive(); the objects that own them are freed last.
  std::erase_if(behaviours_, dead);
  for (auto& list : perFrame_) std::erase_if(list, dead);
  std::erase_if(animated_, [](const std::pair<Component*, bool>& a) { return !a.first->alive(); });
  std::erase_if(trails_, dead);
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->alive(); });
}

}  // namespace sc
