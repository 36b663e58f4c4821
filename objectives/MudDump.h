#pragma once
// The digging job's tipper: the arm's front brought over its bed with mud in the bucket tips the
// mud in. Each load shows the next of `loads`; the `needed`-th completes the level 2 s later.
#include "platform/Behaviour.h"

namespace sc {

class MudDump : public Behaviour {
  SC_BEHAVIOUR(MudDump)

 public:
  static void describe(Describe<MudDump>& d);

  Ref<GameObject> craneMud;     // the mud in the bucket
  List<Ref<GameObject>> loads;  // what the bed shows after each load
  int needed = 4;

  void onTriggerEnter(Collider& other) override;
  int count() const { return count_; }
  void LevelComp();

 private:
  int count_ = 0;
};

}  // namespace sc
