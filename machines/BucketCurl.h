#pragma once
// The excavator's bucket curling as it digs: open, teeth forward, while it is empty; curled in
// about its pin to hold the load once it has scooped one; open again when the load is gone (a
// dump, or a new attempt). It turns only what is drawn: this object (the bucket's plates) and the
// load shown in the bucket. The bucket's collider, which does the scooping, never moves, so the
// digging and the machine's physics stay as they are.
#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace sc {

class BucketCurl : public Behaviour {
  SC_BEHAVIOUR(BucketCurl)

 public:
  static void describe(Describe<BucketCurl>& d);

  // The load shown in the bucket (a sibling of this object): curled in while it is active.
  Ref<GameObject> load;
  float curledAngle = -55;  // degrees about this object's X with a load in
  float speed = 110;        // degrees per second of game time

  void start() override;
  void update() override;
  float angle() const { return angle_; }

 private:
  void pose();
  float angle_ = 0;
  Vec3 pin_{0};     // this object's place in the bucket: the pin it turns about
  Vec3 loadAt_{0};  // the load's place and turn in the bucket, the bucket open
  Quat loadTurn_{1, 0, 0, 0};
};

}  // namespace sc
