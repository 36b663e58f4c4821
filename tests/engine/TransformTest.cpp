/*
 * Checks transform arithmetic and hierarchy rules against hand-worked poses. Each fixture test
 * starts from an empty scene, builds its objects with make(), writes local or world values and
 * reads the results back. Positions are compared per component within a tolerance and rotations by
 * their dot product, except where kept world poses must match a twin's bit for bit. Frames are
 * advanced only in that twin test; elsewhere a write has to show in the very next read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

namespace sc {
namespace {

::testing::AssertionResult near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  // A NaN component makes its comparison false, so it ends in the failure branch.
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}
// Same rotation (q and -q are one rotation).
::testing::AssertionResult same(Quat a, Quat b) {
  // For unit quaternions the dot product is 1 or -1 when they describe one rotation, hence the
  // outer and inner absolute values.
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

class TransformMath : public ::testing::Test {
 protected:
  test::Harness h;
  Scene* s = nullptr;
  void SetUp() override {
    s = &h.load("S", [](Scene&) {});
  }
  // Without a parent the object sits at the root of the scene. The returned reference belongs to
  // an object the scene owns.
  Transform& make(const std::string& name, Transform* parent = nullptr) {
    return s->createObject(name, parent).transform();
  }
};

// Active in the hierarchy follows every parent, through switching and reparenting alike.
TEST_F(TransformMath, ActiveInHierarchyFollowsParentsThroughSwitchesAndMoves) {
  Transform& a = make("A");
  Transform& b = make("B", &a);
  Transform& c = make("C", &b);
  Transform& off = make("Off");
  off.gameObject().setActive(false);
  auto active = [](Transform& t) { return t.gameObject().activeInHierarchy(); };
  EXPECT_TRUE(active(c));
  a.gameObject().setActive(false);
  EXPECT_FALSE(active(b));
  EXPECT_FALSE(active(c));
  // Switched off while an ancestor is off too. Turning A on again brings B back but not C, so each
  // object's own flag must be kept apart from the inherited result.
  c.gameObject().setActive(false);
  a.gameObject().setActive(true);
  EXPECT_TRUE(active(b));
  EXPECT_FALSE(active(c));  // itself off
  c.gameObject().setActive(true);
  // Off is inactive, so the move alone turns B and C off in the hierarchy, though their own flags
  // are on.
  b.setParent(&off);
  EXPECT_FALSE(active(b));
  EXPECT_FALSE(active(c));
  EXPECT_TRUE(active(a));
  b.setParent(nullptr);
  EXPECT_TRUE(active(c));
}

TEST_F(TransformMath, WorldAndLocalPosesRoundTripUnderRotatedScaledParents) {
  Transform& root = make("root");
  root.setLocalPosition({10, -2, 3});
  root.setLocalEulerAngles({0, 90, 0});
  root.setLocalScale({2, 2, 2});
  Transform& mid = make("mid", &root);
  // Doubled to (2, 0, 0), turned to (0, 0, -2) and added to (10, -2, 3), this lands at world (10,
  // -2, 1).
  mid.setLocalPosition({1, 0, 0});
  mid.setLocalEulerAngles({30, 0, 10});
  mid.setLocalScale({1, 0.5f, 3});
  Transform& leaf = make("leaf", &mid);
  // Local (1,0,0) of root: scaled by 2, turned 90 about Y (+X goes to -Z), moved.
  EXPECT_TRUE(near(mid.position(), {10, -2, 1}));
  // Rounding in single precision grows with the size of the coordinates, here up to 100, so these
  // checks allow 1e-3.
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(5, -7, 2.5f), Vec3(-100, 40, 1)}) {
    leaf.setPosition(p);
    EXPECT_TRUE(near(leaf.position(), p, 1e-3f));
    EXPECT_TRUE(near(mid.transformPoint(mid.inverseTransformPoint(p)), p, 1e-3f));
  }
  Quat want = fromEuler({12, 250, 33});
  leaf.setRotation(want);
  EXPECT_TRUE(same(leaf.rotation(), want));
  // Reparenting keeps the world pose, or the local pose when asked to.
  Vec3 wp = leaf.position();
  Quat wr = leaf.rotation();
  // With true the local values are recomputed so that the world pose stays. With false, below, the
  // local numbers stay, so without a parent they become the world position.
  leaf.setParent(&root, true);
  EXPECT_TRUE(near(leaf.position(), wp, 1e-3f));
  EXPECT_TRUE(same(leaf.rotation(), wr));
  Vec3 lp = leaf.localPosition();
  leaf.setParent(nullptr, false);
  EXPECT_TRUE(near(leaf.position(), lp));
  // A parent cannot become its own descendant's child.
  root.setParent(&mid);
  // The request is ignored without an exception: root had no parent before and has none after.
  EXPECT_EQ(root.parent(), nullptr);
}

// World poses are kept between reads: after any write at or above a transform, what it reads is
// bit for bit what a twin that was never read before gives.
TEST_F(TransformMath, KeptWorldPosesFollowEveryWriteUpTheChain) {
  struct Chain {
    Transform *root, *mid, *leaf, *other;
  };
  // Both twins get the same values through the same calls in the same order. Bitwise equality
  // depends on that, since another order of float operations could round differently.
  auto chain = [&](const std::string& name) {
    Chain c{&make(name), nullptr, nullptr, &make(name + " other")};
    c.mid = &make("mid", c.root);
    c.leaf = &make("leaf", c.mid);
    c.root->setLocalPosition({3, 1, -2});
    c.root->setLocalEulerAngles({0, 40, 0});
    c.mid->setLocalPosition({0, 2, 5});
    c.mid->setLocalEulerAngles({10, 0, 20});
    c.mid->setLocalScale({1, 2, 1});
    c.leaf->setLocalPosition({1, 1, 1});
    c.other->setLocalPosition({-4, 0, 9});
    c.other->setLocalEulerAngles({0, 0, 70});
    return c;
  };
  struct Read {
    Vec3 position, back;
    Quat rotation;
    Mat4 toWorld;
  };
  auto read = [](const Chain& c) {
    return Read{c.leaf->position(), c.leaf->inverseTransformPoint({7, -3, 2}), c.leaf->rotation(),
                c.leaf->localToWorld()};
  };
  // Comparing bytes allows no tolerance and even tells -0 from 0, so a pose that is merely close
  // to the right one fails.
  auto bits = [](const Read& a, const Read& b) {
    return std::memcmp(&a.position, &b.position, sizeof(Vec3)) == 0 &&
           std::memcmp(&a.back, &b.back, sizeof(Vec3)) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof(Quat)) == 0 &&
           std::memcmp(&a.toWorld, &b.toWorld, sizeof(Mat4)) == 0;
  };
  // Each entry is applied to a new pair of chains, so no write builds on an earlier one. They
  // cover changes to the leaf itself, to its ancestors and to the links between them.
  const std::vector<std::pair<const char*, std::function<void(Chain&)>>> writes = {
      {"root local position",
       [](Chain& c) {
         c.root->setLocalPosition({8, 0, 1});
       }},
      {"root local rotation",
       [](Chain& c) {
         c.root->setLocalEulerAngles({5, 100, 0});
       }},
      {"mid local scale",
       [](Chain& c) {
         c.mid->setLocalScale({3, 1, 0.5f});
       }},
      {"mid world position",
       [](Chain& c) {
         c.mid->setPosition({-1, 6, 2});
       }},
      {"mid world rotation",
       [](Chain& c) {
         c.mid->setRotation(fromEuler({0, 0, 45}));
       }},
      {"leaf local position",
       [](Chain& c) {
         c.leaf->setLocalPosition({0, -2, 4});
       }},
      {"mid to another parent", [](Chain& c) { c.mid->setParent(c.other, false); }},
      {"leaf to another parent, world kept", [](Chain& c) { c.leaf->setParent(c.other, true); }},
      {"root off its parent",
       [](Chain& c) {
         // The read between the two moves can make the leaf keep a pose under the other parent,
         // which the second move must then invalidate.
         c.root->setParent(c.other);
         (void)c.leaf->position();
         c.root->setParent(nullptr);
       }},
      {"mid destroyed, leaf moved up",
       [](Chain& c) {
         // The leaf leaves first, so it is no longer below mid when mid is destroyed.
         c.leaf->setParent(c.root, false);
         c.mid->gameObject().destroy();
       }},
  };
  int n = 0;
  for (auto& [what, write] : writes) {
    Chain kept = chain("kept " + std::to_string(n));
    // The increment sits in the second name, so the two twins of a round share a number and the
    // next round gets a new one.
    Chain fresh = chain("fresh " + std::to_string(n++));
    (void)read(kept);  // now kept
    write(kept);
    write(fresh);
    // The frame gives a requested destruction time to take effect before the reads.
    h.frames(1);
    EXPECT_TRUE(bits(read(kept), read(fresh))) << what;
  }
}

TEST_F(TransformMath, EulerAnglesReadBackInZeroTo360) {
  Transform& t = make("t");
  // Includes negative angles and more than one full turn: 400 is the same turn as 40, and -725 the
  // same as 355.
  const std::vector<Vec3> angles = {{0, 0, 0},      {10, 20, 30},  {-10, -20, -30}, {45, 400, -725},
                                    {80, 180, 270}, {-80, 359, 1}, {0, -90, 0},     {30, 0, 180}};
  for (Vec3 a : angles) {
    SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z));
    t.setLocalEulerAngles(a);
    Vec3 e = t.localEulerAngles();
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // Different angle triples can describe one rotation, so the rotations are compared and not the
    // numbers.
    EXPECT_TRUE(same(fromEuler(e), fromEuler(a)));
  }
  // Just below zero reads just below 360, not 0 and not 360.
  for (float tiny : {-1e-5f, -1e-3f, -0.5f}) {
    SCOPED_TRACE(tiny);
    // Floats just below 360 are about 3e-5 apart, so plainly adding 360 to -1e-5 rounds to 360
    // itself. The strict bound catches that.
    EXPECT_LT(wrapDegrees(tiny), 360.0f);
    EXPECT_GT(wrapDegrees(tiny), 359.0f);
    t.setLocalEulerAngles({0, tiny, 0});
    EXPECT_GT(t.localEulerAngles().y, 359.0f);
    EXPECT_LT(t.localEulerAngles().y, 360.0f);
  }
  EXPECT_EQ(wrapDegrees(-0.0f), 0.0f);
  // -0 and 0 compare equal, so only the sign bit shows that the negative zero is gone.
  EXPECT_FALSE(std::signbit(wrapDegrees(-0.0f)));
  EXPECT_EQ(wrapDegrees(360.0f), 0.0f);
  EXPECT_EQ(wrapDegrees(-360.0f), 0.0f);
  EXPECT_FLOAT_EQ(wrapDegrees(725.0f), 5.0f);
  // Straight up and down.
  t.setLocalEulerAngles({90, 30, 0});
  // At a pitch of 90 degrees yaw and roll turn about the same line and cannot be told apart. Only
  // the pitch is compared as a number, the rest as a whole rotation.
  EXPECT_NEAR(t.localEulerAngles().x, 90, 1e-2);
  EXPECT_TRUE(same(fromEuler(t.localEulerAngles()), fromEuler({90, 30, 0})));
  t.setLocalEulerAngles({-90, 0, 40});
  EXPECT_NEAR(t.localEulerAngles().x, 270, 1e-2);
  EXPECT_TRUE(same(fromEuler(t.localEulerAngles()), fromEuler({-90, 0, 40})));
}

TEST_F(TransformMath, PositiveTurnAboutYTakesZTowardX) {
  Transform& t = make("t");
  t.rotate({0, 1, 0}, 10);
  // The sine of 10 degrees is about 0.17, so a turn the right way passes 0.1 and one the wrong way
  // is negative.
  EXPECT_GT(t.forward().x, 0.1f);
  // The first argument is w, so this is the identity. Without the reset the two turns would add up
  // to 100 degrees.
  t.setLocalRotation(Quat(1, 0, 0, 0));
  t.rotate({0, 1, 0}, 90);
  EXPECT_TRUE(near(t.forward(), {1, 0, 0}));
  EXPECT_TRUE(near(t.right(), {0, 0, -1}));
  EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3);
  // Euler order: Z, then X, then Y. A pitch of +90 looks down.
  t.setLocalEulerAngles({90, 0, 0});
  EXPECT_TRUE(near(t.forward(), {0, -1, 0}));
  t.setLocalEulerAngles({0, 0, 90});
  EXPECT_TRUE(near(t.right(), {0, 1, 0}));
  // The pitch takes up from +Y to +Z, and the yaw then takes +Z to +X, which gives the (1, 0, 0)
  // expected for up.
  t.setLocalEulerAngles({90, 90, 0});  // pitched down, then yawed: still looking down
  EXPECT_TRUE(near(t.forward(), {0, -1, 0}));
  EXPECT_TRUE(near(t.up(), {1, 0, 0}));
}

TEST_F(TransformMath, RotateInSelfAndWorldSpace) {
  Transform& parent = make("parent");
  parent.setLocalEulerAngles({0, 90, 0});  // the child's own +X is world -Z
  Transform& self = make("self", &parent);
  Transform& world = make("world", &parent);
  // Both children start with forward on world +X, so the same call with a different space must
  // give different results.
  self.rotate({1, 0, 0}, 90, Space::Self);
  world.rotate({1, 0, 0}, 90, Space::World);
  EXPECT_TRUE(near(self.forward(), {0, -1, 0}));  // pitched about its own right axis
  EXPECT_TRUE(near(world.forward(), {1, 0, 0}));  // turned about world X: forward stays on X
  EXPECT_TRUE(near(world.up(), {0, 0, 1}));
  // Several small turns add up to one.
  Transform& steps = make("steps");
  // Rounding builds up over the 90 steps and must stay within the default tolerance of 1e-4.
  for (int i = 0; i < 90; ++i) steps.rotate({0, 1, 0}, 1, Space::World);
  EXPECT_TRUE(near(steps.forward(), {1, 0, 0}));
  steps.rotateEuler({0, -90, 0});
  EXPECT_TRUE(near(steps.forward(), {0, 0, 1}));
  // A zero axis turns nothing.
  steps.rotate({0, 0, 0}, 45);
  // A zero vector has no direction, and normalizing it would give NaN, which near() reports as a
  // failure.
  EXPECT_TRUE(near(steps.forward(), {0, 0, 1}));
}

TEST_F(TransformMath, ChildLookupsPastTheEndAreMissingReferences) {
  Transform& root = make("root");
  Transform& a = make("a", &root);
  make("b", &a);
  // childAtPath() takes child indices and find() takes names: "0/0" is the first child of the
  // first child, here a and then b.
  EXPECT_EQ(root.childAtPath("0/0").gameObject().name(), "b");
  EXPECT_EQ(root.find("a/b")->gameObject().name(), "b");
  // An unknown name gives null, whereas a bad index path throws, be it past the end, not a number
  // or negative.
  EXPECT_EQ(root.find("a/c"), nullptr);
  EXPECT_THROW(root.childAtPath("0/1"), MissingReference);
  EXPECT_THROW(root.childAtPath("x"), MissingReference);
  EXPECT_THROW(root.childAtPath("-1"), MissingReference);
  EXPECT_THROW(root.child(1), MissingReference);
  EXPECT_EQ(h.engine.scene().find("root/a/b")->name(), "b");
  // A path must name every level: b sits under a, so skipping a finds nothing.
  EXPECT_FALSE(h.engine.scene().find("root/b"));
}

}  // namespace
}  // namespace sc
