// The follow camera and the operator pad.
#include <gtest/gtest.h>

#include "engine/BulletWorld.h"
#include "platform/Physics.h"
#include "tests/support/Harness.h"
#include "vehicle/FollowCamera.h"
#include "vehicle/OperatorPad.h"

namespace sc {
namespace {

struct Chase : test::Harness {
  FollowCamera* cam = nullptr;
  Transform* truck = nullptr;
  Chase() {
    load("Chase", [this](Scene& s) {
      auto& t = s.createObject("Truck");
      t.transform().setPosition({10, 0, 5});
      t.transform().setEulerAngles({0, 90, 0});  // heading +X
      truck = &t.transform();
      auto& c = s.createObject("Camera");
      c.transform().setPosition({0, 50, 0});
      cam = &c.addComponent<FollowCamera>();
      cam->distance = 30;
      cam->height = 15;
    });
  }
  Transform& camT() { return cam->transform(); }
};

TEST(FollowCamera, JoinsANewTargetBehindAndAboveItLookingAtIt) {
  Chase c;
  c.cam->target = Ref<Transform>(c.truck);
  c.frames(1);
  Vec3 p = c.camT().position();
  EXPECT_NEAR(p.x, 10 - 30, 1e-4f);
  EXPECT_NEAR(p.y, 15, 1e-4f);
  EXPECT_NEAR(p.z, 5, 1e-4f);
  Vec3 look = glm::normalize(c.truck->position() - p);
  EXPECT_NEAR(glm::dot(c.camT().forward(), look), 1.0f, 1e-5f);
  EXPECT_NEAR(c.camT().right().y, 0.0f, 1e-5f);  // no roll
}

TEST(FollowCamera, CatchesUpSmoothlyOrSnapsWithoutSmoothing) {
  Chase c;
  c.cam->target = Ref<Transform>(c.truck);
  c.frames(1);
  c.truck->setPosition({40, 0, 5});  // jumps 30 m ahead
  c.frames(1);
  float x1 = c.camT().position().x;
  EXPECT_GT(x1, -20.0f);
  EXPECT_LT(x1, 10.0f);  // part of the way
  c.frames(120);
  EXPECT_NEAR(c.camT().position().x, 10.0f, 0.05f);  // caught up
  c.cam->smoothing = 0;
  c.truck->setPosition({100, 0, 5});
  c.frames(1);
  EXPECT_NEAR(c.camT().position().x, 70.0f, 1e-4f);
  // Paused (time scale 0) a smooth camera holds still.
  c.cam->smoothing = 4;
  c.engine.time().setTimeScale(0);
  c.truck->setPosition({200, 0, 5});
  c.frames(10);
  EXPECT_NEAR(c.camT().position().x, 70.0f, 1e-4f);
}

// A wall between the truck and where the camera would be: the camera comes in in front of it
// (never behind it), ignores the truck's own body and a part of it with a body of its own (a
// bucket on the ray), and eases back out once the wall is gone.
TEST(FollowCamera, StaysOutOfWallsAndEasesBackOut) {
  test::Harness h;
  installBulletPhysics(h.engine);
  FollowCamera* cam = nullptr;
  GameObject* wall = nullptr;
  h.load("Street", [&](Scene& s) {
    auto& t = s.createObject("Truck");  // heading +Z, its own body round the ray's start
    t.addComponent<BoxCollider>().size = {2.5f, 4, 6};
    t.addComponent<RigidBody>().setKinematic(true);
    auto& bucket = s.createObject("Bucket", &t.transform());
    bucket.transform().setLocalPosition({0, 3, -4});
    bucket.addComponent<BoxCollider>().size = {2, 2, 2};
    bucket.addComponent<RigidBody>().setKinematic(true);
    wall = &s.createObject("Wall");
    wall->transform().setPosition({0, 5, -12});
    wall->addComponent<BoxCollider>().size = {40, 10, 1};
    auto& c = s.createObject("Camera");
    cam = &c.addComponent<FollowCamera>();
    cam->distance = 30;
    cam->height = 15;
    cam->target = Ref<Transform>(&t.transform());
  });
  h.frames(3);
  Vec3 p = cam->transform().position();
  EXPECT_GT(p.z, -11.5f) << "behind the wall";
  EXPECT_LT(p.z, -9.0f) << "pulled in further than the wall";
  wall->setActive(false);
  h.frames(1);
  EXPECT_LT(cam->transform().position().z, p.z);     // on its way out
  EXPECT_GT(cam->transform().position().z, -30.0f);  // not all at once
  h.frames(240);
  EXPECT_NEAR(cam->transform().position().z, -30.0f, 0.05f);
  EXPECT_NEAR(cam->transform().position().y, 15.0f, 0.05f);
  EXPECT_EQ(h.errors(), 0);
}

// The two follow distances a driver toggles between (30 and 35) become a close view and a wide
// one; without a close view the numbers are metres.
TEST(FollowCamera, ACloseViewBringsTheNearerFollowDistanceRightInAndLeavesTheWideOneAsItIs) {
  struct Case {
    float closeDistance, distance, height;
    Vec2 placed;
    float closeAt = 30, wideAt = 35;
  } cases[] = {
      {7, 30, 15, {7, 3}},
      {7, 25, 12, {7, 3}},  // at or under closeAt: close in
      {7, 35, 17, {35, 17}},
      {7, 40, 20, {40, 20}},           // at or past wideAt: the numbers themselves
      {7, 32.5f, 16, {19.75f, 9.5f}},  // between: on the way out
      {0, 30, 15, {30, 15}},           // no close view
      {7, 35, 17, {7, 3}, 35, 30},     // the farther number as the close view
      {7, 30, 15, {30, 15}, 35, 30},
  };
  for (const Case& k : cases) {
    Chase c;
    c.cam->closeAt = k.closeAt;
    c.cam->wideAt = k.wideAt;
    c.cam->closeDistance = k.closeDistance;
    c.cam->closeHeight = 3;
    c.cam->distance = k.distance;
    c.cam->height = k.height;
    c.cam->target = Ref<Transform>(c.truck);
    c.frames(1);
    Vec3 p = c.camT().position();
    EXPECT_NEAR(p.x, 10 - k.placed.x, 1e-4f) << k.closeDistance << " " << k.distance;
    EXPECT_NEAR(p.y, k.placed.y, 1e-4f) << k.closeDistance << " " << k.distance;
  }
}

// Close in, a moving target is followed more tightly: it keeps about its size on screen.
TEST(FollowCamera, CloseInItTrailsAMovingTargetByLessThanFarOut) {
  auto lag = [](float closeDistance) {
    Chase c;
    c.cam->closeDistance = closeDistance;
    c.cam->closeHeight = 3;
    c.cam->target = Ref<Transform>(c.truck);
    c.frames(1);
    for (int i = 0; i < 120; ++i) {  // 10 m/s along +X for two seconds
      c.truck->setPosition(c.truck->position() + Vec3(10.0f / 60, 0, 0));
      c.frames(1);
    }
    return c.truck->position().x - c.camT().position().x - c.cam->placement().x;
  };
  const float farLag = lag(0), closeLag = lag(7);
  EXPECT_GT(farLag, 2.0f);
  EXPECT_LT(closeLag, farLag / 2);
  EXPECT_GT(closeLag, 0.0f);
}

TEST(FollowCamera, WithoutATargetItStaysPut) {
  Chase c;
  c.frames(5);
  EXPECT_EQ(c.camT().position(), Vec3(0, 50, 0));
  c.cam->target = Ref<Transform>(c.truck);
  c.frames(1);
  c.engine.scene().find("Truck")->destroy();
  c.frames(1);
  Vec3 held = c.camT().position();
  c.frames(3);
  EXPECT_EQ(c.camT().position(), held);
  EXPECT_EQ(c.errors(), 0);
}

TEST(OperatorPad, AHeldPadKeyReadsHeldAndItsReleaseLastsOneFrame) {
  test::Harness h;
  h.load("Pad", [](Scene& s) {
    auto& pad = s.createObject("Pad");
    auto& b = s.createObject("Up", &pad.transform()).addComponent<PadButton>();
    b.key = KeyCode::I;
  });
  Input& in = h.engine.input();
  PadButton& up = *h.engine.scene().find("Pad/Up")->getComponent<PadButton>();
  in.beginFrame();
  OperatorPad::setHeld(in, up, true);
  h.engine.frame(1.0f / 60);
  EXPECT_TRUE(OperatorPad::held(in, KeyCode::I));
  h.frames(3);  // held across frames until let go
  EXPECT_TRUE(OperatorPad::held(in, KeyCode::I));
  EXPECT_FALSE(OperatorPad::releasedThisFrame(in, KeyCode::I));
  in.beginFrame();
  OperatorPad::setHeld(in, up, false);
  h.engine.frame(1.0f / 60);
  EXPECT_FALSE(OperatorPad::held(in, KeyCode::I));
  EXPECT_TRUE(OperatorPad::releasedThisFrame(in, KeyCode::I));
  h.frames(1);
  EXPECT_FALSE(OperatorPad::releasedThisFrame(in, KeyCode::I));
  // A hidden pad cannot be pressed; the keyboard mapping of the same key still works alongside.
  h.engine.scene().find("Pad")->setActive(false);
  OperatorPad::setHeld(in, up, true);
  EXPECT_FALSE(in.getKey(KeyCode::I));
  OperatorPad::press(in, KeyCode::I);
  in.setKey(KeyCode::I, true, InputSource::Keyboard);
  OperatorPad::release(in, KeyCode::I);
  EXPECT_TRUE(in.getKey(KeyCode::I));
}

}  // namespace
}  // namespace sc
