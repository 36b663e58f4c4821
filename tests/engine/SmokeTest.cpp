#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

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
  void Broken() { other->setActive(false); }
};

TEST(Smoke, WakeBeforeStartThenUpdateAndDelayedCall) {
  gOrder.clear();
  test::Harness h;
  h.load("S", [](Scene& s) {
    s.createObject("a").addComponent<Probe>();
    s.createObject("b").addComponent<Probe>();
  });
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a.awake", "b.awake"}));
  auto a = h.engine.scene().find("a")->getComponent<Probe>();
  a->invoke("Hit", 0.05f, &Probe::Hit);
  a->invoke("Broken", 0.0f, &Probe::Broken);
  h.frames(1);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start", "a.update",
                                              "b.update"}));
  EXPECT_EQ(h.errors(), 1);  // Broken: unassigned 'other'
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.Broken on 'a': unassigned GameObject 'other'"));
  h.frames(3);
  EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "a.hit"), 1);
}

}  // namespace
}  // namespace sc
