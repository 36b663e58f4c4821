#include "frontend/LevelStars.h"

#include <algorithm>

#include "gameplay/PrefKeys.h"
#include "gameplay/ResultCard.h"
#include "platform/Prefs.h"

namespace sc {

void LevelStars::describe(Describe<LevelStars>& d) {
  d.field("level", &LevelStars::level);
  d.field("stars", &LevelStars::stars);
}

void LevelStars::start() {
  if (level > prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted)) {
    gameObject().setActive(false);
    return;
  }
  const int earned = std::clamp(prefs().getInt(ResultCard::starsKey(level), 0), 0, 3);
  for (std::size_t k = 0; k < stars.size(); ++k)
    if (GameObject* s = stars[k].tryGet()) s->setActive(static_cast<int>(k) < earned);
}

}  // namespace sc
