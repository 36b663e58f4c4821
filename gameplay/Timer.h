#pragma once
// The level's countdown: minutes and seconds on a label, counted down in game time; when it runs
// out the level is lost, reported once. A minute of this clock lasts 59 seconds.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class Timer : public Behaviour {
  SC_BEHAVIOUR(Timer)

 public:
  static void describe(Describe<Timer>& d);

  Ref<Text> CounterText;  // the label on this object, found at start
  float seconds = 0;
  float minutes = 0;
  bool timeOver = false;
  bool Once = false;  // game over not reported yet

  void start() override;
  void update() override;

  // The "00" pattern: nearest whole number (halves away from zero), at least two digits.
  static std::string format00(float value);

 private:
  // The label's text and the rounded values it was made from.
  std::string shown_;
  double shownMinutes_ = 0, shownSeconds_ = 0;
};

}  // namespace sc
