#pragma once
// The operator's camera. It looks on the crane's job from a heading chosen when the crane
// stands (from behind the turret toward the level's pickups and drop places, a little to the
// side) and keeps that heading whichever way the cockpit turns, so the world stands still while
// the boom swings. It frames the truck's cab, the hook, the hanging load and the place it is to
// go inside the work area (the screen between the pad's clusters), and moves to frame them
// again, smoothly, once a move of the arm ends or while any of them is leaving that area.
// ZoomIn / ZoomOut (the pad's + and -) step through a close view of the hook, load and target
// alone, the normal view and two wider ones.
#include <vector>

#include "gameplay/CraneMark.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class OperatorView : public Behaviour {
  SC_BEHAVIOUR(OperatorView)

 public:
  static void describe(Describe<OperatorView>& d);

  Ref<Transform> pivot;    // the turret
  Ref<Transform> hook;     // the jack
  Ref<GameObject> load;    // the hanging load, on while the crane carries it
  Ref<GameObject> cab;     // the truck's cab
  Ref<GameObject> house;   // the crane's own cab on the turret
  Ref<Widget> workArea;    // where on the screen the subject is kept; the whole screen without one
  float side = 30;         // degrees off the line from the turret to its job
  float elevation = 50;    // degrees the view looks down
  float margin = 0.05f;    // of the work area's size, kept clear inside its edges
  float smoothing = 4;     // 1/s
  int zoomLevel = 1;       // 0 close, 1 normal, 2 and 3 wider
  bool hookDrawn = false;  // frames what the hook draws (a digger's bucket), not a small box round it

  void onEnable() override;
  void lateUpdate() override;
  void ZoomIn();
  void ZoomOut();

  // The heading (degrees, from +Z toward +X) the view looks along.
  float heading() const { return heading_; }
  // The position that frames the subject now, for the view's rotation; false when there is
  // nothing to frame.
  bool wanted(Vec3& position) const;
  // The work area in screen pixels.
  Rect area() const;
  // What is framed: the world boxes of the truck's cab and the crane's, the hook, the load (while
  // it hangs) and the target (its volume and what it shows), in that order, as far as each is there.
  struct Box {
    Vec3 lo, hi;
  };
  std::vector<Box> subject() const;
  // The world box of the hook as it is framed.
  Box hookBox() const;
  // What is kept in the work area at the zoom level: the subject, less the two cabs when close.
  std::vector<Box> framed() const;
  // The mark the crane is working toward now (null when there is none).
  CraneMark* target() const;

 private:
  void chooseHeading();
  Quat rotation() const;
  bool inside(const std::vector<Box>& boxes, Vec3 position, float inset) const;

  float heading_ = 0;
  bool placed_ = false;
  Vec3 position_{0, 0, 0};
  Vec3 lastHook_{0, 0, 0};
  Quat lastTurret_{1, 0, 0, 0};
  mutable CraneMarks marks_;
};

}  // namespace sc
