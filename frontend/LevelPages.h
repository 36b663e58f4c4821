#pragma once
// The level list's two pages, the twelve levels and the bonus jobs, with a tab for each. The list
// opens on the page of the job chosen last (a bonus job's page after one was played).
#include "platform/Behaviour.h"

namespace sc {

class LevelPages : public Behaviour {
  SC_BEHAVIOUR(LevelPages)

 public:
  static void describe(Describe<LevelPages>& d);

  Ref<GameObject> levels, bonus;          // the pages
  Ref<GameObject> levelsMark, bonusMark;  // shown on the tab of the page that is up

  void start() override;
  void ShowLevels();
  void ShowBonus();

 private:
  void show(bool bonusPage);
};

}  // namespace sc
