#include "platform/Ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace sc {

Rect Widget::layout(const Rect& parent, float scale) const {
  // Anchors are fractions of the parent from its bottom left; window y grows downward.
  float ax0 = parent.x + rect.anchorMin.x * parent.w;
  float ax1 = parent.x + rect.anchorMax.x * parent.w;
  float ay0 = parent.y + (1 - rect.anchorMax.y) * parent.h;
  float ay1 = parent.y + (1 - rect.anchorMin.y) * parent.h;
  float w = (ax1 - ax0) + rect.size.x * scale;
  float h = (ay1 - ay0) + rect.size.y * scale;
  float px = (ax0 + ax1) * 0.5f;
  float py = (ay0 + ay1) * 0.5f;
  // The pivot sits at the anchors' centre plus the offset.
  float cx = px + rect.position.x * scale;
  float cy = py - rect.position.y * scale;
  Rect r;
  r.w = std::max(0.0f, w);
  r.h = std::max(0.0f, h);
  r.x = cx - rect.pivot.x * r.w;
  r.y = cy - (1 - rect.pivot.y) * r.h;
  return r;
}

void Widget::invoke(std::vector<Binding>& bindings, const HandlerArg& value) {
  // Copy: a handler may change the bindings (or destroy this widget).
  auto copy = bindings;
  Engine& e = gameObject().engine();
  for (auto& b : copy) e.callHandler(b.target, b.handler, b.dynamicArg ? value : b.arg);
}

Rect screenRect(const Widget& w, Vec2 screen) {
  // Each object's first widget, from w's object up to the root of the tree.
  std::vector<const Widget*> chain;
  for (const Transform* t = &w.transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (auto* x = dynamic_cast<const Widget*>(c.get())) {
        chain.push_back(x);
        break;
      }
  // Laid out from the outermost canvas down; a canvas inside it fills its parent.
  auto root =
      std::find_if(chain.rbegin(), chain.rend(), [](const Widget* x) { return dynamic_cast<const Canvas*>(x); });
  if (root == chain.rend()) return {};
  const float scale = static_cast<const Canvas*>(*root)->scaleFor(screen.x, screen.y);
  Rect r{0, 0, screen.x, screen.y};
  for (auto it = root; it != chain.rend(); ++it)
    if (!dynamic_cast<const Canvas*>(*it)) r = (*it)->layout(r, scale);
  return r;
}

float Canvas::scaleFor(float width, float height) const {
  if (referenceSize.x <= 0 || referenceSize.y <= 0) return 1;
  return std::min(width / referenceSize.x, height / referenceSize.y);
}

void Button::click() {
  if (!interactable || !isActiveAndEnabled()) return;
  invoke(onClick, std::monostate{});
}

void Toggle::setIsOn(bool on, bool notify) {
  if (on_ == on) return;
  on_ = on;
  if (on && !group.empty()) {
    // Exclusive group among the siblings.
    if (Transform* p = transform().parent())
      for (Transform* c : p->children())
        if (auto t = c->gameObject().getComponent<Toggle>(); t && t.tryGet() != this && t->group == group)
          t->setIsOn(false, notify);
  }
  if (notify) invoke(onValueChanged, on);
}

void Toggle::tap() {
  if (!interactable || !isActiveAndEnabled()) return;
  // In a group a toggle that is on stays on when tapped again.
  if (on_ && !group.empty()) return;
  setIsOn(!on_, true);
}

void Slider::setMinValue(float v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  setValue(value_);
}

void Slider::setMaxValue(float v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  setValue(value_);
}

void Slider::setValue(float v, bool notify) {
  float c = std::isnan(v) ? min_ : std::clamp(v, min_, max_);
  if (c == value_) return;
  value_ = c;
  if (notify) invoke(onValueChanged, value_);
}

}  // namespace sc
