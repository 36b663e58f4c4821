#include "gameplay/HintStrip.h"

namespace sc {

void HintStrip::describe(Describe<HintStrip>& d) {
  d.field("full", &HintStrip::full);
  d.field("chip", &HintStrip::chip);
  d.field("fullSeconds", &HintStrip::fullSeconds);
  d.handler("Show", &HintStrip::Show);
}

void HintStrip::start() { Show(); }

void HintStrip::update() {
  if (!full->activeSelf()) return;
  // Game time: a paused level keeps its hint open until play goes on.
  shown_ += time().deltaTime();
  if (shown_ < fullSeconds) return;
  full->setActive(false);
  chip->setActive(true);
}

void HintStrip::Show() {
  shown_ = 0;
  chip->setActive(false);
  full->setActive(true);
}

}  // namespace sc
