#pragma once
// The driving controller: a raycast vehicle of the physics world, driven by throttle, brake,
// steering and handbrake inputs that come from the on-screen controls, tilt, keyboard or gamepad.
//
// Needs a RigidBody on its own object (the chassis; its colliders are the body's) and a physics
// world in the scene; without either it still answers speed() and reversing() from the body.
// Wheels are child transforms: frontWheels steer, rearWheels take the handbrake; each is placed
// where its hub sits with the suspension at rest, and the controller moves and spins them.
//
// Where the inputs come from, every frame and every physics step:
//   - keyboard (arrows or WASD, Space = handbrake) and the gamepad axes on Input: always;
//   - with onScreenDriving: the DriveButtons (throttle, brake, handbrake, and left / right unless
//     steeringWheel or tilt) and, with steeringWheel, the SteeringWheel; with tilt, steering
//     follows Input::acceleration().x (full lock at tiltRange g). The controls are the ones
//     under `driveControls`, or all of the scene's when it is unset; the controller shows the
//     ones of the current mode and hides the others.
//   - externalInput: a bot writes throttleInput, brakeInput, steerInput and handbrakeInput itself
//     and the controller reads nothing.
// brakeHold overrides them all: brake and handbrake are forced fully on and the engine is cut.
//
// Braking at a standstill engages reverse (brake then drives backward up to reverseSpeed);
// throttle at a standstill goes forward again. Forward gears 1..N each have a top speed
// (gearSpeeds, km/h); with automaticGears the box shifts by speed until the player shifts by
// hand (gearUp / gearDown): from then on the box is manual and the chosen gear holds, for as long
// as the controller lives (a level restart makes a new one).
#include <string>

#include "platform/Behaviour.h"
#include "platform/Physics.h"

namespace sc {

class DriveButton;
class SteeringWheel;

// The four driving inputs at one moment.
struct DriveInput {
  float throttle = 0, brake = 0, steer = 0, handbrake = 0;
};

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
  // A bot drives: the inputs above are left as it writes them.
  bool externalInput = false;

  // Wheels and suspension.
  List<Ref<Transform>> frontWheels;
  List<Ref<Transform>> rearWheels;
  float wheelRadius = 0.5f;
  float suspensionRestLength = 0.3f;
  float suspensionStiffness = 30;  // per unit of mass: sag = g / (wheels * stiffness)
  float suspensionDamping = 4.0f;
  float suspensionCompression = 4.5f;
  float maxSuspensionTravel = 0.3f;
  float frictionSlip = 1.2f;
  float rollInfluence = 0.1f;  // 0: side forces do not roll the chassis
  // Engine, brakes, steering (forces in newtons, speeds in km/h, angles in degrees).
  float engineForce = 9000;
  float brakeForce = 6000;      // per wheel at full brake
  float handbrakeForce = 9000;  // per rear wheel
  float coastBrakeForce = 250;  // per wheel with no pedal pressed
  float engineBrakeForce = 0;   // per driven wheel, on top, with the pedal up or above the gear's top
  float maxSteerAngle = 35;
  float highSpeedSteer = 0.35f;  // share of the steering angle left at top speed
  float steerSpeed = 4;          // steering travel per second (0: at once)
  // The same while only the keyboard steers; 0 takes the player's setting (the preference
  // "sc.keySteerSpeed"), or steerSpeed without one.
  float keySteerSpeed = 0;
  float tiltRange = 0.4f;  // tilt (g) for full lock
  float topSpeed = 60;
  float reverseSpeed = 15;
  List<float> gearSpeeds;  // top speed of gears 1..N; empty: one gear up to topSpeed
  bool automaticGears = true;
  bool fourWheelDrive = false;
  // The on-screen controls it reads (their root); unset: every control of the scene.
  Ref<GameObject> driveControls;

  // Speed value: magnitude of the body's velocity in m/s, times 3.
  float speed() const;
  // The speed a speedometer shows: km/h.
  float speedKmh() const;
  // The gear as a gearbox display shows it: "R" in reverse, "N" standing with no pedal down, else
  // the forward gear's number.
  std::string gearLabel() const;
  // The player has shifted by hand: the automatic box is off.
  bool manualGears() const { return manual_; }
  bool reversing() const;
  int gear() const { return gear_; }
  int gearCount() const;
  // Reverse is engaged (brake drives backward).
  bool inReverse() const { return reverse_; }
  void gearUp();
  void gearDown();
  // The top speed of gear `gear` (1..N), never above topSpeed.
  float gearTop(int gear) const;
  // The steering angle of the front wheels, degrees, as last applied.
  float steerAngle() const { return steerAngle_; }
  // The inputs now, and those the last physics step drove with (in frame stepFrame()); a
  // recording replays the latter.
  DriveInput driveInput() const { return {throttleInput, brakeInput, steerInput, handbrakeInput}; }
  DriveInput stepInput() const { return stepInput_; }
  long stepFrame() const { return stepFrame_; }
  // The raycast vehicle; built() once the chassis body is in the world (never without physics).
  const VehicleHandle& vehicle() const { return vehicle_; }

  // The controller of the vehicle that was activated last.
  static const Ref<DrivingController>& current();
  static void resetStatics();
  // Puts back a current vehicle kept earlier (the player's, when a demo ends).
  static void restoreCurrent(Ref<DrivingController> c) { current_ = std::move(c); }

  void onEnable() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onDisable() override;

 private:
  void readControls();
  void collectControls();
  void showControls();
  void placeWheels();
  // The chassis body: the first RigidBody on this object, looked up again only once the one
  // found last is gone. Null without one.
  RigidBody* body() const;

  int gear_ = 1;
  bool manual_ = false;
  bool keySteering_ = false;  // the steering this frame came from keys alone
  bool reverse_ = false;
  float steer_ = 0;
  float steerAngle_ = 0;
  VehicleHandle vehicle_;
  DriveInput stepInput_;
  long stepFrame_ = -1;
  int shownMode_ = -1;
  bool collected_ = false;
  std::vector<Ref<DriveButton>> buttons_;
  std::vector<Ref<SteeringWheel>> wheels_;
  std::vector<Vec3> wheelRest_;  // hub positions at rest, chassis space
  std::vector<Quat> wheelBase_;  // wheel rotations relative to the chassis at rest
  // What placeWheels last wrote to each wheel, and the pose it came from: an unchanged pose is
  // not written again (as long as the wheel still holds what was written).
  struct Placed {
    WheelPose pose;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    bool valid = false;
    // The steering part of the wheel's turn and the angle it was made from: a wheel that
    // spins but is not steered needs no new one.
    float steering = 0;
    Quat steer{1, 0, 0, 0};
    bool steerValid = false;
  };
  std::vector<Placed> placed_;
  mutable Ref<RigidBody> body_;
  static Ref<DrivingController> current_;
};

}  // namespace sc
