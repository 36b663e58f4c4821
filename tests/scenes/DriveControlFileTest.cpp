// The driving package's on-screen controls written in a scene file: roles by name, the widget
// layout, and a clear problem for a role that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"
#include "vehicle/DriveControls.h"

namespace sc {
namespace {

// The scene-file reader over a bare engine, fed from strings instead of disk. `files` is
// constructed from `engine` and `registry`, so both must stay declared above it. The registry is
// filled in the constructor body, before a test can register a scene that names a game behaviour.
struct Files {
  Engine engine;
  BehaviourRegistry registry;
  SceneFiles files{engine, registry, "assets"};
  std::vector<FileProblem> problems;
  Files() {
    engine.log().setEcho(false, false);
    registerGameBehaviours(registry);
  }
  // Puts the text in under a made-up path, then registers it as scene T. False means it was
  // refused, and the reasons are left in `problems`.
  bool scene(const std::string& text) {
    files.addSource("scenes/T.json", text);
    return files.registerScene("T", "scenes/T.json", problems);
  }
  std::string problemText() {
    std::string out;
    for (auto& p : problems) out += p.text() + "\n";
    return out;
  }
};

TEST(DriveControlFile, ButtonsAndWheelComeWithTheirRolesAndLayout) {
  Files f;
  ASSERT_TRUE(f.scene(R"({"objects": [{"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Gas", "components": [{"type": "DriveButton", "role": "throttle", "label": "GO",
                                       "anchor": [1, 0], "pivot": [1, 0], "position": [-20, 30], "size": [120, 180]}]},
      {"name": "Stop", "components": [{"type": "DriveButton", "role": "handbrake", "enabled": false}]},
      {"name": "Wheel", "components": [{"type": "SteeringWheel", "maxAngle": 180, "returnSpeed": 4,
                                         "size": [300, 300]}]}]}]})"))
      << f.problemText();
  f.engine.loadSceneNow("T");
  DriveButton& gas = *f.engine.scene().find("HUD/Gas")->getComponent<DriveButton>();
  EXPECT_EQ(gas.role, DriveButton::Role::Throttle);
  EXPECT_EQ(gas.label, "GO");
  // The file gives a single "anchor"; the test reads it back through anchorMax.
  EXPECT_EQ(gas.rect.anchorMax, Vec2(1, 0));
  EXPECT_EQ(gas.rect.position, Vec2(-20, 30));
  EXPECT_EQ(gas.rect.size, Vec2(120, 180));
  DriveButton& stop = *f.engine.scene().find("HUD/Stop")->getComponent<DriveButton>();
  EXPECT_EQ(stop.role, DriveButton::Role::Handbrake);
  // "enabled" is written on the component, so it is the component that is off, not its object.
  EXPECT_FALSE(stop.enabled());
  SteeringWheel& wheel = *f.engine.scene().find("HUD/Wheel")->getComponent<SteeringWheel>();
  EXPECT_EQ(wheel.maxAngle, 180);
  EXPECT_EQ(wheel.returnSpeed, 4);
}

TEST(DriveControlFile, AnUnknownRoleOrANegativeLockIsAProblemAtItsPointer) {
  Files f;
  // Both mistakes sit in one file, so the reader has to go on past the first to report the second.
  EXPECT_FALSE(f.scene(R"({"objects": [
      {"name": "A", "components": [{"type": "DriveButton", "role": "brakes"}]},
      {"name": "B", "components": [{"type": "SteeringWheel", "maxAngle": -10}]}]})"));
  std::string text = f.problemText();
  // Indexes in the pointer count from zero. The message lists every role in order, so adding or
  // renaming a role changes this text.
  EXPECT_NE(text.find("/objects/0/components/0/role: unknown name 'brakes' (did you mean 'brake'?); one of "
                      "throttle, brake, left, right, handbrake"),
            std::string::npos)
      << text;
  // Just the pointer is pinned here; the wording of the message may change.
  EXPECT_NE(text.find("/objects/1/components/0/maxAngle"), std::string::npos) << text;
}

}  // namespace
}  // namespace sc
