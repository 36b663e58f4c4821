#include "client/SceneIndex.h"

namespace sc::client {

void SceneIndex::clear() {
  version_ = 0;
  nodes_.clear();
  cameras_.clear();
  lights_.clear();
  trails_.clear();
  canvases_.clear();
}

void SceneIndex::refresh(Scene& scene) {
  // An object destroyed since is a changed version too: no entry is left to go stale unseen (and
  // each is a checked reference all the same).
  if (scene.structureVersion() == version_) return;
  version_ = scene.structureVersion();
  rebuild(scene);
}

void SceneIndex::visit(Transform& t, int parent) {
  GameObject& o = t.gameObject();
  if (!o.alive() || o.destroyPending()) return;
  Node n;
  n.transform = Ref<Transform>(&t);
  n.parent = parent;
  for (auto& c : o.components())
    if (auto* m = dynamic_cast<MeshRenderer*>(c.get()); m && m->alive()) n.meshes.push_back(Ref<MeshRenderer>(m));
  nodes_.push_back(std::move(n));
  const auto self = nodes_.size() - 1;
  for (Transform* c : t.children()) visit(*c, static_cast<int>(self));
  // Nothing drawn here or below (a collider, a trigger, a UI): the renderer need not walk it.
  if (nodes_.size() == self + 1 && nodes_.back().meshes.empty()) nodes_.pop_back();
}

void SceneIndex::rebuild(Scene& scene) {
  ++rebuilds_;
  nodes_.clear();
  cameras_.clear();
  lights_.clear();
  trails_.clear();
  canvases_.clear();
  for (auto& o : scene.objects()) {
    if (!o->alive() || o->destroyPending()) continue;
    if (!o->transform().parent()) visit(o->transform(), -1);
    for (auto& c : o->components()) {
      Component* p = c.get();
      if (!p->alive()) continue;
      if (auto* cam = dynamic_cast<Camera*>(p)) cameras_.push_back(Ref<Camera>(cam));
      else if (auto* l = dynamic_cast<Light*>(p)) lights_.push_back(Ref<Light>(l));
      else if (auto* tr = dynamic_cast<TrailRenderer*>(p)) trails_.push_back(Ref<TrailRenderer>(tr));
      else if (auto* cv = dynamic_cast<Canvas*>(p)) {
        bool nested = false;
        for (Transform* t = o->transform().parent(); t && !nested; t = t->parent())
          if (t->gameObject().getComponent<Canvas>()) nested = true;
        if (!nested) canvases_.push_back(Ref<Canvas>(cv));
      }
    }
  }
}

}  // namespace sc::client
