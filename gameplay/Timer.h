#pragma once
// The level's countdown: minutes and seconds on a label, counted down in game time; when it runs
// out the level is lost, reported once. A minute of this clock lasts 59 seconds.
#include <algorithm>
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

  // Seconds of play left (a minute of this clock lasts 59 s), and what there was at the start.
  float secondsLeft() const { return timeOver ? 0.0f : std::max(0.0f, minutes * 59 + seconds); }
  float startSeconds() const { return startSeconds_; }
  // The label's own mm:ss for a number of seconds left.
  static std::string clockText(float secondsLeft);

  // The "00" pattern: nearest whole number (halves away from zero), at least two digits.
  static std::string format00(float value);

 private:
  // The label's text and the rounded values it was made from.
  std::string shown_;
  double shownMinutes_ = 0, shownSeconds_ = 0;
  float startSeconds_ = 0;
};

}  // namespace sc
