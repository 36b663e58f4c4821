#pragma once
// A settings slider kept in the preferences: it shows the stored value (or `defaultValue`) when
// it starts and stores each new value the player sets.
#include <string>

#include "platform/Behaviour.h"

namespace sc {

class PrefSlider : public Behaviour {
  SC_BEHAVIOUR(PrefSlider)

 public:
  static void describe(Describe<PrefSlider>& d);

  std::string key;
  float defaultValue = 1;

  void start() override;
  void update() override;

 private:
  float shown_ = 0;
};

}  // namespace sc
