#pragma once
// The operator's camera: beside and above the boom, looking down on the stretch between the
// turret and the hook, so the hook, its load and the place it goes stay in sight whichever way
// the cockpit turns. It pulls back as the arm reaches out; ZoomIn / ZoomOut (the pad's buttons)
// bring it closer or take it further.
#include "platform/Behaviour.h"

namespace sc {

class OperatorView : public Behaviour {
  SC_BEHAVIOUR(OperatorView)

 public:
  static void describe(Describe<OperatorView>& d);

  Ref<Transform> pivot;  // the turret: the camera swings with it
  Ref<Transform> hook;   // what the operator watches
  float side = 38;       // degrees to the side of straight behind the boom
  float elevation = 40;  // degrees above the horizon
  float baseDistance = 8;
  float reachFactor = 0.9f;  // metres further out per metre of reach
  float focusShare = 0.65f;  // how far from the turret toward the hook the view centres
  float zoom = 1;
  float minZoom = 0.5f, maxZoom = 1.8f;
  float smoothing = 6;  // 1/s

  void onEnable() override;
  void lateUpdate() override;
  void ZoomIn();
  void ZoomOut();

  // Where the camera wants to be and what it looks at, for the pose of pivot and hook now.
  void wanted(Vec3& position, Vec3& focus) const;

 private:
  bool placed_ = false;
};

}  // namespace sc
