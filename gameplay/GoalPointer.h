#pragma once
// Where to go next: an arrow floating over the current vehicle turns toward the first of
// `targets` that is active in the scene (the level's next stop, site, bay or pickup), and a label
// gives its distance in metres. Both are hidden while the operator works the crane's arm (the
// pad is up), or when no target is active.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class GoalPointer : public Behaviour {
  SC_BEHAVIOUR(GoalPointer)

 public:
  static void describe(Describe<GoalPointer>& d);

  Ref<GameObject> arrow;          // turned to the target; its forward (+Z) points the way
  Ref<Text> distanceText;         // "120 m to go"
  List<Ref<GameObject>> targets;  // in order of priority
  float height = 6;               // metres over the vehicle

  void lateUpdate() override;
  // The target now pointed at; null when there is none.
  GameObject* currentTarget() const;

 private:
  // The distance last written, so a frame that rounds to the same metres formats nothing.
  long shownMetres_ = -1;
  std::string shownText_;
};

}  // namespace sc
