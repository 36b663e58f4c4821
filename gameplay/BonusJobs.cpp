#include "gameplay/BonusJobs.h"

#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"

namespace sc::BonusJobs {

int stored(Prefs& prefs) {
  const int n = prefs.getInt(PrefKeys::BonusJob, 0);
  return n >= 1 && n <= kCount ? n : 0;
}

std::string bestTimeKey(int n) { return "sc.bonusBestTimeLeft." + std::to_string(n); }
std::string starsKey(int n) { return "sc.bonusStars." + std::to_string(n); }
std::string title(int n) { return "BONUS " + std::to_string(n); }

}  // namespace sc::BonusJobs
