#pragma once
// A barrel: knocked into something of layer 10, it loses the level 1 s later, once per attempt.
#include "platform/Behaviour.h"

namespace sc {

class Barrels : public Behaviour {
  SC_BEHAVIOUR(Barrels)

 public:
  static void describe(Describe<Barrels>& d);

  static constexpr int kLayerHazard = 10;

  void start() override;
  void onCollisionEnter(Collision& collision) override;
  void CallGO();

 private:
  bool once = false;  // this barrel has already started a game-over
};

}  // namespace sc
