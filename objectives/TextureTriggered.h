#pragma once
// A paving patch: the vehicle's marker passing through it counts it once and it disappears; the
// 60th patch of the attempt completes the level 1 s later.
#include "platform/Behaviour.h"

namespace sc {

class TextureTriggered : public Behaviour {
  SC_BEHAVIOUR(TextureTriggered)

 public:
  static void describe(Describe<TextureTriggered>& d);

  // Patches passed in this attempt, shared by every patch; the level setup clears it.
  static int count;
  static void resetStatics() { count = 0; }
  static constexpr int kPatchesToWin = 60;

  void onTriggerEnter(Collider& other) override;
  void LevelCompleteFunc();
};

}  // namespace sc
