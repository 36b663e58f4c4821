#pragma once
// The operator's clock is a stage of its own: its tag names the machine worked ("CRANE", or
// "DIGGER" for the excavator), and when the stage starts (the operator HUD comes up) a short cue
// says so, with the clock's time and a chime, so the new time reads as another stage's clock and
// not as time given back.
#include <string>

#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class StageCue : public Behaviour {
  SC_BEHAVIOUR(StageCue)

 public:
  static void describe(Describe<StageCue>& d);

  Ref<Text> tag;            // the stage's name beside the clock
  Ref<Text> clock;          // the clock's own label
  Ref<GameObject> crane;    // on while the crane is worked (else the machine is the excavator)
  Ref<GameObject> plate;    // the cue's plate, shown for `seconds`
  Ref<Text> text;           // its line
  Ref<GameObject> mission;  // the mission line, whose place the cue takes for its moment
  Ref<AudioSource> sound;   // the chime (none: silent)
  float seconds = 2.5f;

  void onEnable() override;
  void update() override;

  std::string stageName() const;

 private:
  double shownAt_ = 0;
  bool cueing_ = false;
};

}  // namespace sc
