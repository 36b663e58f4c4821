#pragma once
// The operator's clock is a stage of its own: its tag beside the clock names the machine worked
// ("CRANE", or "DIGGER" for the excavator), and when the stage starts (the operator HUD comes up)
// the tag widens to a cue ("CRANE STAGE") for a moment, with a chime, so the new time reads as
// another stage's clock and not as time given back.
#include <string>

#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class StageCue : public Behaviour {
  SC_BEHAVIOUR(StageCue)

 public:
  static void describe(Describe<StageCue>& d);

  Ref<Text> tag;           // the stage's name beside the clock
  Ref<GameObject> crane;   // on while the crane is worked (else the machine is the excavator)
  Ref<GameObject> plate;   // the cue, shown over the tag for `seconds`
  Ref<Text> text;          // its line
  Ref<AudioSource> sound;  // the chime (none: silent)
  float seconds = 2.5f;

  void onEnable() override;
  void update() override;

  std::string stageName() const;

 private:
  void cue(bool on);
  double shownAt_ = 0;
  bool cueing_ = false;
};

}  // namespace sc
