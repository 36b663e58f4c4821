/*
 * Checks two objectives driven by trigger events: trails laid behind a roller, and a barrier that
 * plays clips. A trail needs the drum on the marked area and the roller moving forward fast
 * enough; it rides as a child of the roller and is detached in place when the roller stops. The
 * barrier opens when the car enters and schedules its closing when the car leaves. Each fixture
 * runs one frame after building its scene, before a test sends events.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "objectives/Barreier.h"
#include "objectives/PlougherSection.h"
#include "objectives/TriggerCheck.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using test::GameRig;

// Sets a controller's speed value (velocity in m/s times 3), forward or backward along its heading.
void drive(DrivingController& c, float speedValue, bool backward = false) {
  // A speed value of 5 gives 5 / 3, about 1.67 m/s, along the heading; backward flips the sign of
  // the vector but not the heading.
  Vec3 v = c.transform().forward() * (speedValue / 3) * (backward ? -1.0f : 1.0f);
  c.gameObject().getComponent<RigidBody>()->setVelocity(v);
}

// The roller: a vehicle laying trails, the marked area and a second, unrelated area.
struct Paving {
  GameRig w;
  DrivingController* roller = nullptr;
  Collider* drum = nullptr;
  TriggerCheck *area = nullptr, *otherArea = nullptr;
  PlougherSection* plough = nullptr;
  Ref<GameObject> templ;

  Paving() {
    w.open([this](Scene&) {
      // Must be created before OtherArea, because the plough follows the first marked area and
      // ignores the flag of the other.
      area = &w.goal<TriggerCheck>("MarkedArea");
      GameObject& v = w.object("Roller");
      v.transform().setPosition({5, 0, 10});
      // Away from the origin and turned by 30 degrees, the roller has a pose in which local and
      // world values differ, so mixing them up would show when the trail is attached or detached.
      v.transform().setEulerAngles({0, 30, 0});
      v.addComponent<RigidBody>();
      roller = &v.addComponent<DrivingController>();
      drum = &w.body("Drum", "rollar", &v.transform());
      templ = Ref<GameObject>(w.object("Trail"));
      templ->addComponent<TrailRenderer>().setEnabled(false);
      plough = &w.goal<PlougherSection>("Plough");
      plough->Parent = Ref<GameObject>(v);
      plough->TheTrail = templ;
      otherArea = &w.goal<TriggerCheck>("OtherArea");
    });
    w.frames(1);
  }
  int trails() {
    int n = 0;
    // Copies carry the template's name, so the template itself has to be left out by address.
    for (auto& o : w.scene().objects()) n += o->name() == "Trail" && o.get() != templ.tryGet();
    return n;
  }
};

TEST(TrailLaying, ForwardOnTheAreaLaysOneTrailThatStaysBehindWhenStopping) {
  Paving t;
  drive(*t.roller, 5);
  t.w.frames(5);
  EXPECT_EQ(t.trails(), 0);  // the roller is not on the area yet
  t.w.enter(*t.area, *t.drum);
  // Five frames with the conditions met must still give one trail, not one per frame.
  t.w.frames(5);
  ASSERT_EQ(t.trails(), 1);
  GameObject& trail = t.plough->lastTrail().get();
  EXPECT_EQ(trail.transform().parent(), &t.roller->transform());
  EXPECT_TRUE(trail.getComponent<TrailRenderer>()->enabled());
  EXPECT_NEAR(glm::distance(trail.transform().localPosition(), Vec3(0.02f, -1.332f, 2.34f)), 0, 1e-5);
  // A quaternion and its negative describe the same rotation, hence the absolute value: a dot
  // product of 1 or -1 is a match.
  EXPECT_NEAR(std::abs(glm::dot(trail.transform().localRotation(), fromEuler({-87.577f, -110.106f, 20.193f}))), 1,
              1e-5);

  // Leaving the area does not end the trail; stopping does, and it stays where it was.
  t.w.exit(*t.area, *t.drum);
  t.w.frames(3);
  EXPECT_EQ(trail.transform().parent(), &t.roller->transform());
  Vec3 where = trail.transform().position();
  t.w.enter(*t.area, *t.drum);
  drive(*t.roller, 0);
  t.w.frames(1);
  EXPECT_EQ(trail.transform().parent(), nullptr);
  EXPECT_NEAR(glm::distance(trail.transform().position(), where), 0, 1e-4);
  // Moves the roller far away by hand; a trail still attached would be carried along with it.
  t.roller->transform().setPosition({50, 0, 50});
  t.w.frames(2);
  EXPECT_NEAR(glm::distance(trail.transform().position(), where), 0, 1e-4);

  drive(*t.roller, 5);
  t.w.frames(2);
  EXPECT_EQ(t.trails(), 2);
  EXPECT_NE(t.plough->lastTrail().tryGet(), &trail);
  EXPECT_EQ(t.w.errors(), 0);
}

TEST(TrailLaying, ReversingOrSpeedOneNeverStartsATrail) {
  Paving t;
  t.w.enter(*t.area, *t.drum);
  drive(*t.roller, 8, true);
  t.w.frames(5);
  EXPECT_EQ(t.trails(), 0);
  // A value of exactly 1 is too slow, while 5 starts a trail in the other tests.
  drive(*t.roller, 1);
  t.w.frames(5);
  EXPECT_EQ(t.trails(), 0);
}

TEST(TrailLaying, OnlyTheFirstMarkedAreaCounts) {
  Paving t;
  t.w.enter(*t.otherArea, *t.drum);
  EXPECT_TRUE(t.otherArea->PerformFunction);
  drive(*t.roller, 5);
  t.w.frames(5);
  EXPECT_EQ(t.trails(), 0);
}

// A barrier with two one-second clips, turning from 0 to 80 degrees and back, and a car whose
// bumper is a child collider with the same tag.
struct Gate {
  GameRig w;
  Barreier* gate = nullptr;
  LegacyAnimation* anim = nullptr;
  Collider *car = nullptr, *bumper = nullptr;
  Gate() {
    auto& open = w.engine.assets().add<AnimationClip>("Open");
    open.tracks.push_back(Track{Track::Property::Euler, "", {{0, {0, 0, 0}}, {1, {0, 0, 80}}}});
    auto& close = w.engine.assets().add<AnimationClip>("Close");
    close.tracks.push_back(Track{Track::Property::Euler, "", {{0, {0, 0, 80}}, {1, {0, 0, 0}}}});
    w.open([this, &open, &close](Scene&) {
      gate = &w.goal<Barreier>("Gate");
      anim = &gate->gameObject().addComponent<LegacyAnimation>();
      // The order matters: entry 0 is played on arrival and entry 1 on closing.
      gate->barrierAnimation.push_back(Ref<AnimationClip>(open));
      gate->barrierAnimation.push_back(Ref<AnimationClip>(close));
      GameObject& v = w.object("Car", "Truck");
      car = &v.addComponent<BoxCollider>();
      v.addComponent<DrivingController>();
      bumper = &w.body("Bumper", "Truck", &v.transform());
    });
    w.frames(1);
  }
};

TEST(Barrier, OpensOnArrivalAndClosesSevenSecondsAfterLeaving) {
  Gate t;
  // The bumper shares the car's tag but not its object, and it must not open the gate.
  t.w.enter(*t.gate, *t.bumper);
  EXPECT_EQ(t.anim->playCount(), 0);
  t.w.enter(*t.gate, *t.car);
  EXPECT_EQ(t.anim->lastPlayed(), "Open");
  t.w.exit(*t.gate, *t.car);
  t.w.seconds(3);
  t.w.enter(*t.gate, *t.car);  // back within 7 s: opens again
  EXPECT_EQ(t.anim->playCount(), 2);
  // Closing stays due 7 s after the exit, and coming back at 3 s does not postpone it: at 3 + 3.9
  // = 6.9 s the gate is still open, and at 7.1 s Close has played.
  t.w.seconds(3.9f);
  EXPECT_EQ(t.anim->lastPlayed(), "Open");
  t.w.seconds(0.2f);
  EXPECT_EQ(t.anim->lastPlayed(), "Close");
  EXPECT_EQ(t.w.errors(), 0);
}

TEST(Barrier, GateWithoutItsSecondClipLogsTheMissingEntry) {
  Gate t;
  // Only entry 0 remains, so the delayed closing asks for index 1, plays nothing and logs the
  // list's name with the index.
  t.gate->barrierAnimation.items().pop_back();
  t.w.exit(*t.gate, *t.car);
  t.w.seconds(7.1f);
  EXPECT_EQ(t.anim->playCount(), 0);
  EXPECT_TRUE(t.w.engine.log().contains("index 1 past the end of list 'barrierAnimation'"));
}

}  // namespace
}  // namespace sc
