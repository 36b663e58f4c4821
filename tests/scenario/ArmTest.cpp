// The arm controller on the crane rig: the cockpit turns until the bearing matches, the slide and
// tilt set the reach, the head goes down, all through the game manager's pad keys, until the jack
// (or the load it carries) is inside the target.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/BotControllers.h"
#include "tests/scenario/ScenarioFixture.h"

namespace sc {
namespace {

using namespace test;

constexpr const char* kTurret = "Machine/Body/Turret";
constexpr const char* kInner = "Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe";
constexpr const char* kHead = "Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead";
const std::string kLoadPath = std::string(kJackPath) + "/Load";

// A pose of the arm: the cockpit's turn from where it stands (degrees about world up), the main
// pipe's tilt, the inner pipe's slide and the head's height, in the rig's own units.
struct Pose {
  float turn, tilt, slide, head;
};

// Where `what` would be with the arm in `pose`; the arm is left as it was.
Vec3 positionIn(Scene& s, Pose pose, const std::string& what) {
  Transform& turret = s.find(kTurret)->transform();
  Transform& pipe = s.find(kArmPath)->transform();
  Transform& inner = s.find(kInner)->transform();
  Transform& head = s.find(kHead)->transform();
  const Quat turretRot = turret.localRotation(), pipeRot = pipe.localRotation();
  const Vec3 innerPos = inner.localPosition(), headPos = head.localPosition();
  turret.rotate({0, 1, 0}, pose.turn, Space::World);
  pipe.setLocalEulerAngles({0, pose.tilt, 0});
  inner.setLocalPosition({pose.slide, innerPos.y, innerPos.z});
  head.setLocalPosition({headPos.x, headPos.y, pose.head});
  Vec3 at = s.find(what)->transform().position();
  turret.setLocalRotation(turretRot);
  pipe.setLocalRotation(pipeRot);
  inner.setLocalPosition(innerPos);
  head.setLocalPosition(headPos);
  return at;
}

GameObject& box(Scene& s, const char* name, Vec3 at, float size, float yaw = 25) {
  GameObject& o = s.createObject(name);
  o.transform().setPosition(at);
  o.transform().setEulerAngles({0, yaw, 0});
  o.addComponent<BoxCollider>().size = Vec3(size);
  return o;
}

// Switches itself off and shows the load once the jack comes near, as a pickup does.
class Pickup : public Behaviour {
  SC_BEHAVIOUR(Pickup)

 public:
  static void describe(Describe<Pickup>&) {}
  float radius = 2;
  void update() override {
    GameObject& jack = *gameObject().scene().find(kJackPath);
    if (glm::length(jack.transform().position() - transform().position()) > radius) return;
    gameObject().scene().find(kLoadPath)->setActive(true);
    gameObject().setActive(false);
  }
};

class ArmTest : public ScenarioTest {
 public:
  using ScenarioTest::part;

 protected:
  bool inside(const std::string& target, const std::string& what) {
    Scene& s = h.engine.scene();
    return insideCollider(*s.find(target)->getComponent<Collider>(), s.find(what)->transform().position());
  }
  void expectKeysReleased() {
    for (KeyCode k : {kTurnLeft, kTurnRight, kTiltUp, kTiltDown, kSlideOut, kSlideIn, kHeadDown, kHeadUp})
      EXPECT_FALSE(h.engine.input().getKey(k)) << keyName(k);
  }
};

TEST_F(ArmTest, BringsTheJackIntoTargetsAllAround) {
  struct Case {
    const char* name;
    Pose pose;
    float size;
    float timeout;
    std::function<void(ArmTest&)> check;
  };
  const std::vector<Case> cases = {
      {"ahead and to the right", {35, 20, -1.0f, 0.03f}, 1.0f, 20, nullptr},
      {"to the left, close in", {-50, 25, -0.3f, 0.08f}, 1.0f, 20, nullptr},
      // 170 degrees at 10 degrees a second.
      {"behind the truck", {170, 12, -1.3f, 0.06f}, 1.0f, 40, nullptr},
      // At the starting tilt the slide runs out before the reach is right: the tilt takes over.
      {"beyond the slide at this tilt",
       {-20, 2, -1.5f, 0.0999f},
       0.8f,
       30,
       [](ArmTest& t) { EXPECT_LE(t.part(kInner).localPosition().x, -1.49f); }},
      // The head stops at its lowest while the jack is still too high: the tilt brings it down.
      {"below the lowest head",
       {5, 2, -1.2f, -0.02f},
       0.8f,
       30,
       [](ArmTest& t) { EXPECT_LE(t.part(kHead).localPosition().z, -0.015f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extra = [&c](Scene& s) { box(s, "Target", positionIn(s, c.pose, kJackPath), c.size); };
    RunOutcome r = run("load Game\nwait 0.1\narm_to Target timeout " + std::to_string(c.timeout) + "\nwait 0.1\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(inside("Target", kJackPath));
    EXPECT_LT(r.frames, static_cast<long>(c.timeout * 60));
    expectKeysReleased();
    if (c.check) c.check(*this);
    EXPECT_EQ(h.errors(), 0);
  }
}

// A pickup switches itself off when the jack arrives, which ends the command; the load then
// shows on the jack and is brought into the drop place.
TEST_F(ArmTest, APickupThenTheLoadIntoItsDropPlace) {
  extra = [](Scene& s) {
    box(s, "Pickup", positionIn(s, {60, 15, -1.2f, 0.0f}, kJackPath), 1.2f).addComponent<Pickup>();
    box(s, "Drop", positionIn(s, {-40, 18, -0.9f, 0.02f}, kLoadPath), 1.5f);
  };
  RunOutcome r = run(R"(load Game
wait 0.1
arm_to Pickup timeout 30
expect inactive Pickup
expect active )" + kLoadPath +
                     R"(
arm_to Drop bring )" +
                     kLoadPath + R"( timeout 40
wait 0.1
)");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(inside("Drop", kLoadPath));
  EXPECT_FALSE(inside("Drop", kJackPath));  // the load, not the jack above it
  expectKeysReleased();
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(ArmTest, OutOfReachFailsWithWhereTheArmGotTo) {
  extra = [](Scene& s) { box(s, "Far", {60, 1, 40}, 1.0f); };
  RunOutcome r = run("load Game\nwait 0.1\narm_to Far timeout 40\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 3);
  // Slide out and tilt down both at their limits: it says so long before the timeout.
  EXPECT_NE(r.message.find("the arm cannot get any closer: bearing "), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(" m, height "), std::string::npos) << r.message;
  EXPECT_LT(r.frames, 20 * 60);
  expectKeysReleased();
}

TEST_F(ArmTest, NeedsAStartedGameManagerAndAJack) {
  extra = [](Scene& s) { box(s, "Target", {12, 4, 0}, 1.0f); };
  RunOutcome early = run("load Game\narm_to Target\n");
  EXPECT_FALSE(early.ok);
  EXPECT_NE(early.message.find("no game manager has started in this scene"), std::string::npos) << early.message;

  extra = [](Scene& s) {
    box(s, "Target", {12, 4, 0}, 1.0f);
    s.find(kJackPath)->setTag("Untagged");
  };
  RunOutcome untagged = run("load Game\nwait 0.1\narm_to Target\n");
  EXPECT_FALSE(untagged.ok);
  EXPECT_NE(untagged.message.find("no object tagged 'jeck' below pipeHead"), std::string::npos) << untagged.message;

  RunOutcome given = run("arm_to Target jack " + std::string(kJackPath) + " timeout 0.5\n");
  EXPECT_FALSE(given.ok);
  EXPECT_NE(given.message.find("timed out after 0.5 s (bearing "), std::string::npos) << given.message;
}

}  // namespace
}  // namespace sc
