/*
 * Keeps exactly one of two pages active, together with the mark on its tab. The stored bonus job
 * picks the first page; after that the tab handlers pass a fixed choice to the same function, so a
 * tap changes the view and stores nothing.
 */
#include "frontend/LevelPages.h"

#include "gameplay/BonusJobs.h"
#include "platform/Prefs.h"

namespace sc {

void LevelPages::describe(Describe<LevelPages>& d) {
  d.field("levels", &LevelPages::levels);
  d.field("bonus", &LevelPages::bonus);
  d.field("levelsMark", &LevelPages::levelsMark);
  d.field("bonusMark", &LevelPages::bonusMark);
  d.handler("ShowLevels", &LevelPages::ShowLevels);
  d.handler("ShowBonus", &LevelPages::ShowBonus);
}

void LevelPages::start() { show(BonusJobs::stored(prefs()) > 0); }

void LevelPages::ShowLevels() { show(false); }
void LevelPages::ShowBonus() { show(true); }

void LevelPages::show(bool bonusPage) {
  // Both pages must be set, as they are used unchecked.
  levels->setActive(!bonusPage);
  bonus->setActive(bonusPage);
  // The marks are the tabs' looks only; a list without them still switches.
  if (GameObject* m = levelsMark.tryGet()) m->setActive(!bonusPage);
  if (GameObject* m = bonusMark.tryGet()) m->setActive(bonusPage);
}

}  // namespace sc
