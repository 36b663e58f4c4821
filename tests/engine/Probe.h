/*
 * Gives engine tests something to watch. Each Probe writes its callbacks as text entries through
 * note into the list returned by record, so the order of calls across several objects can be
 * compared as one sequence. Hooks then run inside the callback, letting a test change the scene in
 * the middle of a frame. FakeWorld stands in for real physics: it simulates nothing, counts steps
 * and colliders, and keeps velocities on the bodies themselves.
 */
#pragma once
// A behaviour that records its callbacks as "object.callback" into one shared list, with hooks
// a test can set to act inside any callback; and a physics world that only counts its steps and
// runs a hook in each.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc::test {

// The list lives for the whole process and nothing here empties it, so entries from an earlier
// test stay until someone clears them.
inline std::vector<std::string>& record() {
  static std::vector<std::string> r;
  return r;
}
inline void note(const std::string& s) { record().push_back(s); }

class Probe : public Behaviour {
  SC_BEHAVIOUR(Probe)
 public:
  static void describe(Describe<Probe>& d) {
    d.field("other", &Probe::other);
    d.field("items", &Probe::items);
    d.field("count", &Probe::count);
    d.handler("Hit", &Probe::Hit);
    d.handler("Flag", &Probe::Flag);
    d.handler("Number", &Probe::Number);
    d.handler("Broken", &Probe::Broken);
  }
  Ref<GameObject> other;
  List<Ref<GameObject>> items;
  int count = 0;

  using Hook = std::function<void(Probe&)>;
  Hook onAwake, onStart, onUpdate, onFixed, onLate, onHit;
  std::function<void(Probe&, Collider&)> onTrigger;
  bool quiet = false;      // records nothing (objects that only serve as scenery)
  bool noteFixed = false;  // records fixed steps too

  void awake() override { step("awake", onAwake); }
  void start() override { step("start", onStart); }
  void update() override { step("update", onUpdate); }
  void fixedUpdate() override {
    if (noteFixed) rec("fixed");
    if (onFixed) onFixed(*this);
  }
  // Leaves no entry in the record; a test interested in late updates has to set onLate.
  void lateUpdate() override {
    if (onLate) onLate(*this);
  }
  void onDisable() override { rec("disable"); }
  void onDestroy() override { rec("destroy"); }
  void onTriggerEnter(Collider& c) override {
    rec("enter:" + c.gameObject().name());
    if (onTrigger) onTrigger(*this, c);
  }
  void onTriggerExit(Collider& c) override { rec("exit:" + c.gameObject().name()); }
  void onCollisionEnter(Collision& c) override { rec("hit:" + c.gameObject->name()); }

  void Hit() {
    rec("Hit");
    if (onHit) onHit(*this);
  }
  void Flag(bool on) { rec(on ? "Flag:on" : "Flag:off"); }
  void Number(int n) { rec("Number:" + std::to_string(n)); }
  void Mark() { rec("Mark"); }
  void MarkB() { rec("MarkB"); }
  void MarkC() { rec("MarkC"); }
  void Broken() { other->setActive(false); }
  // quiet is checked here and not in the callbacks, so a quiet probe still runs its hooks.
  void rec(const std::string& what) {
    if (!quiet) note(gameObject().name() + "." + what);
  }

 private:
  // Records before running the hook, so whatever the hook causes is listed after the callback that
  // caused it.
  void step(const char* what, const Hook& h) {
    rec(what);
    if (h) h(*this);
  }
};

class FakeWorld : public PhysicsWorld {
 public:
  std::function<void(FakeWorld&)> onStep;
  int steps = 0;
  void step(float dt) override {
    // The count and lastDt are updated before the hook, which therefore sees steps as 1 during the
    // first step.
    ++steps;
    lastDt = dt;
    if (onStep) onStep(*this);
  }
  float lastDt = 0;
  int collidersIn = 0;  // colliders present in the world
  // A net count: adding two colliders and removing one leaves 1.
  void colliderChanged(Collider&, bool present) override { collidersIn += present ? 1 : -1; }
  void bodyChanged(RigidBody&, bool) override {}
  void setKinematic(RigidBody&, bool) override {}
  Vec3 velocity(const RigidBody& b) const override { return b.cachedVelocity; }
  void setVelocity(RigidBody& b, Vec3 v) override { b.cachedVelocity = v; }
  Vec3 angularVelocity(const RigidBody& b) const override { return b.cachedAngularVelocity; }
  void setAngularVelocity(RigidBody& b, Vec3 w) override { b.cachedAngularVelocity = w; }
  void addForceAtPosition(RigidBody&, Vec3, Vec3, ForceMode) override {}
};

}  // namespace sc::test
