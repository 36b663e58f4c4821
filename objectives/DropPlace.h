#pragma once
// What the crane drop places DP2 ... DP11 share. The hanging load entering a drop place is set down
// there after the member's wait; each member class counts its own placements in a class-wide `co`,
// and the placement that brings it to the member's target completes the level 3 s later.
//
// A member derives as `class DP2 : public DropPlace<DP2>` and gives kWait and kTarget; members
// that restyle the placed load instead of showing it declare their own place().
#include "gameplay/GameManagerScript.h"
#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

template <class Member>
class DropPlace : public Behaviour {
 public:
  Ref<GameObject> destinaitonLuggage;
  Ref<GameObject> craneLuggage;

  // Placements of this member class in the current attempt, kept across scene loads.
  static inline int co = 0;
  static void resetStatics() { co = 0; }

  void onTriggerEnter(Collider& other) override {
    if (!other.gameObject().compareTag("luggage")) return;
    if (!craneLuggage->activeSelf()) return;  // the crane carries nothing
    // One load, one placement: a load that swings out and back in before it is set down must
    // not count twice (that could carry the counter past its target, and the level with it).
    if (placing_) return;
    placing_ = true;
    invoke("Delay", Member::kWait, &DropPlace::Delay);
  }

  void Delay() {
    craneLuggage->setActive(false);
    static_cast<Member*>(this)->place();
    gameObject().setActive(false);
    ++co;
    // Equality on purpose: extra placements past the target do not complete again.
    if (co == Member::kTarget) invoke("LvlComplete", 3.0f, &DropPlace::LvlComplete);
  }

  void LvlComplete() {
    log().info("Level Complete");
    co = 0;
    GameManagerScript::Instance->LevelCompleteFunc();
  }

  // Default placing: show the load at its spot.
  void place() { destinaitonLuggage->setActive(true); }

 protected:
  bool placing_ = false;  // a load is on its way down here

  template <class D>
  static void describeCommon(Describe<D>& d) {
    d.template field<Ref<GameObject>>("destinaitonLuggage", &D::destinaitonLuggage);
    d.template field<Ref<GameObject>>("craneLuggage", &D::craneLuggage);
  }
};

}  // namespace sc
