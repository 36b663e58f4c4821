#pragma once
// A label that names the level being played: its text is `format` with "{n}" replaced by the
// stored level number, written as the object is switched on (so a card that opens never draws a
// frame with the scene's own text); on a bonus job, `bonusFormat` with the job's number.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class LevelLabel : public Behaviour {
  SC_BEHAVIOUR(LevelLabel)

 public:
  static void describe(Describe<LevelLabel>& d);

  std::string format = "LEVEL {n}";
  std::string bonusFormat = "BONUS {n}";

  void onEnable() override;
  static std::string textFor(const std::string& format, int level);
};

}  // namespace sc
