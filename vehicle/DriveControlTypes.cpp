// The on-screen driving controls as scene files write them: "DriveButton" with its role and
// label, "SteeringWheel" with its lock and return speed, each with the widget layout properties.
#include "vehicle/DriveControlTypes.h"

#include <cctype>
#include <string>
#include <vector>

#include "engine/SceneFileInternal.h"
#include "vehicle/DriveControls.h"

namespace sc {

namespace {

using json::Value;
using scenefile::Apply;
using scenefile::BuiltinProp;
using scenefile::BuiltinType;

constexpr DriveButton::Role kRoles[] = {DriveButton::Role::Throttle, DriveButton::Role::Brake, DriveButton::Role::Left,
                                        DriveButton::Role::Right, DriveButton::Role::Handbrake};

// Enumerations are lower-case in scene files.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

template <class C, class T>
BuiltinProp prop(const char* name, bool (*read)(const Value&, T&, std::string&), void (*set)(C&, const T&)) {
  return {name, [read, set](const Value& v, const AssetStore&, Apply& out, std::string& err) {
            T val{};
            if (!read(v, val, err)) return false;
            out = [set, val](Component& c) { set(static_cast<C&>(c), val); };
            return true;
          }};
}

bool readRole(const Value& v, DriveButton::Role& out, std::string& err) {
  std::vector<std::string> names;
  std::string all;
  for (auto r : kRoles) {
    names.push_back(lower(driveRoleName(r)));
    all += (all.empty() ? "" : ", ") + names.back();
  }
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (s == names[i]) {
        out = kRoles[i];
        return true;
      }
    err = "unknown name '" + s + "'" + json::suggest(s, names) + "; one of " + all;
    return false;
  }
  err = "expected one of " + all + ", got " + json::describe(v);
  return false;
}

bool readNonNegative(const Value& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out < 0) {
    err = "expected a number of 0 or more, got " + v.dump();
    return false;
  }
  return true;
}

}  // namespace

void registerDriveControlTypes() {
  {
    BuiltinType t;
    t.name = "DriveButton";
    t.create = [] { return std::unique_ptr<Component>(new DriveButton()); };
    t.props.push_back(prop<DriveButton, DriveButton::Role>("role", readRole,
                                                           [](DriveButton& b, const DriveButton::Role& r) { b.role = r; }));
    t.props.push_back(
        prop<DriveButton, std::string>("label", json::readString, [](DriveButton& b, const std::string& s) { b.label = s; }));
    scenefile::addBuiltin(std::move(t), true);
  }
  {
    BuiltinType t;
    t.name = "SteeringWheel";
    t.create = [] { return std::unique_ptr<Component>(new SteeringWheel()); };
    t.props.push_back(
        prop<SteeringWheel, float>("maxAngle", readNonNegative, [](SteeringWheel& w, const float& a) { w.maxAngle = a; }));
    t.props.push_back(prop<SteeringWheel, float>("returnSpeed", readNonNegative,
                                                 [](SteeringWheel& w, const float& s) { w.returnSpeed = s; }));
    scenefile::addBuiltin(std::move(t), true);
  }
}

}  // namespace sc
