/*
 * Eases one angle toward a target chosen each frame by whether the load is active, then poses
 * plates and load from it.
 */
#include "machines/BucketCurl.h"

#include <algorithm>
#include <cmath>

namespace sc {

void BucketCurl::describe(Describe<BucketCurl>& d) {
  d.field("load", &BucketCurl::load);
  d.field("curledAngle", &BucketCurl::curledAngle);
  d.field("speed", &BucketCurl::speed);
}

void BucketCurl::start() {
  pin_ = transform().localPosition();
  // Read before the first pose() overwrites them; every later pose starts from these values, so no
  // error builds up.
  loadAt_ = load->transform().localPosition();
  loadTurn_ = load->transform().localRotation();
  pose();
}

void BucketCurl::update() {
  const float target = load->activeSelf() ? curledAngle : 0.0f;
  const float step = speed * time().deltaTime();
  // Clamped to the target: at 110 degrees per second a 0.1 s frame goes from 0 to -11.
  angle_ = target > angle_ ? std::min(target, angle_ + step) : std::max(target, angle_ - step);
  pose();
}

// The plates turn about the pin; the load turns with them, about the same pin.
void BucketCurl::pose() {
  const Quat turn = angleAxis(angle_, {1, 0, 0});
  transform().setLocalRotation(turn);
  load->transform().setLocalPosition(pin_ + turn * (loadAt_ - pin_));
  load->transform().setLocalRotation(turn * loadTurn_);
}

}  // namespace sc
