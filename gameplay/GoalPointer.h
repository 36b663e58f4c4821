#pragma once
// Where to go next: an arrow floating over the current vehicle shows the way to the first of
// `targets` that is active in the scene (the level's next stop, site, bay or pickup), and a label
// gives how far it is in metres. With the city's road graph the way is the one along the roads
// (into a fenced place through its gate) and the distance is that way's; the arrow points at the
// spot `lookAhead` metres on along it, in the right-hand lane, so at a junction it turns the way
// to take. Without a graph it points straight at the target. Both are hidden while the operator
// works the crane's arm (the pad is up), or when no target is active.
#include <functional>
#include <string>

#include "gameplay/RoadGraph.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"
#include "vehicle/FollowCamera.h"

namespace sc {

class GoalPointer : public Behaviour {
  SC_BEHAVIOUR(GoalPointer)

 public:
  static void describe(Describe<GoalPointer>& d);

  Ref<GameObject> arrow;          // turned to the way; its forward (+Z) points it
  Ref<Text> distanceText;         // "120 m to go"
  List<Ref<GameObject>> targets;  // in order of priority
  Ref<RoadGraph> roads;           // the city's roads; none: straight at the target
  // Right-hand lanes closed by road works: boxes on the ground (an object's position and its
  // scale's x and z) where, while the object is active, the arrow keeps to the other lane.
  List<Ref<GameObject>> closedLanes;
  float height = 6;  // metres over the vehicle
  // With the driving camera close in, the arrow floats lower and ahead of the vehicle, where that
  // view still shows it: closeHeight over the vehicle and closeAhead in front of it at the closest.
  Ref<FollowCamera> camera;
  float closeHeight = 6;
  float closeAhead = 0;
  float lookAhead = 14;  // metres along the way to the point the arrow shows

  void lateUpdate() override;
  // The target now pointed at; null when there is none.
  GameObject* currentTarget() const;
  // The point the arrow shows on a way: `ahead` metres along it from its first point, moved a
  // lane's width to the right of the way there (less toward its ends off the roads), or to the
  // left where the right-hand lane there is `closed`.
  static Vec3 aimOf(const RoadGraph::Route& way, float ahead, float lane,
                    const std::function<bool(Vec3)>& closed = nullptr);

 private:
  // The distance last written, so a frame that rounds to the same metres formats nothing.
  long shownMetres_ = -1;
  std::string shownText_;
};

}  // namespace sc
