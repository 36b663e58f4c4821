#pragma once
// A tap on a locked level's button: the button shakes, a lock sound plays (the audio source on
// this object, if any) and a notice says which level opens it ("Finish level 3 first"), hidden
// again a couple of seconds later. Sits on the lock overlay, which is shown only while locked.
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class LockedLevelTap : public Behaviour {
  SC_BEHAVIOUR(LockedLevelTap)

 public:
  static void describe(Describe<LockedLevelTap>& d);

  int level = 2;
  int bonus = 0;     // a bonus job's tile: the notice names the level that opens it
  Ref<Text> notice;  // its object is shown with the text and hidden after noticeSeconds
  float noticeSeconds = 2.5f;
  float shakeSeconds = 0.45f;
  float shakePixels = 14;

  void Tapped();
  void HideNotice();
  void update() override;

  static std::string noticeFor(int level);
  static std::string bonusNoticeFor(int bonus);
  bool shaking() const { return shakeLeft_ > 0; }

 private:
  float shakeLeft_ = 0;
  float shakeOffset_ = 0;  // how far the button's widgets are moved now
  void moveButton(float offset);
};

}  // namespace sc
