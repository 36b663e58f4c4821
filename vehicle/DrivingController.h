#pragma once
// The driving controller: a vehicle on Bullet's raycast vehicle, driven by throttle, brake,
// steering and handbrake inputs that come from the on-screen controls, tilt, keyboard or gamepad.
#include "platform/Behaviour.h"

namespace sc {

class DrivingController : public Behaviour {
  SC_BEHAVIOUR(DrivingController)

 public:
  static void describe(Describe<DrivingController>& d);

  // Inputs, as the player's controls (or a bot) set them each frame.
  float throttleInput = 0;   // 0..1
  float brakeInput = 0;      // 0..1, also reverse when stopped
  float steerInput = 0;      // -1 left .. 1 right
  float handbrakeInput = 0;  // 0..1

  // Which steering input the player uses; on-screen driving switches the on-screen controls on.
  bool steeringWheel = false;
  bool tilt = false;
  bool onScreenDriving = false;
  // While set, brake and handbrake are forced fully on every frame, whatever the player does.
  bool brakeHold = false;

  // Speed value: magnitude of the body's velocity in m/s, times 3.
  float speed() const;
  bool reversing() const;
  int gear() const { return gear_; }
  void gearUp();
  void gearDown();

  // The controller of the vehicle that was activated last.
  static Ref<DrivingController> current();
  static void resetStatics();

 private:
  int gear_ = 1;
};

}  // namespace sc
