#pragma once
// What helps the operator aim, on the operator pad: the control that would bring the hook (or
// the load it carries) toward a place, worked out from the arm's pose the way a player works
// it (turn, then reach, then height), and the pulse on the control that lowers a hanging load
// onto its place once the load is over it. While the first job's guide runs, the pulse is on
// the control of its step instead. The only writer of the pad buttons' marks.
#include "gameplay/GameManagerScript.h"
#include "machines/OperatorView.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class CraneGuide;

class CraneAssist : public Behaviour {
  SC_BEHAVIOUR(CraneAssist)

 public:
  static void describe(Describe<CraneAssist>& d);

  Ref<GameManagerScript> gameManager;
  Ref<OperatorView> view;
  Ref<CraneGuide> guide;  // none: no guide
  // The pad's buttons by what they do (turn left is counter-clockwise seen from above).
  Ref<PadButton> turnLeft, turnRight, boomUp, boomDown, armOut, armIn, hookUp, hookDown;

  void update() override;
  void onDisable() override;

  // What moves the point the crane works with (the load while it hangs, else the hook).
  Vec3 point() const;
  bool loaded() const;
  // The control that turns the boom toward `to`; null once it points there (within `tolerance`
  // degrees).
  PadButton* turnToward(Vec3 to, float tolerance) const;
  // The control that brings the point's reach (its distance from the turret across the ground)
  // to `to`'s; null within `tolerance` metres, or when no control can.
  PadButton* reachToward(Vec3 to, float tolerance) const;
  // The control that lowers the point (raises it); null when none can.
  PadButton* lower() const;
  PadButton* lift() const;
  // The control that brings the point into `to`, the way a player works it: up clear of the
  // place (and of what it stands on) while the point is not over it, then the turn, then the
  // reach, then down. `kind` says which of those it is; null when it is there, or stuck.
  enum class Move { None, Lift, Turn, Reach, Lower };
  // It keeps lowering a little past the footprint's edge once it has started (a load swings as
  // it goes down), so it does not hop between down and across at the edge.
  PadButton* toward(const CraneMark& to, Move& kind);
  // The lowest point of what the crane carries (the load's bottom, else the hook's).
  float bottom() const;
  // The bearing error (degrees) of the point against `to`, seen from the turret, and the
  // tolerance a place of half-width `half` metres allows at its distance.
  float bearingError(Vec3 to) const;
  float bearingTolerance(Vec3 to, float half) const;
  // The control marked now (null: none).
  PadButton* marked() const { return marked_.tryGet(); }

 private:
  void mark(PadButton* b);
  Ref<PadButton> marked_;
  Move last_ = Move::None;
};

}  // namespace sc
