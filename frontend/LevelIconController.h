#pragma once
// A level button that can be tapped only when its level is open. Its first child, if any, is the
// lock overlay, hidden on an open button.
#include "platform/Behaviour.h"

namespace sc {

class LevelIconController : public Behaviour {
  SC_BEHAVIOUR(LevelIconController)

 public:
  static void describe(Describe<LevelIconController>& d);

  int level = 1;

  void start() override;
  void update() override;

 private:
  int n = 1;  // open levels, read once per menu load
};

}  // namespace sc
