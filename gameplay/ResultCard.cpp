/*
 * Turns a finished attempt into card text, stored bests and a short star animation. onEnable runs
 * one of the two fills; the complete one compares the result with the preferences before raising
 * them, and leaves `earned_` and `sizes_` behind. update works from those two on a clock of its
 * own, so it stays idle until that fill has run.
 */
#include "gameplay/ResultCard.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BonusJobs.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

namespace {
constexpr int kLastLevel = 12;
constexpr float kPopSeconds = 0.3f;  // a star lands from 1.7 times its size
constexpr float kPopGrowth = 0.7f;
}  // namespace

void ResultCard::describe(Describe<ResultCard>& d) {
  d.field("complete", &ResultCard::complete);
  d.field("message", &ResultCard::message);
  d.field("times", &ResultCard::times);
  d.field("timer", &ResultCard::timer);
  d.field("stars", &ResultCard::stars);
  d.field("firstStarAt", &ResultCard::firstStarAt);
  d.field("starEvery", &ResultCard::starEvery);
  d.field("showcase", &ResultCard::showcase);
}

std::string ResultCard::bestTimeKey(int level) { return PrefKeys::BestTimeLeftPrefix + std::to_string(level); }
std::string ResultCard::starsKey(int level) { return PrefKeys::StarsPrefix + std::to_string(level); }

int ResultCard::starsFor(float secondsLeft, float startSeconds) {
  // The negated test also catches a NaN start, which `startSeconds <= 0` would let through.
  if (!(startSeconds > 0) || !std::isfinite(secondsLeft)) return 1;
  const float share = secondsLeft / startSeconds;
  // With 90 seconds at the start, 45 left earn three stars, 30 two and 10 one.
  return share >= 0.5f ? 3 : share >= 0.25f ? 2 : 1;
}

void ResultCard::onEnable() {
  // A result is recorded once per scene, however often its panel is shown again.
  if (filled_) return;
  GameManagerScript* gm = GameManagerScript::Instance.tryGet();
  // Returning before `filled_` is set lets a later enable try again.
  if (!gm || &gm->gameObject().scene() != &gameObject().scene()) return;
  filled_ = true;
  if (complete) fillComplete();
  else fillGameOver();
}

void ResultCard::fillGameOver() {
  const std::string& why = GameManagerScript::Instance->gameOverReason;
  message->text = (why.empty() ? std::string("The job is not done.") : why) + " Try again!";
}

void ResultCard::fillComplete() {
  GameManagerScript& gm = *GameManagerScript::Instance;
  const int level = prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  // A bonus job opens nothing and keeps its results under keys of its own.
  const int bonus = gm.bonus;
  // The bonus test comes first because `level` still holds the stored level during a bonus job.
  if (bonus > 0) message->text = "Well done! One more for the books.";
  else if (level >= kLastLevel) message->text = "Well done! That was the last job.";
  else if (gm.openedNextLevel) message->text = "Well done! The next job is open.";
  else message->text = "Well done!";

  const float left = timer->secondsLeft();
  const int earned = starsFor(left, timer->startSeconds());
  const std::string bestKey = bonus > 0 ? BonusJobs::bestTimeKey(bonus) : bestTimeKey(level);
  const std::string starKey = bonus > 0 ? BonusJobs::starsKey(bonus) : starsKey(level);
  const float best = prefs().getFloat(bestKey, -1.0f);  // none yet: below any time left
  const bool hadBest = best >= 0;
  // An equal time is no record: nothing is written and the old best is shown.
  const bool record = !hadBest || left > best;
  if (record) prefs().setFloat(bestKey, left);
  if (earned > prefs().getInt(starKey, 0)) prefs().setInt(starKey, earned);

  if (times.valid())
    times->text = "Time left " + Timer::clockText(left) +
                  (record ? (hadBest ? "   New best!" : "") : "   Best " + Timer::clockText(best));
  // Too few slots limit only what is shown; the full count is already stored.
  earned_ = std::min(earned, static_cast<int>(stars.size()));
  sizes_.assign(stars.size(), Vec2{0, 0});
  // Sizes are noted before update scales them.
  for (std::size_t k = 0; k < stars.size(); ++k)
    if (GameObject* s = stars[k].tryGet()) {
      s->setActive(false);
      if (auto img = s->getComponent<Image>()) sizes_[k] = img->rect.size;
    }
  if (GameObject* cam = showcase.tryGet()) cam->setActive(true);
}

void ResultCard::update() {
  if (!complete || !filled_) return;
  // Three stars at the default timings: the last starts at 1.3 seconds and settles by 1.6.
  const float last = firstStarAt + starEvery * static_cast<float>(std::max(0, earned_ - 1));
  // Tested before the clock advances, so the frame that passes the end still runs and writes the
  // exact final size.
  if (shown_ >= earned_ && since_ > last + kPopSeconds) return;
  since_ += time().unscaledDeltaTime();
  for (int k = 0; k < earned_; ++k) {
    const float at = firstStarAt + starEvery * static_cast<float>(k);
    if (since_ < at) break;
    GameObject* s = stars[static_cast<std::size_t>(k)].tryGet();
    if (!s) continue;
    if (k >= shown_) {
      s->setActive(true);
      shown_ = k + 1;
    }
    if (auto img = s->getComponent<Image>()) {
      const float f = std::clamp((since_ - at) / kPopSeconds, 0.0f, 1.0f);
      // The growth eases out: 1.7 at the start, 1.175 halfway, 1 at the end. Scaling the noted
      // size, not the current one, keeps it from compounding.
      const float grow = 1 + kPopGrowth * (1 - f) * (1 - f);
      img->rect.size = sizes_[static_cast<std::size_t>(k)] * grow;
    }
  }
}

}  // namespace sc
