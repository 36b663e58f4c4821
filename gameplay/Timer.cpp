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

std::string Timer::clockText(float secondsLeft) {
  const float left = std::isfinite(secondsLeft) ? std::max(0.0f, secondsLeft) : 0.0f;
  const float m = std::floor(left / 59);
  return format00(m) + ":" + format00(std::floor(left - m * 59));
}

void Timer::start() {
  CounterText = gameObject().getComponent<Text>();
  CounterText.setName("CounterText");
  Once = true;
  startSeconds_ = secondsLeft();
}

void Timer::update() {
  if (timeOver) {
    minutes = 0;
    seconds = 0;
    if (Once) {
      GameManagerScript::Instance->GameOverFunc("Time is up!");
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
