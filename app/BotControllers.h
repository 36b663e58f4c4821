#pragma once
// Controllers that play the way a player does, for scenarios and bots. Each is asked once per
// frame, before the frame runs, what to do in it; each reads the world afresh every time.
//   WaypointFollower  drives the current vehicle to a point on the ground
//   VehicleStopper    brakes it to a standstill without engaging reverse
//   ArmController     works the crane truck's arm with the operator pad keys only, until the
//                     jack (or the load it carries) is inside a target volume
#include <string>

#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Physics.h"

namespace sc {

class DrivingController;

// Heading error in degrees (-180..180] from `forward` to the direction from `from` to `to`, in
// the ground plane: positive when the point lies to the right, the way a positive steer turns
// (+Z toward +X).
float headingError(Vec3 from, Vec3 forward, Vec3 to);
// The speed value of a driving controller (m/s * 3) as km/h.
float kmhOf(const DrivingController& c);

class WaypointFollower {
 public:
  struct Goal {
    float x = 0, z = 0;
    float speedKmh = 20;  // cruising speed
    float within = 3;     // arrival radius, metres in the ground plane
  };
  explicit WaypointFollower(Goal goal) : goal_(goal) {}

  // Writes the controller's inputs for the coming frame, or returns true (inputs at rest) when
  // the vehicle is within the radius.
  bool update(DrivingController& c);
  float distance() const { return distance_; }
  float heading() const { return heading_; }

 private:
  Goal goal_;
  float distance_ = 0, heading_ = 0;
};

class VehicleStopper {
 public:
  // Writes brake inputs for the coming frame, or returns true (inputs at rest) once the vehicle
  // stands still.
  bool update(DrivingController& c);
};

// Whether a world point lies inside a collider's volume (box, sphere, capsule; a mesh by its
// bounds), its world centre and the half extents of its world bounding box.
bool insideCollider(const Collider& c, Vec3 world);
Vec3 colliderCenter(const Collider& c);
Vec3 colliderHalfExtents(const Collider& c);

// Brings a point of the arm into a target volume. Three errors are measured each frame from
// world positions: the bearing of the point from the pivot against the target's (degrees), the
// reach (horizontal distance from the pivot) against the target's, and the height against the
// target's centre. They are worked in that order, each with its keys in order of preference:
// bearing by the turn; reach by the slide, then the tilt; height by the pipe head, then the
// tilt. What a key does is learned by pressing it and watching the errors: a key whose press
// moves nothing is at its limit, a key that moves an error the wrong way gives way to its
// partner, an axis that overshoots zero twice hands over to its next pair of keys.
class ArmController {
 public:
  enum Pair { Turn, Tilt, Slide, Head };
  struct Keys {
    // For each pair, two keys that move it opposite ways (which is which is not assumed).
    KeyCode keys[4][2] = {};
  };
  enum class State { Working, Inside, TargetGone, Stuck };

  ArmController(Keys keys, Transform& pivot, GameObject& target, Collider& volume, Transform& point);

  // Measures, then chooses the key to hold during the coming frame (None when there is none).
  State update(KeyCode& hold);
  // The last measured errors, for messages: "bearing 3.2 deg, reach -0.40 m, height 1.10 m".
  std::string errors() const;

 private:
  enum Axis { Bearing, Reach, Height, kAxes };
  struct Measure {
    float e[kAxes] = {0, 0, 0};
    Vec3 local{0, 0, 0};  // the point in the pivot's parent space: moves only with the arm
  };
  Measure measure() const;
  bool chooseKey(int axis, float e, int& pair, int& side) const;
  bool usable(int axis) const;

  Keys keys_;
  Ref<Transform> pivot_;
  Ref<GameObject> target_;
  Ref<Collider> volume_;
  Ref<Transform> point_;
  float tol_[kAxes] = {1, 1, 1};
  Measure last_;
  bool measured_ = false;
  // What the key held last frame was.
  int lastPair_ = -1, lastSide_ = 0;
  // Learned per key: the change of each error in one frame (0: not known yet).
  float effect_[4][2][kAxes] = {};
  bool tried_[4][2] = {};
  int still_[4][2] = {};          // frames in a row the key moved nothing
  bool blocked_[4][2] = {};       // at a limit (or the game is frozen)
  int crossings_[kAxes][4] = {};  // zero crossings of an axis while worked by a pair
  bool handedOver_[kAxes][4] = {};
  int axis_ = -1;             // the axis being worked
  bool closingIn_ = false;    // working an axis that is already within its tolerance
  bool settled_[kAxes] = {};  // closed in as far as its steps go
};

}  // namespace sc
