// The order of one frame, as written at the top of platform/Engine.h, recorded by probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/Probe.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using test::FakeWorld;
using test::note;
using test::Probe;
using test::record;
using Strings = std::vector<std::string>;

// The object is switched off before the Probe is added, so with `active` false the component goes
// onto an already inactive object. The returned reference lets a scene builder set hooks such as
// onAwake before the scene wakes.
Probe& probe(Scene& s, const std::string& name, Transform* parent = nullptr, bool active = true) {
  GameObject& o = s.createObject(name, parent);
  o.setActive(active);
  return o.addComponent<Probe>();
}

// Nested objects are named by path, as in "root/child". The result is dereferenced without a
// check, so use it only for objects that the loaded scene holds and that carry a Probe.
Probe& find(test::Harness& h, const std::string& path) { return *h.engine.scene().find(path)->getComponent<Probe>(); }

// Only the entries of `r` that contain `fragment`.
Strings only(const Strings& r, const std::string& fragment) {
  // A plain substring match that keeps the recorded order: "Mark" also picks up "a.MarkB" and
  // "a.MarkC".
  Strings out;
  for (auto& s : r)
    if (s.find(fragment) != std::string::npos) out.push_back(s);
  return out;
}

// Counts the coroutine frames alive, to see that ended sequences are freed.
int gAlive = 0;
// Declared as a local of a coroutine, it lives in the coroutine's frame. The count goes up when
// the body first runs and down when the body finishes, throws, or has its frame destroyed while
// suspended at a wait.
struct Alive {
  Alive() { ++gAlive; }
  ~Alive() { --gAlive; }
};

// Tests build a scene through the harness, advance it by frames or seconds, and compare what the
// probes wrote into the shared record. The harness is a member, so every test gets a new engine.
class FrameOrder : public ::testing::Test {
 protected:
  // The record and gAlive are globals that outlive a fixture, so entries or counts left by an
  // earlier test would otherwise leak into this one.
  void SetUp() override {
    record().clear();
    gAlive = 0;
  }
  test::Harness h;
};

TEST_F(FrameOrder, SceneLoadWakesEveryObjectBeforeAnyStartAndStartsInWakeOrder) {
  h.load("S", [](Scene& s) {
    probe(s, "a");
    probe(s, "d", nullptr, false);  // inactive; b wakes it
    Probe& b = probe(s, "b");
    probe(s, "c");
    probe(s, "c1", &s.find("c")->transform());
    b.onAwake = [](Probe& p) { p.gameObject().scene().find("d")->setActive(true); };
  });
  EXPECT_EQ(record(), (Strings{"a.awake", "b.awake", "d.awake", "c.awake", "c1.awake"}));
  // A window that paces fixed game frames asks this before drawing a scene nothing has started in.
  EXPECT_TRUE(h.engine.sceneAwaitsFirstFrame());
  record().clear();
  h.frames(1);
  EXPECT_FALSE(h.engine.sceneAwaitsFirstFrame());
  // Starts in wake order (d before c), updates in scene order (d before b).
  EXPECT_EQ(record(), (Strings{"a.start", "b.start", "d.start", "c.start", "c1.start", "a.update", "d.update",
                               "b.update", "c.update", "c1.update"}));
  record().clear();
  h.frames(1);
  EXPECT_EQ(record(), (Strings{"a.update", "d.update", "b.update", "c.update", "c1.update"}));
}

// "late" sits between a and b in scene order, so the update pass of frame 2 still has its place
// ahead when a switches it on. It gets no update there because it has not started; its start opens
// frame 3, ahead of a's update.
TEST_F(FrameOrder, ObjectActivatedDuringUpdateWakesAtOnceAndStartsNextFrame) {
  h.load("S", [](Scene& s) {
    Probe& a = probe(s, "a");
    probe(s, "late", nullptr, false);
    probe(s, "b");
    a.onUpdate = [](Probe& p) {
      if (p.time().frameCount() == 2) p.gameObject().scene().find("late")->setActive(true);
    };
  });
  h.frames(1);
  record().clear();
  h.frames(1);
  EXPECT_EQ(record(), (Strings{"a.update", "late.awake", "b.update"}));
  record().clear();
  h.frames(1);
  EXPECT_EQ(record(), (Strings{"late.start", "a.update", "late.update", "b.update"}));
}

// A started behaviour switched back on during the update pass is updated in that pass when it
// comes later in scene order, and from the next frame when it came earlier; so is one moved out
// from under an inactive parent, which sends no callback at all.
TEST_F(FrameOrder, BehavioursSwitchedBackOnDuringAPassAreUpdatedWhenTheirTurnComes) {
  h.load("S", [](Scene& s) {
    probe(s, "early");
    Probe& a = probe(s, "a");
    probe(s, "late");
    probe(s, "off", nullptr, false);
    probe(s, "moved");
    // Frame 2 takes three started probes out in three different ways, and frame 3 brings them back
    // from the same hook. Both happen during a's update, so "early" has had its turn by then while
    // "late" and "moved" have not.
    a.onUpdate = [](Probe& p) {
      Scene& sc = p.gameObject().scene();
      switch (p.time().frameCount()) {
        case 2:
          sc.find("early")->setActive(false);
          sc.find("late")->getComponent<Probe>()->setEnabled(false);
          // Nothing is switched off on "moved" itself: it goes quiet because its new parent is
          // inactive. Its path becomes "off/moved", which is the name frame 3 has to look up.
          sc.find("moved")->transform().setParent(&sc.find("off")->transform());
          break;
        case 3:
          sc.find("early")->setActive(true);
          sc.find("late")->getComponent<Probe>()->setEnabled(true);
          sc.find("off/moved")->transform().setParent(nullptr);
          break;
      }
    };
  });
  h.frames(1);
  record().clear();
  h.frames(1);
  // "early" still appears because it was updated before a switched it off.
  EXPECT_EQ(only(record(), ".update"), (Strings{"early.update", "a.update"}));
  record().clear();
  h.frames(1);
  // "early" is active again by the end of this pass, but its place came before a's, so it has to
  // wait for the next frame.
  EXPECT_EQ(only(record(), ".update"), (Strings{"a.update", "late.update", "moved.update"}));
  record().clear();
  h.frames(1);
  EXPECT_EQ(only(record(), ".update"), (Strings{"early.update", "a.update", "late.update", "moved.update"}));
}

TEST_F(FrameOrder, ObjectActivatedByPhysicsEventStartsBeforeThatFramesUpdate) {
  FakeWorld* world = nullptr;
  // The factory has to be set before the load, since that is when the scene gets its world.
  // Ownership goes to the engine with the return; the raw pointer is kept only to drive and
  // inspect the fake.
  h.engine.setPhysicsFactory([&world](Scene&) {
    auto w = std::make_unique<FakeWorld>();
    world = w.get();
    return w;
  });
  h.load("S", [](Scene& s) {
    probe(s, "a").noteFixed = true;
    // A trigger on a child of a body object: both objects hear about it.
    GameObject& body = s.createObject("body");
    body.addComponent<RigidBody>();
    body.addComponent<Probe>().noteFixed = true;
    GameObject& zone = s.createObject("zone", &body.transform());
    zone.addComponent<BoxCollider>().isTrigger = true;
    Probe& z = zone.addComponent<Probe>();
    z.noteFixed = true;
    z.onTrigger = [](Probe& p, Collider&) { p.gameObject().scene().find("spawned")->setActive(true); };
    s.createObject("truck").addComponent<BoxCollider>();
    probe(s, "spawned", nullptr, false);
  });
  ASSERT_NE(world, nullptr);
  Scene& s = h.engine.scene();
  // The hook stands in for the physics engine reporting contacts in the middle of a step. The
  // check on `steps` limits the event to the first step, so later steps do not repeat it.
  world->onStep = [&](FakeWorld& w) {
    note("step");
    if (w.steps == 1)
      h.engine.dispatchTrigger(TriggerPhase::Enter, *s.find("body/zone")->getComponent<Collider>(),
                               *s.find("truck")->getComponent<Collider>());
  };
  h.frames(1);  // 1/60 s: no step yet
  record().clear();
  // Two frames make 2/60 = 0.033 s, enough for one step of 0.02 s, with 0.013 s carried over.
  h.frames(1);
  // The zone hears the event before its body. "spawned" wakes inside the zone's handler, so its
  // awake lands between the two entries, and its start still comes before the updates of this same
  // frame.
  EXPECT_EQ(record(),
            (Strings{"a.fixed", "body.fixed", "zone.fixed", "step", "zone.enter:truck", "spawned.awake",
                     "body.enter:truck", "spawned.start", "a.update", "body.update", "zone.update", "spawned.update"}));
  // A receiver switched off by an earlier one of the same event hears nothing of it.
  world->onStep = [&](FakeWorld&) {
    h.engine.dispatchTrigger(TriggerPhase::Enter, *s.find("body/zone")->getComponent<Collider>(),
                             *s.find("truck")->getComponent<Collider>());
  };
  // The zone is told first, so it can disable the body's Probe while the same event is still being
  // handed round.
  find(h, "body/zone").onTrigger = [](Probe& p, Collider&) {
    p.gameObject().scene().find("body")->getComponent<Probe>()->setEnabled(false);
  };
  record().clear();
  // The carried 0.013 s plus 1/60 s gives 0.03 s, again exactly one step, so a single event is
  // dispatched and a single entry is expected.
  h.frames(1);
  EXPECT_EQ(only(record(), "enter"), (Strings{"zone.enter:truck"}));
}

TEST_F(FrameOrder, ObjectsActivatedOrMadeWhileTheSceneWakesAreActivatedOnce) {
  FakeWorld* world = nullptr;
  h.engine.setPhysicsFactory([&world](Scene&) {
    auto w = std::make_unique<FakeWorld>();
    world = w.get();
    return w;
  });
  Ref<AudioClip> music(h.engine.assets().add<AudioClip>("music", 10.0f, true));
  // The clip and playOnAwake are set after addComponent returns. That is early enough on an object
  // not yet awake, but too late on an active one in a running scene, where the source has already
  // been activated without a clip.
  auto addParts = [music](GameObject& o) {
    AudioSource& a = o.addComponent<AudioSource>();
    a.clip = music;
    a.playOnAwake = true;
    o.addComponent<BoxCollider>();
  };
  h.load("S", [&addParts](Scene& s) {
    // Set up on wake, the way a level manager turns on the level it arranges.
    probe(s, "manager").onAwake = [&addParts](Probe& p) {
      // This activates "level" from inside the manager's awake, before the load's own waking has
      // reached it. If that later turn activated it again, the clip would play twice and the
      // collider would be added twice.
      p.gameObject().scene().find("level")->setActive(true);
      addParts(p.gameObject().scene().createObject("made"));
    };
    GameObject& level = s.createObject("level");
    level.setActive(false);
    addParts(level);
    addParts(s.createObject("plain"));
  });
  Scene& s = h.engine.scene();
  EXPECT_EQ(s.find("level")->getComponent<AudioSource>()->playCount(), 1);
  // "plain" is active but was filled while the scene was being built, before anything woke, so its
  // clip was in place in time.
  EXPECT_EQ(s.find("plain")->getComponent<AudioSource>()->playCount(), 1);
  // Added to an active object, a component is activated at once: before its clip was set.
  EXPECT_EQ(s.find("made")->getComponent<AudioSource>()->playCount(), 0);
  // One collider each from "level", "made" and "plain".
  EXPECT_EQ(world->collidersIn, 3);
  s.find("level")->setActive(false);
  s.find("level")->setActive(true);
  // Switching an object off and on is a real new activation: the clip plays a second time, while
  // the collider leaves and comes back, so the number in the world stays at 3.
  EXPECT_EQ(s.find("level")->getComponent<AudioSource>()->playCount(), 2);
  EXPECT_EQ(world->collidersIn, 3);
}

// With steps of 0.02 s, the expected count is the scaled time divided by 0.02, rounded down, with
// the remainder carried from frame to frame.
TEST_F(FrameOrder, PhysicsStepsComeFromTheAccumulatorOfScaledTime) {
  FakeWorld* world = nullptr;
  h.engine.setPhysicsFactory([&world](Scene&) {
    auto w = std::make_unique<FakeWorld>();
    world = w.get();
    return w;
  });
  struct Case {
    float timeScale, dt;
    int frames, steps;
  };
  // 60 frames of 1/60 s make 1 s, so 50 steps, or 25 at half speed. The one-second frame gives 16,
  // matching a frame cut to a third of a second (0.333 / 0.02 = 16.7). The infinite scale gives
  // 83, matching a scale held at 100 (100 / 60 / 0.02 = 83.3). Negative time and a NaN scale give
  // no steps at all.
  for (const Case& c : {Case{1, 1.0f / 60, 6, 5}, Case{1, 1.0f / 60, 60, 50}, Case{1, 0.02f, 10, 10},
                        Case{0.5f, 1.0f / 60, 60, 25}, Case{0, 1.0f / 60, 60, 0}, Case{1, 1.0f, 1, 16},
                        Case{1, -1.0f, 5, 0}, Case{NAN, 1.0f / 60, 5, 0}, Case{INFINITY, 1.0f / 60, 1, 83}}) {
    SCOPED_TRACE(std::to_string(c.timeScale) + " x " + std::to_string(c.dt));
    h.load("S", [](Scene& s) { probe(s, "a"); });  // a fresh accumulator
    h.engine.time().setTimeScale(c.timeScale);
    // Each load runs the factory again and repoints `world`, so it must be read after the load and
    // not kept from the round before.
    world->steps = 0;
    h.frames(c.frames, c.dt);
    EXPECT_EQ(world->steps, c.steps);
  }
  // A result that freezes the game inside a step ends the steps of that frame.
  h.load("S", [](Scene& s) {
    // The fixed callback runs before the world's step, so the freeze set on the third call still
    // lets the third step finish.
    probe(s, "a").onFixed = [](Probe& p) {
      p.count++;
      EXPECT_FLOAT_EQ(p.time().deltaTime(), 0.02f);
      if (p.count == 3) p.time().setTimeScale(0);
    };
  });
  // The loop above last set the scale to infinity.
  h.engine.time().setTimeScale(1);
  world->steps = 0;
  // A third of a second has room for 16 steps, so stopping at 3 is due to the freeze and not to a
  // lack of time.
  h.frames(1, 1.0f / 3);
  EXPECT_EQ(world->steps, 3);
  EXPECT_FLOAT_EQ(world->lastDt, 0.02f);
  // The time left over from the cut-off frame must not be spent while the game is frozen.
  h.frames(10);
  EXPECT_EQ(world->steps, 3);
}

// Taps reach the game as calls posted to the main thread: after the starts, before the physics
// step. A freeze they make (Pause) holds their own frame: no step, no delta, no game time, no
// delayed call; a thaw (Resume) moves the game from the next frame.
TEST_F(FrameOrder, TapsLandAfterTheStartsAndAFreezeTheyMakeHoldsTheirOwnFrame) {
  FakeWorld* world = nullptr;
  h.engine.setPhysicsFactory([&world](Scene&) {
    auto w = std::make_unique<FakeWorld>();
    world = w.get();
    return w;
  });
  h.load("S", [](Scene& s) {
    probe(s, "a").onUpdate = [](Probe& p) { note("dt " + std::to_string(p.time().deltaTime())); };
    probe(s, "panel", nullptr, false);
  });
  world->onStep = [](FakeWorld&) { note("step"); };
  Probe& a = find(h, "a");
  h.frames(3, 0.04f);
  a.invoke("Mark", 0.01f, &Probe::Mark);
  const double before = h.engine.time().time();
  auto post = [&](float scale) {
    h.engine.postToMainThread([&h = h, scale] {
      note("tap");
      h.engine.time().setTimeScale(scale);
      h.engine.scene().find("panel")->setActive(scale == 0);
    });
  };
  record().clear();
  post(0);
  h.frames(1, 0.04f);
  EXPECT_EQ(record(), (Strings{"tap", "panel.awake", "panel.start", "a.update", "dt 0.000000", "panel.update"}));
  EXPECT_EQ(h.engine.time().time(), before);
  EXPECT_EQ(h.engine.time().deltaTime(), 0.0f);
  record().clear();
  post(1);
  h.frames(1, 0.04f);
  EXPECT_EQ(record(), (Strings{"tap", "panel.disable", "a.update", "dt 0.000000"}));
  EXPECT_EQ(h.engine.time().time(), before);
  record().clear();
  h.frames(1, 0.04f);
  EXPECT_EQ(record(), (Strings{"step", "step", "a.update", "dt 0.040000", "a.Mark"}));
  // A freeze made later in the frame (a result inside a step) leaves that frame as it was.
  record().clear();
  a.onFixed = [](Probe& p) { p.time().setTimeScale(0); };
  h.frames(1, 0.04f);
  EXPECT_EQ(record(), (Strings{"step", "a.update", "dt 0.040000"}));
  EXPECT_NEAR(h.engine.time().time(), before + 0.08, 1e-6);
}

TEST_F(FrameOrder, DelayedCallsRunInDueThenSchedulingOrderAfterTheUpdates) {
  h.load("S", [](Scene& s) {
    probe(s, "a");
    probe(s, "b");
  });
  Probe& a = find(h, "a");
  Probe& b = find(h, "b");
  // The calls are scheduled out of due order on purpose. b.Mark and a.Mark are due together, and b
  // goes first because it was scheduled first, although a comes first in the scene.
  a.invoke("MarkC", 0.2f, &Probe::MarkC);
  b.invoke("Mark", 0.1f, &Probe::Mark);
  a.invoke("Mark", 0.1f, &Probe::Mark);
  a.invoke("MarkB", 0.0f, &Probe::MarkB);
  // Only a's own calls are counted; b's is not among them.
  EXPECT_EQ(a.pendingInvokes(), 3);
  // One frame of 0.25 s makes all four calls due at once, so their order comes from the queue and
  // not from the frames they fall in.
  h.frames(1, 0.25f);
  EXPECT_EQ(only(record(), "Mark"), (Strings{"a.MarkB", "b.Mark", "a.Mark", "a.MarkC"}));
  EXPECT_EQ(record().back(), "a.MarkC");  // after every update of the frame
  EXPECT_EQ(a.pendingInvokes(), 0);
}

TEST_F(FrameOrder, DelayedCallRunsAfterDeactivationButNotAfterDestruction) {
  h.load("S", [](Scene& s) {
    probe(s, "off");
    probe(s, "gone");
    probe(s, "chain");
  });
  Probe& off = find(h, "off");
  Probe& gone = find(h, "gone");
  Probe& chain = find(h, "chain");
  off.invoke("Mark", 0.1f, &Probe::Mark);
  gone.invoke("Mark", 0.1f, &Probe::Mark);
  // A call scheduled by a call waits for a later frame even when it is due at once.
  chain.onLate = [](Probe& p) {
    // The frame check schedules the call once, which makes the expected count exactly 1.
    if (p.time().frameCount() == 1) p.invoke("MarkB", 0.0f, &Probe::MarkB);
  };
  // This happens before any frame has run, so the delayed call must arrive even on an object that
  // never started.
  off.gameObject().setActive(false);
  gone.gameObject().destroy();
  h.seconds(0.2f);
  EXPECT_EQ(std::count(record().begin(), record().end(), "off.Mark"), 1);
  EXPECT_EQ(std::count(record().begin(), record().end(), "gone.Mark"), 0);
  EXPECT_EQ(std::count(record().begin(), record().end(), "chain.MarkB"), 1);
}

TEST_F(FrameOrder, DelayedCallsAndSequencesStandStillAtTimeScaleZero) {
  h.load("S", [](Scene& s) { probe(s, "a"); });
  Probe& a = find(h, "a");
  struct Seq {
    static Sequence run(Probe& p) {
      p.rec("seq0");
      co_await WaitSeconds{0.5f};
      p.rec("seq1");
    }
  };
  a.invoke("Mark", 0.5f, &Probe::Mark);
  a.startSequence(Seq::run(a));
  h.engine.time().setTimeScale(0);
  h.seconds(5);
  EXPECT_EQ(only(record(), "Mark").size() + only(record(), "seq1").size(), 0u);
  // Five seconds at 60 frames a second are 300 updates.
  EXPECT_EQ(only(record(), "a.update").size(), 300u);  // per-frame calls still run
  h.engine.time().setTimeScale(1);
  // The 5 s spent frozen count for nothing: the 0.5 s delays start running here and end within
  // 0.55 s.
  h.seconds(0.55f);
  EXPECT_EQ(only(record(), "Mark").size(), 1u);
  EXPECT_EQ(only(record(), "seq1").size(), 1u);
}

TEST_F(FrameOrder, SequencesStepInsideStartThenWaitInGameTime) {
  h.load("S", [](Scene& s) { probe(s, "a"); });
  Probe& a = find(h, "a");
  double resumedAt = -1;
  struct Seq {
    // The coroutine keeps `at` as a reference, so the caller's variable has to outlive the
    // sequence.
    static Sequence run(Probe& p, double& at) {
      p.rec("s0");
      co_await WaitSeconds{0.5f};
      at = p.time().time();
      p.rec("s1");
      co_await WaitSeconds{NAN};  // no wait, like 0
      p.rec("s2");
    }
  };
  record().clear();
  a.startSequence(Seq::run(a, resumedAt));
  EXPECT_EQ(record(), (Strings{"a.s0"}));  // the first step ran inside startSequence
  EXPECT_EQ(a.runningSequences(), 1);
  h.engine.time().setTimeScale(0.5f);  // half speed: 0.5 s of game time takes 1 s
  // 0.9 s at half speed is 0.45 s of game time, just short of the wait. The next 0.2 s bring it to
  // 0.55 s.
  h.seconds(0.9f);
  EXPECT_EQ(only(record(), "a.s1").size(), 0u);
  h.seconds(0.2f);
  ASSERT_EQ(only(record(), "a.s1").size(), 1u);
  EXPECT_GE(resumedAt, 0.5);
  // At half speed a frame advances game time by 0.5 / 60 s, so this allows two frames.
  EXPECT_LT(resumedAt, 0.5 + 2 * (0.5 / 60));  // within a frame or so of the due time
  h.frames(1);
  EXPECT_EQ(only(record(), "a.s2").size(), 1u);
  EXPECT_EQ(a.runningSequences(), 0);
}

TEST_F(FrameOrder, StoppedSequencesKeepTheirEffectsAndSequencesOfDestroyedObjectsEnd) {
  h.load("S", [](Scene& s) {
    probe(s, "stop");
    probe(s, "self");
    probe(s, "gone");
    probe(s, "off");
  });
  struct Seq {
    // This loop never ends by itself, so its Alive goes away only if the engine destroys the
    // suspended frame.
    static Sequence counter(Probe& p) {
      Alive alive;
      for (;;) {
        p.count++;
        co_await WaitSeconds{0.1f};
      }
    }
    static Sequence stopsItself(Probe& p) {
      Alive alive;
      p.count = 1;
      co_await WaitSeconds{0.1f};
      p.count = 2;
      // The sequence is running while it is stopped, so its frame cannot be freed until this step
      // reaches the next wait. That wait is never resumed, and the count stays at 3.
      p.stopAllSequences();
      p.count = 3;  // the rest of this step still runs
      co_await WaitSeconds{0.1f};
      p.count = 4;
    }
  };
  Probe& stop = find(h, "stop");
  Probe& self = find(h, "self");
  Probe& gone = find(h, "gone");
  Probe& off = find(h, "off");
  for (Probe* p : {&stop, &gone, &off}) p->startSequence(Seq::counter(*p));
  self.startSequence(Seq::stopsItself(self));
  // The first step runs inside startSequence, so all four frames exist before any frame of the
  // game.
  EXPECT_EQ(gAlive, 4);
  h.seconds(0.25f);
  // Counted once at the start, then at about 0.1 s and 0.2 s.
  EXPECT_EQ(stop.count, 3);
  stop.stopAllSequences();
  gone.gameObject().destroy();
  off.gameObject().setActive(false);  // deactivation ends sequences too
  h.seconds(1);
  EXPECT_EQ(stop.count, 3);
  EXPECT_EQ(off.count, 3);
  EXPECT_EQ(self.count, 3);
  // "gone" is left out because its Probe was destroyed with its object.
  EXPECT_EQ(stop.runningSequences() + self.runningSequences() + off.runningSequences(), 0);
  EXPECT_EQ(gAlive, 0);
  EXPECT_EQ(h.errors(), 0);
}

// The calls nest: outer starts `starter`, which starts `stopper` on inner, which stops outer's
// sequences while `starter` is still on the call stack. Freeing its frame right there would leave
// the rest of the step running on dead memory.
TEST_F(FrameOrder, SequenceStoppedByASequenceItStartedFinishesItsStepFirst) {
  h.load("S", [](Scene& s) {
    probe(s, "outer");
    probe(s, "inner");
  });
  Probe& outer = find(h, "outer");
  Probe& inner = find(h, "inner");
  struct Seq {
    static Sequence stopper(Probe& victim) {
      victim.stopAllSequences();  // stops the sequence that is starting this one
      // With no wait in the body, co_return is what makes this function a coroutine.
      co_return;
    }
    static Sequence starter(Probe& self, Probe& other) {
      Alive alive;
      self.count = 1;
      other.startSequence(stopper(self));
      self.count = 2;  // its frame is still there: the step runs to its next wait
      co_await WaitSeconds{0.1f};
      self.count = 3;
    }
  };
  outer.startSequence(Seq::starter(outer, inner));
  EXPECT_EQ(outer.count, 2);
  // A stopped sequence no longer counts as running as soon as startSequence returns, without
  // waiting for a frame.
  EXPECT_EQ(outer.runningSequences(), 0);
  h.seconds(0.5f);
  EXPECT_EQ(outer.count, 2);
  EXPECT_EQ(gAlive, 0);
}

TEST_F(FrameOrder, MissingReferenceInsideASequenceEndsItAndIsLogged) {
  h.load("S", [](Scene& s) { probe(s, "a"); });
  Probe& a = find(h, "a");
  struct Seq {
    static Sequence run(Probe& p) {
      Alive alive;
      p.count = 1;
      co_await WaitSeconds{0.1f};
      // `other` was never assigned, so using it throws out of the coroutine body. The next line is
      // not reached, and unwinding the body destroys its Alive.
      p.other->setActive(false);
      p.count = 2;
    }
  };
  a.startSequence(Seq::run(a));
  h.seconds(0.5f);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.runningSequences(), 0);
  EXPECT_EQ(gAlive, 0);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.sequence on 'a': unassigned GameObject 'other'"));
}

// Carries state across a scene reload in its statics: the first load stores a reference to its
// object, and the start after the second load uses it once that object is gone. The two notes show
// how far start got.
struct Keeper : public Behaviour {
  SC_BEHAVIOUR(Keeper)
 public:
  static void describe(Describe<Keeper>&) {}
  static int loads;
  static Ref<GameObject> first;  // an object of the scene loaded first
  void awake() override {
    ++loads;
    if (loads == 1) first = Ref<GameObject>(gameObject());
  }
  void start() override {
    // The first scene's start runs while `loads` is still 1, so only the reloaded keeper touches
    // the old object.
    if (loads == 2) {
      note("before");
      first->setActive(false);
      note("after");
    }
  }
};
int Keeper::loads = 0;
Ref<GameObject> Keeper::first;

TEST_F(FrameOrder, SceneReloadKeepsStaticsAndAnOldObjectIsAMissingReference) {
  // Statics last as long as the process, so a repeated run of the test would otherwise begin with
  // the old count and reference.
  Keeper::loads = 0;
  Keeper::first.reset();
  h.engine.registerScene("S", [](Scene& s) {
    s.createObject("keeper").addComponent<Keeper>();
    probe(s, "a");
  });
  h.engine.loadSceneNow("S");
  Probe& a = find(h, "a");
  a.invoke("Mark", 0.5f, &Probe::Mark);
  struct Seq {
    static Sequence run() {
      Alive alive;
      co_await WaitSeconds{0.5f};
      note("old sequence");
    }
  };
  a.startSequence(Seq::run());
  // The hook belongs to the first scene's probe. The reloaded "a" is a new one without it, so the
  // scene is loaded again just once.
  a.onUpdate = [](Probe& p) { p.engine().loadScene("S"); };
  h.frames(1);  // the load happens at the end of this frame
  EXPECT_EQ(h.engine.scene().find("keeper")->getComponent<Keeper>().tryGet() != nullptr, true);
  EXPECT_TRUE(Keeper::first.valid() == false);
  EXPECT_EQ(gAlive, 0);  // the old scene's sequence is gone with it
  // Runs well past the 0.5 s delays of the old scene, so a call or sequence that had survived the
  // reload would show up in the record.
  h.seconds(1);
  EXPECT_EQ(Keeper::loads, 2);
  EXPECT_EQ(only(record(), "before").size(), 1u);
  EXPECT_EQ(only(record(), "after").size(), 0u);
  EXPECT_EQ(only(record(), "Mark").size() + only(record(), "old sequence").size(), 0u);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Keeper.start on 'keeper': destroyed GameObject"));
  EXPECT_EQ(h.errors(), 1);
}

TEST_F(FrameOrder, LoadAskedForWhileASceneIsBuiltOrWokenWaitsForTheEndOfAFrame) {
  h.engine.registerScene("B", [](Scene& s) { probe(s, "b"); });
  h.load("A", [](Scene& s) {
    // Even loadSceneNow has to wait here: switching at once would tear down the scene whose awake
    // is running. The request is kept as pending, and a2 still wakes.
    probe(s, "a").onAwake = [](Probe& p) { p.engine().loadSceneNow("B"); };
    probe(s, "a2");
  });
  EXPECT_EQ(h.engine.scene().name(), "A");
  EXPECT_EQ(h.engine.pendingScene(), "B");
  EXPECT_EQ(record(), (Strings{"a.awake", "a2.awake"}));
  h.frames(1);
  EXPECT_EQ(h.engine.scene().name(), "B");
  EXPECT_EQ(record().back(), "b.awake");
}

TEST(Engine, CallPostedBeforeAnySceneRunsInTheNextFrameAndMayLoadOne) {
  test::Harness h;
  h.engine.registerScene("First", [](Scene& s) { s.createObject("x"); });
  // No scene is active yet, so this shows that posted calls do not depend on one.
  h.engine.postToMainThread([&h] { h.engine.loadSceneNow("First"); });
  EXPECT_FALSE(h.engine.hasActiveScene());
  h.frames(1);
  ASSERT_TRUE(h.engine.hasActiveScene());
  EXPECT_EQ(h.engine.scene().name(), "First");
}

#ifndef NDEBUG
// A frame run from inside a frame is a bug of the caller: the checking builds stop with the way out.
TEST(EngineDeathTest, FrameInsideAFrameStopsAndSaysWhatToDoInstead) {
  // In this style the child process runs the test again from its beginning instead of going on
  // from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole setup is inside the statement because it runs only in the child; the parent's state
  // is untouched.
  EXPECT_DEATH(
      {
        test::Harness h;
        h.engine.registerScene("S", [](Scene& s) { s.createObject("x"); });
        h.engine.loadSceneNow("S");
        h.engine.postToMainThread([&h] { h.engine.frame(0); });
        h.frames(1);
      },
      "ran inside a frame: act at the end of this one with loadScene, invoke or postToMainThread");
}
#endif

TEST_F(FrameOrder, MissingReferenceKeepsEarlierEffectsAndNamesClassObjectAndField) {
  h.load("S", [](Scene& s) {
    GameObject& root = s.createObject("root");
    Probe& p = probe(s, "child", &root.transform());
    // Two entries make index 2 the first one past the end.
    p.items.push_back(Ref<GameObject>(root));
    p.items.push_back(Ref<GameObject>(root));
    probe(s, "target");
    probe(s, "next");
  });
  Probe& p = find(h, "root/child");
  struct Case {
    std::function<void(Probe&)> body;
    std::string logged;
  };
  // Each body fails in a different way and is paired with the text its log line must contain. The
  // Camera case names no field because the empty reference comes straight from getComponent. The
  // thrown int carries no message, so its line ends after the object's path.
  const std::vector<Case> cases = {
      {[](Probe& q) { q.other->setActive(false); },
       "MissingReference in Probe.update on 'root/child': unassigned GameObject 'other'"},
      {[](Probe& q) { q.items[2]->setActive(false); },
       "MissingReference in Probe.update on 'root/child': index 2 past the end of list 'items' of 2"},
      {[](Probe& q) { q.items[-1]->setActive(false); },
       "MissingReference in Probe.update on 'root/child': negative index -1 into list 'items'"},
      {[](Probe& q) { q.transform().child(0); },
       "MissingReference in Probe.update on 'root/child': child 0 of 'root/child', which has 0"},
      {[](Probe& q) { q.gameObject().getComponent<Camera>()->depth = 1; },
       "MissingReference in Probe.update on 'root/child': unassigned Camera"},
      {[](Probe& q) { throw std::runtime_error("boom " + q.gameObject().name()); },
       "exception in Probe.update on 'root/child': boom child"},
      {[](Probe&) { throw 42; }, "exception in Probe.update on 'root/child'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // Cleared for each case, so that the single expected error belongs to this case alone.
    h.engine.log().clear();
    record().clear();
    p.count = 0;
    p.onUpdate = [&c](Probe& q) {
      q.count = 1;
      c.body(q);
      q.count = 2;
    };
    h.frames(1);
    // Still 1: the assignment before the failure is kept and the one after it is not reached.
    EXPECT_EQ(p.count, 1);
    EXPECT_TRUE(h.engine.log().contains(c.logged))
        << (h.engine.log().lines().empty() ? "" : h.engine.log().lines()[0].text);
    EXPECT_EQ(h.errors(), 1);
    EXPECT_EQ(record().back(), "next.update");  // the frame went on
  }
  // A destroyed target names the field too.
  p.other = Ref<GameObject>(*h.engine.scene().find("target"));
  h.engine.scene().find("target")->destroy();
  h.frames(1);
  // The last case's hook was still set during the frame above and logged its error again.
  h.engine.log().clear();
  p.onUpdate = [](Probe& q) { q.other->setActive(true); };
  h.frames(1);
  EXPECT_TRUE(h.engine.log().contains("destroyed GameObject 'other'"));
}

TEST_F(FrameOrder, MissingReferenceInOtherCallbacksIsCaughtToo) {
  h.load("S", [](Scene& s) { probe(s, "a"); });
  Probe& a = find(h, "a");
  struct Broken {
    static void call(Probe& p) { p.other->setActive(false); }
  };
  // A delayed call, a late step, a call posted from another thread and handler calls.
  a.invoke("Broken", 0.0f, &Probe::Broken);
  a.onLate = [](Probe& p) {
    // Limited to the first of the two frames, so this source adds exactly one error.
    if (p.time().frameCount() == 1) Broken::call(p);
  };
  h.engine.postToMainThread([] { throw MissingReference("posted"); });
  h.frames(2);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.lateUpdate on 'a'"));
  EXPECT_TRUE(h.engine.log().contains("posted"));
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.Broken on 'a': unassigned GameObject 'other'"));
  // An empty target and an unknown handler name are both logged as errors and do not throw to the
  // caller.
  h.engine.callHandler(Ref<Behaviour>(), "Hit", std::monostate{});
  h.engine.callHandler(Ref<Behaviour>(&a), "NoSuchHandler", std::monostate{});
  // One error each from the delayed call, the late step, the posted call and the two handler
  // calls.
  EXPECT_EQ(h.errors(), 5);
}

}  // namespace
}  // namespace sc
