#pragma once
// A bonus job's tile in the level list: it can be tapped once the job is open (the level before
// it in the main list is done), and loses its lock overlay (child 0) then; its face (pictogram and
// name) shows only then. Like a level's button, it reads the stored count of open levels once per
// menu load.
#include "platform/Behaviour.h"

namespace sc {

class BonusIconController : public Behaviour {
  SC_BEHAVIOUR(BonusIconController)

 public:
  static void describe(Describe<BonusIconController>& d);

  int bonus = 1;
  Ref<GameObject> face;  // optional

  void start() override;
  void update() override;
  bool open() const;

 private:
  int openLevels_ = 1;
};

}  // namespace sc
