#pragma once
// A drop line and a shadow spot under the hook while the crane is worked: a thin line from the
// hook (or the bottom of the load it carries) straight down to what is under it, and a dark spot
// where it lands, so the player sees where a load will come down and how high it still hangs.
#include "platform/Behaviour.h"
#include "platform/Physics.h"

namespace sc {

class HookGuide : public Behaviour {
  SC_BEHAVIOUR(HookGuide)

 public:
  static void describe(Describe<HookGuide>& d);

  Ref<Transform> hook;   // the jack
  Ref<GameObject> load;  // the hanging load, on while carried
  Ref<GameObject> view;  // the operator camera: the guide shows while it does
  Ref<Transform> line;   // a unit box, stretched from the hook down
  Ref<Transform> spot;   // a flat disc, laid where the line lands
  Ref<RigidBody> body;   // the crane's own body, which the line passes through
  float lineWidth = 0.06f;
  float spotSize = 1.4f;
  float reach = 60;  // metres the line looks down

  void lateUpdate() override;

  // Where the line starts and lands, as last laid.
  Vec3 from() const { return from_; }
  Vec3 to() const { return to_; }

 private:
  Vec3 from_{0, 0, 0}, to_{0, 0, 0};
};

}  // namespace sc
