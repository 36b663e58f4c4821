#pragma once
// The widget tree of a scene as the window shows it: every canvas and the widgets below it, laid
// out for a window size, in drawing order (later siblings over earlier ones, higher sort orders
// over lower). The pointers are good until the scene changes; rebuild after any handler ran.
#include <vector>

#include "client/SceneIndex.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace sc::client {

struct UiNode {
  GameObject* object = nullptr;
  // The object's first widget: its rectangle is the object's. Null for a plain object between
  // widgets, which passes its parent's rectangle on.
  Widget* widget = nullptr;
  Rect rect;
  float scale = 1;  // reference pixels to window pixels, from the canvas
  int parent = -1;  // node index; -1 for a canvas
  int depth = 0;
};

class UiLayout {
 public:
  void build(Scene& scene, float width, float height);
  // With banners: `area` is the window less their strips. A canvas is laid out inside it, or,
  // if it stays under banners, over the whole window with only its filling panels inside it.
  void build(Scene& scene, float width, float height, const Rect& area);
  const std::vector<UiNode>& nodes() const { return nodes_; }
  float width() const { return width_; }
  float height() const { return height_; }

  // The topmost node under p that takes pointers: an enabled, non-canvas widget with its
  // raycastTarget set. -1 if there is none.
  int hit(Vec2 p) const;
  // What a pointer at p works: the hit node or its nearest ancestor with an enabled button,
  // toggle, slider or pad button (or a widget `isControl` accepts). Null when the pointer lands
  // on a plain image or text, or on nothing.
  Widget* controlAt(Vec2 p) const;
  // Node of an object, -1 if it is not laid out (inactive, or not under a canvas).
  int find(const GameObject& o) const;

  // Every enabled widget component of a node's object, in component order.
  static std::vector<Widget*> widgetsOf(const GameObject& o);
  // A widget that takes pointers itself: Button, Toggle, Slider, PadButton, or any widget type
  // the driving package adds (it derives from Widget and is neither image, text nor canvas).
  static bool isControl(const Widget& w);
  // Whether an object's widget is stretched over its parent, edge to edge.
  static bool fillsParent(const GameObject& o);

 private:
  // With `inner`, the object's children are laid out in it, at `innerScale`, not in its own
  // rectangle.
  void walk(GameObject& o, const Rect& parentRect, float scale, int parent, int depth, const Rect* inner = nullptr,
            float innerScale = 1);
  SceneIndex index_;
  std::vector<UiNode> nodes_;
  float width_ = 0, height_ = 0;
};

}  // namespace sc::client
