/*
 * Keeps a toggle and an integer preference in step by polling: start shows the stored value and
 * remembers it, and update writes only when the toggle differs from what is remembered.
 */
#include "frontend/PrefToggle.h"

#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

void PrefToggle::describe(Describe<PrefToggle>& d) {
  d.field("key", &PrefToggle::key);
  d.field("defaultOn", &PrefToggle::defaultOn);
}

void PrefToggle::start() {
  Ref<Toggle> t = gameObject().getComponent<Toggle>();
  t.setName("Toggle of a stored setting");
  shown_ = prefs().getInt(key, defaultOn ? 1 : 0) != 0;
  t->setIsOn(shown_);
}

void PrefToggle::update() {
  Ref<Toggle> t = gameObject().getComponent<Toggle>();
  t.setName("Toggle of a stored setting");
  if (t->isOn() == shown_ || key.empty()) return;
  // Remembered along with the write, so one flip is stored once and not again every frame.
  shown_ = t->isOn();
  prefs().setInt(key, shown_ ? 1 : 0);
}

}  // namespace sc
