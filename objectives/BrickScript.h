#pragma once
// A brick of a wall to knock down. The arm's front arms it, a blow of the arm knocks it loose, and
// it is cleared away 3 s after it lands on something of layer 10. The brick that brings the stored
// count to 33 completes the level instead.
#include "platform/Behaviour.h"

namespace sc {

class BrickScript : public Behaviour {
  SC_BEHAVIOUR(BrickScript)

 public:
  static void describe(Describe<BrickScript>& d);

  float force = 0;

  static constexpr int kLayerLanding = 10;
  static constexpr int kBricksToWin = 33;

  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(Collision& collision) override;
  void DestroyObj();
  void LevelComp();

 private:
  bool craneDown = false;  // the arm's front has touched this brick
};

}  // namespace sc
