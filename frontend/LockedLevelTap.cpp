/*
 * Answers a tap with a shake, a sound and a timed notice. A tap starts two separate clocks: the
 * shake time, run down frame by frame, and a delayed call that hides the notice. The remembered
 * offset must match what was last added to the button, because each move applies only the
 * difference.
 */
#include "frontend/LockedLevelTap.h"

#include <cmath>

#include "gameplay/BonusJobs.h"
#include "platform/Audio.h"
#include "platform/Math.h"
#include "platform/PortableMath.h"

namespace sc {

void LockedLevelTap::describe(Describe<LockedLevelTap>& d) {
  d.field("level", &LockedLevelTap::level);
  d.field("bonus", &LockedLevelTap::bonus);
  d.field("notice", &LockedLevelTap::notice);
  d.field("noticeSeconds", &LockedLevelTap::noticeSeconds);
  d.field("shakeSeconds", &LockedLevelTap::shakeSeconds);
  d.field("shakePixels", &LockedLevelTap::shakePixels);
  d.handler("Tapped", &LockedLevelTap::Tapped);
}

// Level 4 names level 3; level 1 or lower names level 1, never level 0.
std::string LockedLevelTap::noticeFor(int level) {
  return "Finish level " + std::to_string(level > 1 ? level - 1 : 1) + " first";
}

std::string LockedLevelTap::bonusNoticeFor(int bonus) {
  return "Finish level " + std::to_string(BonusJobs::levelBefore(bonus)) + " to open it";
}

void LockedLevelTap::Tapped() {
  shakeLeft_ = shakeSeconds;
  if (auto a = gameObject().getComponent<AudioSource>()) a->play();
  notice->text = bonus > 0 ? bonusNoticeFor(bonus) : noticeFor(level);
  notice->gameObject().setActive(true);
  // A hide still pending from an earlier tap would cut the new notice short.
  cancelInvokes();
  invoke("HideNotice", noticeSeconds, &LockedLevelTap::HideNotice);
}

void LockedLevelTap::HideNotice() { notice->gameObject().setActive(false); }

void LockedLevelTap::update() {
  if (shakeLeft_ <= 0) return;
  shakeLeft_ = std::max(0.0f, shakeLeft_ - time().unscaledDeltaTime());
  // A few quick swings that die away.
  const float t = shakeSeconds - shakeLeft_;
  const float fade = shakeSeconds > 0 ? shakeLeft_ / shakeSeconds : 0.0f;
  // The last step passes exactly 0, which puts the button back in place. Halfway through 0.45
  // seconds the fade is 0.5, so a swing reaches at most 7 of 14 pixels.
  moveButton(shakeLeft_ > 0 ? pmath::sin(t * 40.0f) * shakePixels * fade : 0.0f);
}

void LockedLevelTap::moveButton(float offset) {
  Transform* parent = transform().parent();
  if (!parent) return;
  for (auto& c : parent->gameObject().components())
    if (auto* w = dynamic_cast<Widget*>(c.get())) w->rect.position.x += offset - shakeOffset_;
  shakeOffset_ = offset;
}

}  // namespace sc
