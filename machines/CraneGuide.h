#pragma once
// The first crane job's guide: the first time a player stands a crane, a plate in the top bar
// takes them through the job step by step (stand, turn, reach, lower, hook, lift, place), and the
// pad's control for each step pulses (through CraneAssist). Each step is read from the crane's
// state, so the guide follows whatever the player does, in any order. Skip ends it; either way
// it is seen once (sc.craneGuideSeen), and the operator pause panel's button runs it again.
#include <string>

#include "machines/CraneAssist.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class CraneGuide : public Behaviour {
  SC_BEHAVIOUR(CraneGuide)

 public:
  static void describe(Describe<CraneGuide>& d);

  Ref<CraneAssist> assist;
  Ref<GameObject> pad;    // the operator pad: the guide works while it shows
  Ref<GameObject> plate;  // the guide's plate, with its texts and the skip button
  Ref<Text> stepText, text;
  Ref<GameObject> mission;      // the mission line, whose place the plate takes
  Ref<GameObject> againButton;  // on the pause panel: shown while the crane is worked
  float settleSeconds = 3;      // the jacks going down, from the stand

  enum class Step { Stand, Turn, Reach, Lower, Hook, Lift, Place, Done };
  static constexpr int kSteps = 7;

  void update() override;
  void onDisable() override;
  void Skip();
  void Again();

  bool running() const { return running_; }
  bool showing() const { return showing_; }
  Step step() const { return step_; }
  // The control the step wants (null: none).
  PadButton* control() const { return control_.tryGet(); }
  static const char* stepName(Step s);

 private:
  void begin();
  void finish();
  void think();
  void show(bool on);

  bool running_ = false, showing_ = false, padWasUp_ = false;
  Step step_ = Step::Stand;
  Ref<PadButton> control_;
  double startedAt_ = 0, padUpAt_ = -1e9, hookedAt_ = 0, doneAt_ = 0;  // game time
  Vec3 liftAt_{0, 0, 0};                                               // where the load was taken
  bool wasLoaded_ = false, lifted_ = false, placed_ = false;
};

}  // namespace sc
