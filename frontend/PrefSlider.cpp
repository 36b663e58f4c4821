/*
 * Ties a slider to one stored float: start shows it and remembers it in shown_, and update polls
 * for a difference.
 */
#include "frontend/PrefSlider.h"

#include <cmath>

#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

void PrefSlider::describe(Describe<PrefSlider>& d) {
  d.field("key", &PrefSlider::key);
  d.field("defaultValue", &PrefSlider::defaultValue);
}

void PrefSlider::start() {
  Ref<Slider> s = gameObject().getComponent<Slider>();
  s.setName("Slider of a stored setting");
  float v = prefs().getFloat(key, defaultValue);
  if (!std::isfinite(v)) v = defaultValue;
  s->setValue(v);
  // Read back from the slider, so an adjusted value is not mistaken for a player's change.
  shown_ = s->value();
}

void PrefSlider::update() {
  Ref<Slider> s = gameObject().getComponent<Slider>();
  s.setName("Slider of a stored setting");
  if (s->value() == shown_ || key.empty()) return;
  shown_ = s->value();
  prefs().setFloat(key, shown_);
}

}  // namespace sc
