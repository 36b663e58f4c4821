// The bonus jobs' own goals: the trail-laying job's gates, and the digging job's lorry bed.
#include <gtest/gtest.h>

#include "objectives/MudDump.h"
#include "objectives/MudScript.h"
#include "objectives/PlougherSection.h"
#include "objectives/TrailJob.h"
#include "objectives/TriggerCheck.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using test::GameRig;

// The roller on its strip, a trail layer, and three gates of one job.
struct PathJob {
  GameRig w;
  DrivingController* roller = nullptr;
  Collider *drum = nullptr, *cab = nullptr;
  TriggerCheck* strip = nullptr;
  PlougherSection* plough = nullptr;
  TrailJob* job = nullptr;
  TrailGate* gates[3] = {};

  PathJob() {
    w.open([this](Scene&) {
      strip = &w.goal<TriggerCheck>("Strip");
      GameObject& v = w.object("Roller", "rollar");
      v.addComponent<RigidBody>();
      roller = &v.addComponent<DrivingController>();
      drum = &v.addComponent<BoxCollider>();
      cab = &w.body("Cab", "Untagged", &v.transform());
      GameObject& trail = w.object("Trail");
      trail.addComponent<TrailRenderer>().setEnabled(false);
      plough = &w.goal<PlougherSection>("Plough");
      plough->Parent = Ref<GameObject>(v);
      plough->TheTrail = Ref<GameObject>(trail);
      job = &w.object("Job").addComponent<TrailJob>();
      job->plough = Ref<PlougherSection>(plough);
      job->gates = 3;
      for (int k = 0; k < 3; ++k) {
        TrailGate& g = w.goal<TrailGate>("Gate " + std::to_string(k + 1));
        g.job = Ref<TrailJob>(job);
        g.todo = Ref<GameObject>(w.object("Todo", "Untagged", &g.transform()));
        g.done = Ref<GameObject>(w.object("Done", "Untagged", &g.transform()));
        g.done->setActive(false);
        gates[k] = &g;
      }
    });
    w.frames(1);
  }
  // Forward at the given speed value (m/s times 3), or at rest.
  void roll(float speedValue) {
    roller->gameObject().getComponent<RigidBody>()->setVelocity(roller->transform().forward() * (speedValue / 3));
    w.frames(2);
  }
};

TEST(PathJob, AGateCountsOnceWhenTheRollerPassesItLayingAndTheLastCompletes) {
  PathJob t;
  // Driven through before a trail is being laid (not on the strip yet): nothing counts.
  t.roll(5);
  t.w.enter(*t.gates[0], *t.drum);
  EXPECT_FALSE(t.gates[0]->passed());
  t.w.exit(*t.gates[0], *t.drum);

  t.w.enter(*t.strip, *t.drum);
  t.roll(5);
  ASSERT_TRUE(t.plough->laying());
  t.w.enter(*t.gates[0], *t.cab);  // only the roller itself counts
  EXPECT_FALSE(t.gates[0]->passed());
  t.w.enter(*t.gates[0], *t.drum);
  EXPECT_TRUE(t.gates[0]->passed());
  EXPECT_FALSE(t.gates[0]->todo->activeSelf());
  EXPECT_TRUE(t.gates[0]->done->activeSelf());
  t.w.exit(*t.gates[0], *t.drum);
  t.w.enter(*t.gates[0], *t.drum);  // back through it: still one
  EXPECT_EQ(t.job->passedCount(), 1);

  // A stop leaves the trail behind; laying again, the next gates count on.
  t.roll(0);
  EXPECT_FALSE(t.plough->laying());
  t.w.enter(*t.gates[1], *t.drum);
  EXPECT_FALSE(t.gates[1]->passed());
  t.w.exit(*t.gates[1], *t.drum);
  t.roll(5);
  t.w.enter(*t.gates[1], *t.drum);
  t.w.enter(*t.gates[2], *t.drum);
  EXPECT_EQ(t.job->passedCount(), 3);
  t.w.seconds(1.9f);
  EXPECT_FALSE(t.w.completed());
  t.w.seconds(0.2f);
  EXPECT_TRUE(t.w.completed());
  EXPECT_EQ(t.w.errors(), 0);
}

// The bucket's mud, a heap, and a lorry bed that takes two loads.
struct Quarry {
  GameRig w;
  Collider* front = nullptr;
  MudScript* heaps[3] = {};
  MudDump* bed = nullptr;
  Ref<GameObject> mud;

  Quarry() {
    w.open([this](Scene&) {
      front = &w.body("Front", "craneFront");
      mud = Ref<GameObject>(w.object("BucketMud"));
      mud->setActive(false);
      for (int k = 0; k < 3; ++k) {
        heaps[k] = &w.goal<MudScript>("Heap " + std::to_string(k + 1));
        heaps[k]->craneMud = mud;
      }
      bed = &w.goal<MudDump>("Bed");
      bed->craneMud = mud;
      bed->needed = 2;
      for (int k = 0; k < 3; ++k) {
        GameObject& load = w.object("Load " + std::to_string(k + 1), "Untagged", &bed->transform());
        load.setActive(false);
        bed->loads.push_back(Ref<GameObject>(load));
      }
    });
    w.frames(1);
  }
  void scoop(int k) {
    w.enter(*heaps[k], *front);
    w.seconds(1.1f);
    w.exit(*heaps[k], *front);
  }
  void tip() {
    w.enter(*bed, *front);
    w.exit(*bed, *front);
  }
};

TEST(QuarryJob, EachBucketOfMudTippedShowsTheNextLoadAndTheLastCompletes) {
  Quarry q;
  q.tip();  // an empty bucket tips nothing
  EXPECT_EQ(q.bed->count(), 0);
  q.scoop(0);
  ASSERT_TRUE(q.mud->activeSelf());
  q.tip();
  EXPECT_FALSE(q.mud->activeSelf());
  EXPECT_EQ(q.bed->count(), 1);
  EXPECT_TRUE(q.bed->loads[0]->activeSelf());
  EXPECT_FALSE(q.bed->loads[1]->activeSelf());
  q.scoop(1);
  q.tip();
  EXPECT_TRUE(q.bed->loads[1]->activeSelf());
  q.w.seconds(1.9f);
  EXPECT_FALSE(q.w.completed());
  q.w.seconds(0.2f);
  EXPECT_TRUE(q.w.completed());
  EXPECT_EQ(q.w.errors(), 0);
}

TEST(QuarryJob, AFullBedLeavesTheMudInTheBucket) {
  Quarry q;
  q.scoop(0);
  q.tip();
  q.scoop(1);
  q.tip();
  q.scoop(2);
  q.tip();
  EXPECT_EQ(q.bed->count(), 2);
  EXPECT_TRUE(q.mud->activeSelf());
  EXPECT_FALSE(q.bed->loads[2]->activeSelf());
}

}  // namespace
}  // namespace sc
