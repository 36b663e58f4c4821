#pragma once
// The mark of a crane job's pickup or drop place, on the same object as its trigger: it tells the
// operator's view, the pad and the first job's guide where the crane is to go, and lights the
// drop place up while the hanging load is inside it.
//
//   CraneMarks marks;                              // a finder that keeps its list per scene shape
//   CraneMark* to = marks.current(scene, hook, loaded);
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Render.h"

namespace sc {

class Scene;

class CraneMark : public Behaviour {
  SC_BEHAVIOUR(CraneMark)

 public:
  static void describe(Describe<CraneMark>& d);

  bool drop = false;             // a drop place (else a pickup)
  List<Ref<MeshRenderer>> glow;  // lit while the load is inside
  Ref<Material> lit;             // what they show then
  Ref<GameObject> shows;         // what the place looks like, framed with its volume (none: the volume)
  bool loadInside() const { return inside_; }

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onDisable() override;

  // The volume of the trigger on this object, as a world box (the centre of the object and no
  // size when it has none).
  void bounds(Vec3& lo, Vec3& hi) const;
  Vec3 centre() const;
  // What the operator's view keeps in sight of the place: its volume and what `shows` draws.
  void viewBounds(Vec3& lo, Vec3& hi) const;
  // Whether a world point is over the volume: inside its footprint (grown by `margin` metres on
  // every side), anywhere above its floor.
  bool over(Vec3 p, float margin = 0) const;
  // Half the footprint's narrower side, in metres.
  float halfWidth() const;

 private:
  void light(bool on);
  bool inside_ = false;
  std::vector<Ref<Material>> unlit_;  // what the glow showed before it was lit
};

// Finds the marks of a scene; the list is made again only when the scene's shape changes.
class CraneMarks {
 public:
  // Every mark of the scene whose parent is active (those of the level being played), on or off.
  const std::vector<CraneMark*>& level(Scene& scene);
  // The mark the crane works toward now: with a load on, the active drop place nearest `at`
  // across the ground; else the active pickup nearest it. Null when there is none.
  CraneMark* current(Scene& scene, Vec3 at, bool loaded);

 private:
  unsigned long version_ = 0;
  std::vector<CraneMark*> all_, level_;
};

}  // namespace sc
