#pragma once
// A settings toggle kept in the preferences as an int (1 on, 0 off): it shows the stored value
// (or `defaultOn`) when it starts and stores each change the player makes.
#include <string>

#include "platform/Behaviour.h"

namespace sc {

class PrefToggle : public Behaviour {
  SC_BEHAVIOUR(PrefToggle)

 public:
  static void describe(Describe<PrefToggle>& d);

  std::string key;
  bool defaultOn = true;

  void start() override;
  void update() override;

 private:
  bool shown_ = false;
};

}  // namespace sc
