/*
 * Flattens the scene's canvases and widgets into one list of nodes with window rectangles, then
 * answers which of them lies under a point. A build clears the list and walks down from the root
 * canvases, adding a parent before its children, so list order is drawing order and a parent's
 * index is smaller than its children's. The hit test reads the list backwards to meet the topmost
 * node first, and the search for a control climbs the parent indices from there. Both work on the
 * last build's rectangles.
 */
#include "client/UiLayout.h"

#include <algorithm>

namespace sc::client {

std::vector<Widget*> UiLayout::widgetsOf(const GameObject& o) {
  std::vector<Widget*> out;
  for (auto& c : o.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->alive() && w->enabled()) out.push_back(w);
  return out;
}

bool UiLayout::isControl(const Widget& w) {
  if (dynamic_cast<const Canvas*>(&w) || dynamic_cast<const Image*>(&w) || dynamic_cast<const Text*>(&w)) return false;
  // A button that is not interactable is no control, so controlAt climbs past it and may settle on
  // a control further up.
  if (auto* b = dynamic_cast<const Button*>(&w)) return b->interactable;
  if (auto* t = dynamic_cast<const Toggle*>(&w)) return t->interactable;
  if (auto* s = dynamic_cast<const Slider*>(&w)) return s->interactable;
  return true;  // pad buttons and the driving package's own controls
}

void UiLayout::build(Scene& scene, float width, float height) { build(scene, width, height, {0, 0, width, height}); }

void UiLayout::build(Scene& scene, float width, float height, const Rect& area) {
  nodes_.clear();
  width_ = width;
  height_ = height;
  // Root canvases (no canvas above them), by sort order, then scene order.
  struct Root {
    GameObject* o;
    Canvas* c;
  };
  std::vector<Root> roots;
  index_.refresh(scene);
  for (const auto& ref : index_.rootCanvases()) {
    Canvas* c = ref.tryGet();
    if (!c || !c->enabled()) continue;
    GameObject& o = c->gameObject();
    if (o.destroyPending() || !o.activeInHierarchy()) continue;
    roots.push_back({&o, c});
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return a.c->sortOrder < b.c->sortOrder; });
  const Rect whole{0, 0, width, height};
  for (auto& r : roots) {
    const bool stays = r.c->stayUnderBanners;
    Rect window = stays ? whole : area;
    float scale = r.c->scaleFor(window.w, window.h);
    UiNode n;
    n.object = r.o;
    n.widget = r.c;
    n.rect = window;
    n.scale = scale;
    n.parent = -1;
    nodes_.push_back(n);
    // Kept as an index because the walk below appends to nodes_, which can move its elements.
    int self = static_cast<int>(nodes_.size() - 1);
    const float beside = r.c->scaleFor(area.w, area.h);
    for (Transform* c : r.o->transform().children()) {
      // A panel that fills a canvas staying under banners keeps its content clear of them all
      // the same; its own widget (the dimmer behind its card) still covers the whole window.
      if (stays && fillsParent(c->gameObject())) walk(c->gameObject(), window, scale, self, 1, &area, beside);
      else walk(c->gameObject(), window, scale, self, 1);
    }
  }
}

// The first living widget alone decides, even a disabled one, just as walk takes the rectangle
// from it. An object without a widget gives false.
bool UiLayout::fillsParent(const GameObject& o) {
  for (auto& c : o.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->alive()) {
      const RectLayout& l = w->rect;
      return l.anchorMin == Vec2(0, 0) && l.anchorMax == Vec2(1, 1) && l.size == Vec2(0, 0) && l.position == Vec2(0, 0);
    }
  return false;
}

void UiLayout::walk(GameObject& o, const Rect& parentRect, float scale, int parent, int depth, const Rect* inner,
                    float innerScale) {
  // The object's own flag is enough: build checked the root's whole hierarchy, and returning here
  // drops everything below an inactive object.
  if (!o.alive() || o.destroyPending() || !o.activeSelf()) return;
  UiNode n;
  n.object = &o;
  n.parent = parent;
  n.depth = depth;
  n.scale = scale;
  n.rect = parentRect;
  for (auto& c : o.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->alive()) {
      n.widget = w;
      // A canvas inside another fills its parent, as the outer one fills the window.
      n.rect = dynamic_cast<Canvas*>(w) ? parentRect : w->layout(parentRect, scale);
      break;
    }
  nodes_.push_back(n);
  int self = static_cast<int>(nodes_.size() - 1);
  // The override reaches one level down: the recursive call passes no inner, so grandchildren
  // follow their own parent's rectangle again, already at the new scale.
  const Rect r = inner ? *inner : n.rect;
  const float s = inner ? innerScale : scale;
  for (Transform* c : o.transform().children()) walk(c->gameObject(), r, s, self, depth + 1);
}

int UiLayout::hit(Vec2 p) const {
  for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
    const UiNode& n = nodes_[static_cast<std::size_t>(i)];
    // Parent rectangles are not consulted, so a child reaching outside its parent can still be hit
    // there.
    if (n.parent < 0 || !n.rect.contains(p)) continue;
    for (Widget* w : widgetsOf(*n.object))
      if (w->raycastTarget && !dynamic_cast<Canvas*>(w)) return i;
  }
  return -1;
}

Widget* UiLayout::controlAt(Vec2 p) const {
  // With a label (node 5) on a button (node 4), a hit on 5 finds no control, moves to 4 and
  // returns the button. A root's parent of -1 ends the loop.
  for (int i = hit(p); i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent) {
    for (Widget* w : widgetsOf(*nodes_[static_cast<std::size_t>(i)].object))
      if (isControl(*w)) return w;
  }
  return nullptr;
}

int UiLayout::find(const GameObject& o) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].object == &o) return static_cast<int>(i);
  return -1;
}

}  // namespace sc::client
