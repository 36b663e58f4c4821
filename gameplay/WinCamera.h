#pragma once
// The camera of a won level: switched on with the level-complete card, it takes over from the
// camera that was drawing and turns slowly round the finished job, then slows to a stop so a card
// left up is a still screen. The game is frozen then (time scale 0): it runs on unscaled time in
// the late step and moves nothing but itself.
#include "platform/Behaviour.h"

namespace sc {

class WinCamera : public Behaviour {
  SC_BEHAVIOUR(WinCamera)

 public:
  static void describe(Describe<WinCamera>& d);

  List<Vec3> centres;       // entry L-1: the point level L's job is turned round
  List<Vec3> bonusCentres;  // entry n-1: bonus job n's (in the bonus jobs' scene)
  float distance = 26;
  float height = 13;
  float degreesPerSecond = 9;
  float turnSeconds = 40;  // then it slows to a stop over stopSeconds
  float stopSeconds = 4;
  float blendSeconds = 1.5f;  // from the camera that was drawing
  // The view is turned this far right of the job and this far down past it, so the job shows
  // up and to the left of the card in the middle, over the controls at the bottom.
  float aimDegrees = 30;
  float lookDownDegrees = 10;

  void onEnable() override;
  void lateUpdate() override;

  // Degrees turned after `seconds` of the card: steady, then easing to a stop.
  float turnedAfter(float seconds) const;

 private:
  Vec3 centre_{0};
  Vec3 fromPos_{0};
  Quat fromRot_{1, 0, 0, 0};
  float startYaw_ = 0;  // degrees, round the centre, where the camera that was drawing stood
  float since_ = 0;
};

}  // namespace sc
