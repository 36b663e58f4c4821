#pragma once
// Widgets placed by hand for the layout and window tests.
#include <string>

#include "platform/Scene.h"
#include "platform/Ui.h"

namespace sc::client::rig {

// A widget rectangle pinned to one anchor point.
inline RectLayout box(Vec2 anchor, Vec2 pos, Vec2 size) {
  RectLayout r;
  r.anchorMin = r.anchorMax = anchor;
  r.position = pos;
  r.size = size;
  return r;
}

// A new object under `parent` carrying a widget of type W laid out by `rect`.
template <class W>
W& add(Scene& s, const std::string& name, Transform* parent, const RectLayout& rect) {
  GameObject& o = s.createObject(name, parent);
  W& w = o.addComponent<W>();
  w.rect = rect;
  return w;
}

}  // namespace sc::client::rig
