#pragma once
// A label's dark plate, shown only while the label has something to say: a HUD line a level
// leaves empty (the operator HUD's mission line on a level that writes only the driving one)
// leaves no empty strip over the view.
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class TextPlate : public Behaviour {
  SC_BEHAVIOUR(TextPlate)

 public:
  static void describe(Describe<TextPlate>& d);

  Ref<Text> label;
  Ref<Image> plate;

  void lateUpdate() override;
};

}  // namespace sc
