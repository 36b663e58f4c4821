#include "gameplay/Timer.h"

#include <cmath>
#include <cstdio>

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"

namespace sc {

void Timer::describe(Describe<Timer>& d) {
  d.field("seconds", &Timer::seconds);
  d.field("minutes", &Timer::minutes);
  d.field("timeOver", &Timer::timeOver);
}

std::string Timer::format00(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  double r = std::round(static_cast<double>(value));  // halves away from zero
  char buf[400];
  // No "-00": a value that rounds to zero has no sign.
  std::snprintf(buf, sizeof buf, "%s%02.0f", r < 0 ? "-" : "", std::fabs(r));
  return buf;
}

void Timer::start() {
  CounterText = gameObject().getComponent<Text>();
  CounterText.setName("CounterText");
  Once = true;
}

void Timer::update() {
  if (timeOver) {
    minutes = 0;
    seconds = 0;
    if (Once) {
      GameManagerScript::Instance->GameOverFunc();
      Once = false;
    }
    log().info("Game Over");
  } else {
    seconds -= time().deltaTime();
    if (seconds <= 0) {
      minutes -= 1;
      seconds = 59;  // what went below zero is dropped
    }
    if (minutes < 0) timeOver = true;
  }
  // The label is rewritten every frame, but only formatted when what it shows changes.
  double shownMinutes = std::round(static_cast<double>(minutes));
  double shownSeconds = std::round(static_cast<double>(seconds));
  if (shown_.empty() || !(shownMinutes == shownMinutes_ && shownSeconds == shownSeconds_)) {
    shown_ = format00(minutes) + ":" + format00(seconds);
    shownMinutes_ = shownMinutes;
    shownSeconds_ = shownSeconds;
  }
  CounterText->text = shown_;
}

}  // namespace sc
