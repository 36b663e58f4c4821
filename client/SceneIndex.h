#pragma once
// What the backend looks for in a scene every frame (renderers, cameras, lights, trails,
// canvases), found once and kept until the scene's structure changes: objects made or destroyed,
// components added, objects moved to another parent. Every entry is a checked reference, so a
// stale one is noticed, never followed.
#include <vector>

#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace sc::client {

class SceneIndex {
 public:
  struct Node {
    Ref<Transform> transform;
    int parent = -1;  // index of the parent's node, in this list
    std::vector<Ref<MeshRenderer>> meshes;
  };

  // Brings the index up to date with the scene; a comparison when nothing changed.
  void refresh(Scene& scene);
  // Forgets everything (the next refresh rebuilds).
  void clear();

  // Every object with a mesh renderer on it or below it, parents before children (depth first,
  // children in order).
  const std::vector<Node>& nodes() const { return nodes_; }
  // In scene order.
  const std::vector<Ref<Camera>>& cameras() const { return cameras_; }
  const std::vector<Ref<Light>>& lights() const { return lights_; }
  const std::vector<Ref<TrailRenderer>>& trails() const { return trails_; }
  // Canvases with no canvas above them, in scene order.
  const std::vector<Ref<Canvas>>& rootCanvases() const { return canvases_; }
  int rebuilds() const { return rebuilds_; }

 private:
  void rebuild(Scene& scene);
  void visit(Transform& t, int parent);

  unsigned long version_ = 0;  // the scene's structure version when last built
  std::vector<Node> nodes_;
  std::vector<Ref<Camera>> cameras_;
  std::vector<Ref<Light>> lights_;
  std::vector<Ref<TrailRenderer>> trails_;
  std::vector<Ref<Canvas>> canvases_;
  int rebuilds_ = 0;
};

}  // namespace sc::client
