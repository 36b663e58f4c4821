#pragma once
// Lays a trail under the vehicle while the roller is on the marked area and the vehicle drives
// forward; stopping or reversing leaves the trail behind in the world, and the next forward start
// lays a new one.
#include "platform/Behaviour.h"

namespace sc {

class TriggerCheck;

class PlougherSection : public Behaviour {
  SC_BEHAVIOUR(PlougherSection)

 public:
  static void describe(Describe<PlougherSection>& d);

  Ref<GameObject> Parent;
  Ref<GameObject> TheTrail;

  void start() override;
  void update() override;

  // The trail made last (empty until the first one).
  const Ref<GameObject>& lastTrail() const { return Renderer; }
  // A trail is being laid now (the vehicle drives on from where it started one).
  bool laying() const { return !Once; }

 private:
  bool Once = false;  // a new trail may be started
  Ref<GameObject> Renderer;
  Ref<TriggerCheck> TempTriggerCheck;
};

}  // namespace sc
