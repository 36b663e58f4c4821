// The machines' button animations, the three per-frame followers and the bucket's curl.
#include <gtest/gtest.h>

#include <cmath>

#include "machines/ArrowDirection.h"
#include "machines/BucketCurl.h"
#include "machines/CraneScript.h"
#include "machines/DallaScript.h"
#include "machines/JeckScript.h"
#include "machines/RotateVehicle.h"
#include "machines/TyreRotation.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

// Builds small scenes by hand, runs frames or calls button handlers by name, then checks play
// counts, transforms and log lines. The setup lambda passed to load creates the objects, and later
// code mostly finds them again by hierarchy path. Handlers that depend on a lookup made at start
// need at least one frame to run first. The animation tests put the same states or clips on
// neighbouring objects, so a script that picks the wrong one shows up as a wrong count.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
// Same orientation (q and -q are one rotation).
void expectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f); }

// The states map names to empty clip references, which is enough here because the tests only count
// plays by state name.
Animator& animatorWith(GameObject& o, std::initializer_list<const char*> states) {
  auto& a = o.addComponent<Animator>();
  for (const char* s : states) a.states[s] = Ref<AnimationClip>();
  return a;
}

// A machine whose animated part is child 1 of child 0; decoy animators elsewhere catch a wrong
// lookup.
GameObject& machine(Scene& s, const char* name, std::initializer_list<const char*> states) {
  auto& m = s.createObject(name);
  animatorWith(m, states);
  auto& c0 = s.createObject("Body", &m.transform());
  animatorWith(c0, states);
  // Cab must be created before Part: it takes child index 0 and has no Animator, which leaves Part
  // at index 1, where the scripts look.
  s.createObject("Cab", &c0.transform());
  auto& part = s.createObject("Part", &c0.transform());
  animatorWith(part, states);
  return m;
}
// The path must exist and carry an Animator, since neither lookup is checked before it is
// dereferenced.
int plays(Scene& s, const char* path, const char* state) {
  return s.find(path)->getComponent<Animator>()->playCount(state);
}

struct Machines : ::testing::Test {
  test::Harness h;
  Scene& scene() { return h.engine.scene(); }
  template <class T>
  T& script(const char* path) {
    return *scene().find(path)->getComponent<T>();
  }
  // Goes through the engine instead of calling the method directly, so a missing reference inside
  // the handler becomes a log line the test can read and the test carries on.
  void call(Behaviour& b, const char* handler) { h.engine.callHandler(Ref<Behaviour>(&b), handler, {}); }
};

TEST_F(Machines, CraneAnimatesItsBoomSilently) {
  h.load("City_Scene", [](Scene& s) {
    auto& m = machine(s, "Crane", {"craneUp", "craneDown"});
    auto& o = s.createObject("Buttons");
    // Present so that the zero play count at the end means the script stays silent, not that it
    // had nothing to play on.
    o.addComponent<AudioSource>();
    o.addComponent<CraneScript>().crane = Ref<GameObject>(m);
  });
  // One frame lets the script's start run and find the animated part before any button is called.
  h.frames(1);
  auto& c = script<CraneScript>("Buttons");
  call(c, "upCrane");
  call(c, "upCrane");
  call(c, "downCrane");
  EXPECT_EQ(plays(scene(), "Crane/Body/Part", "craneUp"), 2);
  EXPECT_EQ(plays(scene(), "Crane/Body/Part", "craneDown"), 1);
  // Counts cannot be negative, so a zero sum means neither the root nor the body was animated.
  EXPECT_EQ(plays(scene(), "Crane", "craneUp") + plays(scene(), "Crane/Body", "craneUp"), 0);
  EXPECT_EQ(scene().find("Buttons")->getComponent<AudioSource>()->playCount(), 0);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Machines, JeckPlaysItsSoundThenTheStateEveryTime) {
  h.load("City_Scene", [](Scene& s) {
    auto& m = machine(s, "ForkLift", {"NewJeckUp", "NewJeckDown"});
    auto& o = s.createObject("Buttons");
    o.addComponent<AudioSource>();
    o.addComponent<JeckScript>().forkLift = Ref<GameObject>(m);
  });
  h.frames(1);
  auto& j = script<JeckScript>("Buttons");
  call(j, "UpJeck");
  call(j, "UpJeck");  // no memory of the position: raised again
  call(j, "DownJeck");
  // Two raises and one lowering give three sounds, one for each call.
  EXPECT_EQ(scene().find("Buttons")->getComponent<AudioSource>()->playCount(), 3);
  EXPECT_EQ(plays(scene(), "ForkLift/Body/Part", "NewJeckUp"), 2);
  EXPECT_EQ(plays(scene(), "ForkLift/Body/Part", "NewJeckDown"), 1);
  EXPECT_EQ(plays(scene(), "ForkLift", "NewJeckUp"), 0);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Machines, DallaAnimatesTheTruckItself) {
  h.load("City_Scene", [](Scene& s) {
    auto& truck = s.createObject("DallaTruck");
    Ref<AnimationClip> open(s.engine().assets().add<AnimationClip>("DallaOpen"));
    Ref<AnimationClip> close(s.engine().assets().add<AnimationClip>("DallaClose"));
    auto addClips = [&](GameObject& o) {
      auto& l = o.addComponent<LegacyAnimation>();
      l.clips.push_back(open);
      l.clips.push_back(close);
    };
    addClips(truck);
    auto& body = s.createObject("Body", &truck.transform());
    s.createObject("Cab", &body.transform());
    // Bed sits at child 1 of child 0, the place the other machines animate, and has the same
    // clips. Its zero count below shows that this script uses the truck's own component instead.
    addClips(s.createObject("Bed", &body.transform()));
    auto& o = s.createObject("Buttons");
    o.addComponent<AudioSource>();
    o.addComponent<DallaScript>().DallaTruck = Ref<GameObject>(truck);
  });
  h.frames(1);
  auto& d = script<DallaScript>("Buttons");
  call(d, "OpenDalla");
  auto& truckAnim = *scene().find("DallaTruck")->getComponent<LegacyAnimation>();
  EXPECT_EQ(truckAnim.lastPlayed(), "DallaOpen");
  call(d, "CloseDalla");
  EXPECT_EQ(truckAnim.lastPlayed(), "DallaClose");
  EXPECT_EQ(truckAnim.playCount(), 2);
  EXPECT_EQ(scene().find("DallaTruck/Body/Bed")->getComponent<LegacyAnimation>()->playCount(), 0);
  EXPECT_EQ(scene().find("Buttons")->getComponent<AudioSource>()->playCount(), 2);
  EXPECT_EQ(h.errors(), 0);
}

// The sound comes first: without an audio source the animation is never reached. A machine
// without the part at 0/1 fails its lookup at start and every button call after it.
TEST_F(Machines, MissingPiecesAreLoggedAndStopTheRestOfTheCall) {
  h.load("City_Scene", [](Scene& s) {
    auto& m = machine(s, "ForkLift", {"NewJeckUp", "NewJeckDown"});
    // Has no AudioSource on purpose; the fork lift itself is complete, so the missing sound is the
    // only thing that can stop the call.
    s.createObject("Jeck").addComponent<JeckScript>().forkLift = Ref<GameObject>(m);
    auto& flat = s.createObject("Flat");
    // The root can play craneUp but has no children. The zero count at the end therefore shows
    // that the script does not fall back to the root's Animator when the lookup fails.
    animatorWith(flat, {"craneUp"});
    s.createObject("Crane").addComponent<CraneScript>().crane = Ref<GameObject>(flat);
  });
  h.frames(1);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in CraneScript.start on 'Crane'"));
  call(script<JeckScript>("Jeck"), "UpJeck");
  EXPECT_TRUE(
      h.engine.log().contains("MissingReference in JeckScript.UpJeck on 'Jeck': unassigned AudioSource 'audio'"));
  EXPECT_EQ(plays(scene(), "ForkLift/Body/Part", "NewJeckUp"), 0);
  call(script<CraneScript>("Crane"), "upCrane");
  EXPECT_TRUE(h.engine.log().contains("MissingReference in CraneScript.upCrane on 'Crane'"));
  EXPECT_EQ(plays(scene(), "Flat", "craneUp"), 0);
  h.frames(2);  // the game goes on
}

TEST_F(Machines, RotateVehicleTurnsTwoDegreesEachFrameWhateverTheClock) {
  h.load("Menu", [](Scene& s) {
    auto& stand = s.createObject("Stand");
    stand.transform().setLocalEulerAngles(Vec3(0, 0, 30));  // tilted: the spin is about its own up
    auto& v = s.createObject("Vehicle", &stand.transform());
    v.transform().setLocalEulerAngles(Vec3(20, 0, 0));
    v.addComponent<RotateVehicle>();
  });
  Transform& v = scene().find("Stand/Vehicle")->transform();
  // Taken before the frames below, so each expected rotation is measured from this pose and not
  // from the previous check.
  const Quat start = v.localRotation();
  const Vec3 up = v.up();
  h.frames(30, 1.0f / 30.0f);  // one second at 30 fps: 60 degrees
  // Multiplying on the right turns about the vehicle's own up axis. With the turn on the left it
  // would be about the stand's up, which differs because the vehicle is pitched 20 degrees.
  expectSameRotation(v.localRotation(), start * angleAxis(60, Vec3(0, 1, 0)));
  expectNear(v.up(), up);
  h.frames(60, 1.0f / 60.0f);  // one second at 60 fps: 120 more
  expectSameRotation(v.localRotation(), start * angleAxis(180, Vec3(0, 1, 0)));
  h.engine.time().setTimeScale(0);  // paused: still turning
  // 45 frames at 2 degrees add 90 to the 180 already turned, giving 270.
  h.frames(45);
  expectSameRotation(v.localRotation(), start * angleAxis(270, Vec3(0, 1, 0)));
  expectNear(v.up(), up);
}

TEST_F(Machines, TyreRotationCopiesTheWorldRotation) {
  h.load("City_Scene", [](Scene& s) {
    auto& car = s.createObject("Car");
    car.transform().setEulerAngles(Vec3(0, 40, 0));
    auto& wheel = s.createObject("Wheel", &car.transform());
    auto& hub = s.createObject("Hub");
    // The hub is pitched differently from the car, so copying the wheel's local rotation instead
    // of its world rotation would fail the check.
    hub.transform().setEulerAngles(Vec3(10, 0, 0));
    auto& cap = s.createObject("Cap", &hub.transform());
    cap.addComponent<TyreRotation>().Tyre = Ref<GameObject>(wheel);
  });
  Transform& wheel = scene().find("Car/Wheel")->transform();
  for (float spin : {15.0f, 200.0f}) {
    wheel.setLocalEulerAngles(Vec3(spin, 0, 0));
    h.frames(1);
    expectSameRotation(scene().find("Hub/Cap")->transform().rotation(), wheel.rotation());
  }
}

// Scene setup is in open() and not in SetUp, because each test chooses whether the truck can be
// followed. The arrow starts with its own height, pitch and roll, all different from the truck's,
// so any of them being copied would show.
struct Arrow : Machines {
  void open(bool withVehicle) {
    h.load("City_Scene", [withVehicle](Scene& s) {
      // An inactive vehicle first in scene order: only the active one is followed.
      auto& parked = s.createObject("Parked");
      parked.addComponent<DrivingController>();
      parked.setActive(false);
      auto& truck = s.createObject("Truck");
      truck.transform().setPosition(Vec3(30, 12, -4));
      truck.transform().setEulerAngles(Vec3(15, 70, 0));  // uphill
      // Without this the only DrivingController is on the inactive Parked object, which must not
      // become the target.
      if (withVehicle) truck.addComponent<DrivingController>();
      auto& arrow = s.createObject("Arrow");
      arrow.transform().setPosition(Vec3(1, 5, 2));
      arrow.transform().setEulerAngles(Vec3(10, 0, 5));
      arrow.addComponent<ArrowDirection>();
    });
  }
  Transform& arrow() { return scene().find("Arrow")->transform(); }
  Transform& truck() { return scene().find("Truck")->transform(); }
};

TEST_F(Arrow, FollowsGroundPositionAndHeadingKeepingHeightPitchAndRoll) {
  open(true);
  h.frames(1);
  // The test never assigns target; the script has to find it by the end of the first frame.
  EXPECT_EQ(script<ArrowDirection>("Arrow").target, Ref<Transform>(truck()));
  // X and Z come from the truck at (30, 12, -4), while Y stays at the arrow's own 5.
  expectNear(arrow().position(), Vec3(30, 5, -4));
  expectNear(arrow().eulerAngles(), Vec3(10, 70, 5));
  // Moving the truck after the first frame shows that the arrow keeps following and does not just
  // copy the pose once.
  truck().setPosition(Vec3(-8, 40, 17));
  truck().setEulerAngles(Vec3(25, 200, 8));
  h.frames(1);
  expectNear(arrow().position(), Vec3(-8, 5, 17));
  expectNear(arrow().eulerAngles(), Vec3(10, 200, 5));
}

TEST_F(Arrow, WithoutAVehicleEveryFrameIsLoggedAndTheArrowStays) {
  open(false);
  // Three frames must give exactly three log lines, so a failed update neither stops the later
  // ones nor has its repeats merged.
  h.frames(3);
  EXPECT_EQ(
      h.engine.log().count("MissingReference in ArrowDirection.lateUpdate on 'Arrow': unassigned Transform 'target'"),
      3);
  expectNear(arrow().position(), Vec3(1, 5, 2));
}

// The bucket curls in at its speed once the load shows, about the pin, carrying the load round
// with it; it opens again when the load goes. The bucket's collider never moves.
TEST(BucketCurl, CurlsInWithALoadAndOpensWithout) {
  test::Harness h;
  // These pointers are filled inside the load lambda and used after it, so they hold only while
  // this scene stays loaded.
  BucketCurl* curl = nullptr;
  Transform *bucket = nullptr, *load = nullptr;
  h.load("Dig", [&](Scene& s) {
    GameObject& b = s.createObject("Bucket");
    b.transform().setPosition({0, 1, 4});
    b.addComponent<BoxCollider>();
    GameObject& plates = s.createObject("Curl", &b.transform());
    plates.transform().setLocalPosition({0, 0.3f, -0.1f});
    GameObject& mud = s.createObject("Mud", &b.transform());
    mud.transform().setLocalPosition({0, 0.3f, 0.5f});  // 0.6 m in front of the pin
    mud.setActive(false);
    curl = &plates.addComponent<BucketCurl>();
    curl->load = Ref<GameObject>(mud);
    curl->curledAngle = -60;
    curl->speed = 120;
    bucket = &b.transform();
    load = &mud.transform();
  });
  h.frames(30, 0.02f);
  EXPECT_EQ(curl->angle(), 0);  // empty: open

  load->gameObject().setActive(true);
  h.frames(10, 0.02f);  // 0.2 s at 120 degrees a second
  // 0.2 s times 120 degrees is 24, taken towards the negative curledAngle. The tolerance covers
  // rounding from adding up ten steps.
  EXPECT_NEAR(curl->angle(), -24, 1e-3f);
  // Another 0.8 s would add 96 degrees and pass -60, so the exact comparison that follows shows
  // the angle is clamped to its limit.
  h.frames(40, 0.02f);
  EXPECT_EQ(curl->angle(), -60);  // and no further
  expectSameRotation(curl->transform().localRotation(), angleAxis(-60, {1, 0, 0}));
  // The load went round the pin with the plates: 0.6 m out along the turned Z.
  const Vec3 out = angleAxis(-60, {1, 0, 0}) * Vec3(0, 0, 0.6f);
  // Turning (0, 0, 0.6) by -60 degrees about X gives about (0, 0.52, 0.3), so the load ends near
  // (0, 0.82, 0.2) in the bucket's space.
  expectNear(load->localPosition(), Vec3(0, 0.3f, -0.1f) + out);
  expectSameRotation(load->localRotation(), angleAxis(-60, {1, 0, 0}));
  // The collider is on the bucket object, so an unchanged bucket position and rotation mean it has
  // not moved either.
  expectNear(bucket->position(), {0, 1, 4});
  expectSameRotation(bucket->rotation(), Quat(1, 0, 0, 0));

  load->gameObject().setActive(false);  // dumped
  // 1.2 s at 120 degrees a second is 144 degrees of travel, more than enough to open the full 60.
  h.frames(60, 0.02f);
  EXPECT_EQ(curl->angle(), 0);
  // The load returns to its starting offset although it is inactive, so its pose must still be
  // updated while it is hidden.
  expectNear(load->localPosition(), {0, 0.3f, 0.5f});
  // Paused, it holds still.
  load->gameObject().setActive(true);
  h.engine.time().setTimeScale(0);
  // The load is showing, so with the clock running these ten frames would curl it to -24. Staying
  // at 0 shows that the curl follows scaled time, unlike RotateVehicle's spin.
  h.frames(10, 0.02f);
  EXPECT_EQ(curl->angle(), 0);
  EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace sc
