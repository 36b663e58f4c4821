// The on-screen driving controls as scene files write them: "DriveButton" with its role and
// label, "SteeringWheel" with its lock and return speed, each with the widget layout properties.
#include "vehicle/DriveControlTypes.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "platform/ComponentTypes.h"
#include "vehicle/DriveControls.h"

namespace sc {

namespace {

// Enumerations are lower-case in scene files.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::pair<std::string, DriveButton::Role>> roleNames() {
  std::vector<std::pair<std::string, DriveButton::Role>> out;
  for (auto r : kDriveRoles) out.emplace_back(lower(driveRoleName(r)), r);
  return out;
}

void describeButton(ComponentDescribe<DriveButton>& d) {
  d.names("role", &DriveButton::role, roleNames());
  d.text("label", &DriveButton::label);
}

void describeWheel(ComponentDescribe<SteeringWheel>& d) {
  d.number("maxAngle", &SteeringWheel::maxAngle, 0);
  d.number("returnSpeed", &SteeringWheel::returnSpeed, 0);
}

}  // namespace

void registerDriveControlTypes() {
  addComponentType<DriveButton>("DriveButton", true, describeButton);
  addComponentType<SteeringWheel>("SteeringWheel", true, describeWheel);
}

}  // namespace sc
