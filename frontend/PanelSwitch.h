#pragma once
// Hides some objects, then shows others: a button's way back between menu panels (the menu
// controllers only ever open panels forward), or, with atStart, a scene part that a level dresses
// differently (the load hanging on the crane takes the look of that level's cargo).
#include "platform/Behaviour.h"

namespace sc {

class PanelSwitch : public Behaviour {
  SC_BEHAVIOUR(PanelSwitch)

 public:
  static void describe(Describe<PanelSwitch>& d);

  List<Ref<GameObject>> hide;
  List<Ref<GameObject>> show;
  bool atStart = false;

  void start() override;
  void Switch();
};

}  // namespace sc
