#pragma once
// A level's line of help in a strip under the mission line: shown in full for a few seconds of
// play, then folded into a small "?" chip beside the countdown, so it never stays over the work.
// A tap on the chip opens it again for as long.
#include "platform/Behaviour.h"

namespace sc {

class HintStrip : public Behaviour {
  SC_BEHAVIOUR(HintStrip)

 public:
  static void describe(Describe<HintStrip>& d);

  Ref<GameObject> full;  // the plate with the text
  Ref<GameObject> chip;  // the "?" button that opens it again
  float fullSeconds = 6;

  void start() override;
  void update() override;
  void Show();

  float shownFor() const { return shown_; }

 private:
  float shown_ = 0;
};

}  // namespace sc
