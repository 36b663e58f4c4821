#include "gameplay/ResultCard.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BonusJobs.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"

namespace sc {

namespace {
constexpr int kLastLevel = 12;
}

void ResultCard::describe(Describe<ResultCard>& d) {
  d.field("complete", &ResultCard::complete);
  d.field("message", &ResultCard::message);
  d.field("times", &ResultCard::times);
  d.field("timer", &ResultCard::timer);
  d.field("stars", &ResultCard::stars);
}

std::string ResultCard::bestTimeKey(int level) { return PrefKeys::BestTimeLeftPrefix + std::to_string(level); }
std::string ResultCard::starsKey(int level) { return PrefKeys::StarsPrefix + std::to_string(level); }

int ResultCard::starsFor(float secondsLeft, float startSeconds) {
  if (!(startSeconds > 0) || !std::isfinite(secondsLeft)) return 1;
  const float share = secondsLeft / startSeconds;
  return share >= 0.5f ? 3 : share >= 0.25f ? 2 : 1;
}

void ResultCard::onEnable() {
  // A result is recorded once per scene, however often its panel is shown again.
  if (filled_) return;
  GameManagerScript* gm = GameManagerScript::Instance.tryGet();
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
  const bool record = !hadBest || left > best;
  if (record) prefs().setFloat(bestKey, left);
  if (earned > prefs().getInt(starKey, 0)) prefs().setInt(starKey, earned);

  if (times.valid())
    times->text = "Time left " + Timer::clockText(left) +
                  (record ? (hadBest ? "   New best!" : "") : "   Best " + Timer::clockText(best));
  for (std::size_t k = 0; k < stars.size(); ++k)
    if (GameObject* s = stars[k].tryGet()) s->setActive(static_cast<int>(k) < earned);
}

}  // namespace sc
