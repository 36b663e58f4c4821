// The goal pointer: turns toward the first active target, says how far it is, and hides when
// there is nothing to point at or the operator is at the arm.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GoalPointer.h"
#include "platform/Physics.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

TEST(GoalPointer, PointsAtTheFirstActiveTargetWithItsDistanceAndHidesWhenThereIsNone) {
  resetGameStatics();
  test::Harness h;
  GoalPointer* gp = nullptr;
  GameObject *near = nullptr, *far = nullptr;
  h.load("S", [&](Scene& s) {
    GameObject& truck = s.createObject("Truck");
    truck.transform().setPosition({10, 1, 10});
    truck.addComponent<RigidBody>();
    truck.addComponent<DrivingController>();
    near = &s.createObject("Next Stop");
    near->transform().setPosition({10, 0, -20});
    near->setActive(false);
    far = &s.createObject("Site");
    far->transform().setPosition({40, 0, 50});
    GameObject& root = s.createObject("Goal Pointer");
    gp = &root.addComponent<GoalPointer>();
    gp->arrow = Ref<GameObject>(&s.createObject("Arrow", &root.transform()));
    gp->distanceText = Ref<Text>(&s.createObject("Distance").addComponent<Text>());
    gp->targets = List<Ref<GameObject>>{Ref<GameObject>(near), Ref<GameObject>(far)};
  });
  h.frames(1);
  Transform& arrow = gp->arrow->transform();
  EXPECT_EQ(gp->currentTarget(), far);
  EXPECT_EQ(gp->distanceText->text, "50 m to go");  // 30 across, 40 along
  EXPECT_NEAR(arrow.position().y, 1 + gp->height, 1e-4);
  Vec3 f = arrow.forward();
  EXPECT_NEAR(f.x, 0.6f, 1e-3);
  EXPECT_NEAR(f.z, 0.8f, 1e-3);

  near->setActive(true);  // an earlier goal comes first
  h.frames(1);
  EXPECT_EQ(gp->distanceText->text, "30 m to go");
  EXPECT_NEAR(arrow.forward().z, -1, 1e-3);

  GameManagerScript::checkBool = true;  // at the arm: nothing to drive to
  h.frames(1);
  EXPECT_FALSE(gp->arrow->activeSelf());
  EXPECT_FALSE(gp->distanceText->gameObject().activeSelf());
  GameManagerScript::checkBool = false;
  near->setActive(false);
  far->setActive(false);
  h.frames(1);
  EXPECT_FALSE(gp->arrow->activeSelf());
  far->setActive(true);
  h.frames(1);
  EXPECT_TRUE(gp->arrow->activeSelf());
  EXPECT_EQ(h.errors(), 0);
  resetGameStatics();
}

}  // namespace
}  // namespace sc
