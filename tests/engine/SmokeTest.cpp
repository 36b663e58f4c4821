/*
 * Runs small scenes through the test harness to check the order of lifecycle callbacks, delayed
 * calls and the animator's choice of first state. The first test has Probe components append to
 * one shared list, which is then compared with the expected sequence after loading and after a
 * number of frames. The second builds three animators that differ only in how they are set up
 * before the first frame, then compares the state and position each ends up with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

// Shared by all Probe instances and not tied to a scene, so a test has to clear it before it loads
// one.
std::vector<std::string> gOrder;

class Probe : public Behaviour {
  SC_BEHAVIOUR(Probe)
 public:
  static void describe(Describe<Probe>& d) {
    d.field("other", &Probe::other);
    d.handler("Hit", &Probe::Hit);
  }
  Ref<GameObject> other;
  void awake() override { gOrder.push_back(gameObject().name() + ".awake"); }
  void start() override { gOrder.push_back(gameObject().name() + ".start"); }
  void update() override { gOrder.push_back(gameObject().name() + ".update"); }
  void Hit() { gOrder.push_back(gameObject().name() + ".hit"); }
  // No scene here assigns other, so the dereference raises the missing reference that the test
  // expects to find in the log.
  void Broken() { other->setActive(false); }
};

TEST(Smoke, WakeBeforeStartThenUpdateAndDelayedCall) {
  gOrder.clear();
  test::Harness h;
  h.load("S", [](Scene& s) {
    s.createObject("a").addComponent<Probe>();
    s.createObject("b").addComponent<Probe>();
  });
  // Loading runs awake alone; start waits for the first frame.
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a.awake", "b.awake"}));
  auto a = h.engine.scene().find("a")->getComponent<Probe>();
  a->invoke("Hit", 0.05f, &Probe::Hit);
  a->invoke("Broken", 0.0f, &Probe::Broken);
  h.frames(1);
  // Both starts come before either update, and the failed call stops neither object. The hit due
  // at 0.05 s has not run yet.
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start", "a.update", "b.update"}));
  EXPECT_EQ(h.errors(), 1);  // Broken: unassigned 'other'
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.Broken on 'a': unassigned GameObject 'other'"));
  // Three more frames pass the 0.05 s mark. A count of exactly one also shows that the delayed
  // call does not repeat.
  h.frames(3);
  EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "a.hit"), 1);
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// An animator enters its default state on its first frame, unless a state was played first.
TEST(Smoke, AnAnimatorStartsInItsDefaultStateUnlessToldOtherwise) {
  test::Harness h;
  auto& clip = h.engine.assets().add<AnimationClip>("Rise");
  clip.tracks.push_back({Track::Property::Position, "", {{0, Vec3(0, 0, 0)}, {1, Vec3(0, 2, 0)}}});
  auto& other = h.engine.assets().add<AnimationClip>("Sink");
  other.tracks.push_back({Track::Property::Position, "", {{0, Vec3(0, 0, 0)}, {1, Vec3(0, -2, 0)}}});
  Animator* idle = nullptr;
  Animator* told = nullptr;
  Animator* none = nullptr;
  h.load("S", [&](Scene& s) {
    for (Animator** a : {&idle, &told, &none}) {
      *a = &s.createObject("a").addComponent<Animator>();
      (*a)->states["Rise"] = Ref<AnimationClip>(&clip);
      (*a)->states["Sink"] = Ref<AnimationClip>(&other);
      (*a)->defaultState = "Rise";
    }
    none->defaultState.clear();
    // This plays before the first frame, so the default state must not replace it: Rise ends with
    // a play count of 0.
    told->play("Sink");
  });
  h.frames(31);
  EXPECT_EQ(idle->currentState(), "Rise");
  EXPECT_EQ(idle->playCount("Rise"), 1);
  EXPECT_GT(idle->transform().position().y, 0.5f);
  EXPECT_EQ(told->currentState(), "Sink");
  EXPECT_EQ(told->playCount("Rise"), 0);
  EXPECT_EQ(none->currentState(), "");
  EXPECT_EQ(none->transform().position().y, 0);
}

}  // namespace
}  // namespace sc
