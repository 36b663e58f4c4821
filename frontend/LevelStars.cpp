/*
 * Decides once, at start, how many star objects on a button are active, from the count stored for
 * its level or, with bonus above zero, its bonus job.
 */
#include "frontend/LevelStars.h"

#include <algorithm>

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "gameplay/ResultCard.h"
#include "platform/Prefs.h"

namespace sc {

void LevelStars::describe(Describe<LevelStars>& d) {
  d.field("level", &LevelStars::level);
  d.field("bonus", &LevelStars::bonus);
  d.field("stars", &LevelStars::stars);
}

void LevelStars::start() {
  // A level (or bonus job) that is not open yet shows no stars at all.
  const int open = prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
  // With open at 4, level 4 passes and level 5 hides its object.
  if (bonus > 0 ? !BonusJobs::isOpen(bonus, open) : level > open) {
    gameObject().setActive(false);
    return;
  }
  const std::string key = bonus > 0 ? BonusJobs::starsKey(bonus) : ResultCard::starsKey(level);
  // Any stored count is held to 0..3: a 5 counts as 3. With 2 earned, slots 0 and 1 go on.
  const int earned = std::clamp(prefs().getInt(key, 0), 0, 3);
  for (std::size_t k = 0; k < stars.size(); ++k)
    if (GameObject* s = stars[k].tryGet()) s->setActive(static_cast<int>(k) < earned);
}

}  // namespace sc
