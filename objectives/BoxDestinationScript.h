#pragma once
// The forklift's delivery place: the jack arriving with a box lowers it and the box appears in the
// next free slot; the sixth box completes the level 2 s later.
#include "platform/Behaviour.h"

namespace sc {

class BoxDestinationScript : public Behaviour {
  SC_BEHAVIOUR(BoxDestinationScript)

 public:
  static void describe(Describe<BoxDestinationScript>& d);

  Ref<GameObject> jeck;
  Ref<GameObject> jeckBox;
  List<Ref<GameObject>> boxes;

  // Boxes delivered in this attempt; cleared when the delivery place starts.
  static int count;
  static void resetStatics() { count = 0; }

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void LevelComp();
};

}  // namespace sc
