#pragma once
// The on-screen driving controls: arrow / pedal buttons and a steering wheel. They are widgets;
// the window backend draws them and tells them when a finger is on them (setHeld, grab / turnTo /
// release); headless bots and tests call the same. The driving controller reads them.
#include <string>

#include "platform/Ui.h"

namespace sc {

class DriveButton : public Widget {
 public:
  enum class Role { Throttle, Brake, Left, Right, Handbrake };
  Role role = Role::Throttle;
  std::string label;

  // Held while a finger (or the mouse) is on it.
  bool held() const { return held_; }
  void setHeld(bool held) { held_ = held; }
  // Held and usable: a hidden or disabled button does not drive.
  bool pressed() const { return held_ && isActiveAndEnabled(); }

  std::string typeName() const override { return "DriveButton"; }

 protected:
  void onDeactivated() override { held_ = false; }  // a hidden button lets go

 private:
  bool held_ = false;
};

// Every role, in the order of the enumeration; scene files write them lower-case.
inline constexpr DriveButton::Role kDriveRoles[] = {DriveButton::Role::Throttle, DriveButton::Role::Brake,
                                                    DriveButton::Role::Left, DriveButton::Role::Right,
                                                    DriveButton::Role::Handbrake};
const char* driveRoleName(DriveButton::Role r);

// A wheel turned by dragging: value -1 (full left) .. 1 (full right). Let go, it returns to the
// centre at `returnSpeed` (full turns of the value per second, in unscaled time).
class SteeringWheel : public Widget {
 public:
  float maxAngle = 270;      // degrees the drawn wheel turns at full lock
  float returnSpeed = 2.5f;  // value per second back to 0 once let go

  float value() const { return value_; }
  void setValue(float v);
  // The drawn wheel's angle in degrees, positive clockwise.
  float angle() const { return value_ * maxAngle; }
  bool grabbed() const { return grabbed_; }
  void grab() { grabbed_ = true; }
  // While grabbed: the wheel is turned to `degrees` (clamped to the lock).
  void turnTo(float degrees);
  void release() { grabbed_ = false; }
  // Springs back toward the centre while not grabbed; the driving controller calls it per frame.
  void advance(float unscaledDelta);

  std::string typeName() const override { return "SteeringWheel"; }

 protected:
  void onDeactivated() override {
    grabbed_ = false;
    value_ = 0;
  }

 private:
  float value_ = 0;
  bool grabbed_ = false;
};

}  // namespace sc
