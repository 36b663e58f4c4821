// The city's life: cars on their loops stop for the player's vehicle and for each other, take a
// crossing one at a time, start where the level's seed puts them and only on the loops of the
// level played; walkers stop for the vehicle and queue; a site worker turns to the machine. In
// the game's own scene none of it collides, and none of it goes into a goal of the level played.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "levels/CityPaths.h"
#include "levels/CityTraffic.h"
#include "levels/CityWalkers.h"
#include "levels/SiteWorker.h"
#include "platform/Physics.h"
#include "tests/support/GameRig.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A square of `side` metres, clockwise from above, its corners at +-side/2.
std::vector<Vec3> square(float side, float x = 0, float z = 0) {
  const float h = side / 2;
  return {{x - h, 0, z + h}, {x + h, 0, z + h}, {x + h, 0, z - h}, {x - h, 0, z - h}};
}

TEST(CityPath, WalksAClosedLoopByDistanceAndWraps) {
  CityPath p(square(10));
  EXPECT_FLOAT_EQ(p.length(), 40);
  EXPECT_EQ(p.at(0), Vec3(-5, 0, 5));
  EXPECT_EQ(p.at(12.5f), Vec3(5, 0, 2.5f));  // down the second side
  EXPECT_EQ(p.at(52.5f), p.at(12.5f));       // round again
  EXPECT_EQ(p.at(-27.5f), p.at(12.5f));      // and back
  EXPECT_EQ(p.direction(12.5f), Vec3(0, 0, -1));
  EXPECT_EQ(p.at(39.9f).x, -5);  // the last side closes it
  // Lists that do not add up: a loop past the points is empty, not a read past the end.
  auto loops = cityPaths(square(10), {4, 9, 2});
  ASSERT_EQ(loops.size(), 3u);
  EXPECT_FLOAT_EQ(loops[0].length(), 40);
  EXPECT_TRUE(loops[1].empty());
  EXPECT_TRUE(loops[2].empty());
  EXPECT_TRUE(CityPath({}).empty());
  EXPECT_EQ(CityPath({}).at(3), Vec3(0));
}

// Cars on loops of a scene made in code, and a stand-in for the player's vehicle.
struct Streets {
  test::GameRig h;
  CityTraffic* traffic = nullptr;
  GameObject* player = nullptr;

  // loops: points of each; cars: the loop of each car; levels: the mask of each loop (empty: all).
  void open(const std::vector<std::vector<Vec3>>& loops, const std::vector<int>& cars, std::vector<int> levels = {},
            Vec3 playerAt = Vec3(500, 0, 500), int level = 1, std::function<void(CityTraffic&)> more = nullptr) {
    h.prefs.setInt("Level", level);
    h.load("Streets", [&](Scene& s) {
      player = &s.createObject("Player");
      player->transform().setPosition(playerAt);
      player->addComponent<DrivingController>();
      GameObject& t = s.createObject("Traffic");
      traffic = &t.addComponent<CityTraffic>();
      for (auto& l : loops) {
        for (auto& p : l) traffic->points.push_back(p);
        traffic->loops.push_back(static_cast<int>(traffic->points.size()));
      }
      for (int l : levels) traffic->levels.push_back(l);
      for (int l : cars) {
        GameObject& c = s.createObject("Car", &t.transform());
        traffic->cars.push_back(Ref<Transform>(c.transform()));
        traffic->carLoop.push_back(l);
      }
      if (more) more(*traffic);
    });
    h.frames(1);  // the start
  }
  std::vector<Vec3> where() {
    std::vector<Vec3> out;
    for (auto& c : traffic->running()) out.push_back(c.t->position());
    return out;
  }
};

TEST(CityTraffic, ACarStopsShortOfThePlayersVehicleAndGoesOnWhenItHasGone) {
  Streets w;
  w.open({square(100)}, {0});
  const float s0 = w.traffic->running()[0].s;
  w.h.seconds(2);
  EXPECT_NEAR(w.traffic->running()[0].v, w.traffic->running()[0].top, 0.01f);  // free road: full speed
  EXPECT_GT(w.traffic->running()[0].s - s0, 12.0f);
  // The vehicle stands in the lane 20 m ahead of the car.
  const CityTraffic::Car& car = w.traffic->running()[0];
  const Vec3 ahead = CityPath(square(100)).at(car.s + 20);
  w.player->transform().setPosition(ahead);
  w.h.seconds(6);
  EXPECT_NEAR(car.v, 0, 1e-4f);
  const float gap = flat(car.pos, ahead);
  EXPECT_GT(gap, 5.0f);
  EXPECT_LT(gap, 12.0f);
  // Gone: the car drives on.
  w.player->transform().setPosition({500, 0, 500});
  w.h.seconds(3);
  EXPECT_GT(car.v, 0.5f * car.top);
  // The game frozen (a pause, a result): nothing moves.
  w.h.engine.time().setTimeScale(0);
  const Vec3 frozen = car.pos;
  w.h.seconds(2);
  EXPECT_EQ(car.pos, frozen);
  EXPECT_EQ(w.h.errors(), 0);
}

TEST(CityTraffic, CarsQueueBehindEachOtherAndTakeACrossingOneAtATime) {
  Streets w;
  // Two loops crossing at the origin: one round a square whose east side runs through it, one
  // whose north side does. Five cars on each.
  w.open({square(80, -40, 0), square(80, 0, -40)}, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {}, Vec3(500, 0, 500), 1,
         [](CityTraffic& t) {
           t.crossings.push_back({0, 0});
           t.crossingHalf = 6;
         });
  int insideTogether = 0;
  float closest = 1e9f;
  std::vector<float> went(w.traffic->running().size(), 0.0f);
  for (int f = 0; f < 60 * 90; ++f) {
    std::vector<Vec3> before = w.where();
    w.h.frames(1);
    const auto& cars = w.traffic->running();
    for (std::size_t i = 0; i < cars.size(); ++i) went[i] += flat(before[i], cars[i].pos);
    int inside = 0;
    for (auto& c : cars) inside += std::abs(c.pos.x) < 6 && std::abs(c.pos.z) < 6;
    insideTogether = std::max(insideTogether, inside);
    for (std::size_t i = 0; i < cars.size(); ++i)
      for (std::size_t j = i + 1; j < cars.size(); ++j) closest = std::min(closest, flat(cars[i].pos, cars[j].pos));
  }
  EXPECT_LE(insideTogether, 1);
  EXPECT_GT(closest, 3.0f);  // never into one another
  // And they kept going: nobody waited for good (a car alone would have gone ~750 m).
  for (float d : went) EXPECT_GT(d, 400.0f);
}

TEST(CityTraffic, TheLevelSeedsWhereCarsStartAndPicksTheLoopsThatRun) {
  // Where each running car starts.
  auto start = [](int level, Vec3 player = Vec3(500, 0, 500)) {
    Streets w;
    // Loop 1 runs on level 3 only.
    w.open({square(200), square(60, 300, 0)}, {0, 0, 0, 1}, {~0, 1 << 3}, player, level);
    return w.where();
  };
  EXPECT_EQ(start(2), start(2));
  EXPECT_NE(start(2), start(5));
  EXPECT_EQ(start(2).size(), 3u);  // the loop of level 3 stays off
  EXPECT_EQ(start(3).size(), 4u);
  // A car never starts on the player's vehicle.
  const Vec3 spawn = CityPath(square(200)).at(37);
  for (int level = 1; level <= 12; ++level)
    for (auto p : start(level, spawn)) EXPECT_GT(flat(p, spawn), 20.0f) << "level " << level;
}

TEST(CityWalkers, WalkersStopForTheVehicleQueueAndSwingTheirLegs) {
  test::GameRig h;
  CityWalkers* walkers = nullptr;
  GameObject* player = nullptr;
  h.load("Park", [&](Scene& s) {
    player = &s.createObject("Player");
    player->transform().setPosition({500, 0, 500});
    player->addComponent<DrivingController>();
    GameObject& o = s.createObject("Walkers");
    walkers = &o.addComponent<CityWalkers>();
    for (auto p : square(40)) walkers->points.push_back(p);
    walkers->loops.push_back(4);
    for (int i = 0; i < 3; ++i) {
      GameObject& p = s.createObject("Walker", &o.transform());
      s.createObject("Leg L", &p.transform());
      s.createObject("Leg R", &p.transform());
      walkers->people.push_back(Ref<Transform>(p.transform()));
      walkers->personLoop.push_back(0);
    }
  });
  h.seconds(1);
  const auto& people = walkers->walking();
  ASSERT_EQ(people.size(), 3u);
  Transform* leg = people[0].t->find("Leg L");
  float swing = 0;
  for (int f = 0; f < 60; ++f) {
    h.frames(1);
    swing = std::max(swing, std::abs(std::remainder(leg->localEulerAngles().x, 360.0f)));
  }
  EXPECT_GT(swing, 15.0f);
  // The vehicle beside the first walker: it stops, and one who comes up behind waits.
  player->transform().setPosition(people[0].t->position());
  h.seconds(2);
  EXPECT_NEAR(people[0].v, 0, 1e-4f);
  h.seconds(150);  // long enough for every one to come round the 160 m loop
  for (std::size_t i = 1; i < people.size(); ++i) {
    EXPECT_GT(flat(people[i].t->position(), people[0].t->position()), 1.0f);
    EXPECT_NEAR(people[i].v, 0, 1e-4f);  // queued behind the one who waits
  }
  player->transform().setPosition({500, 0, 500});
  h.seconds(2);
  for (auto& p : people) EXPECT_GT(p.v, 0.5f);
  EXPECT_EQ(h.errors(), 0);
}

TEST(SiteWorker, TurnsToFaceTheMachineNearbyAndWaves) {
  test::GameRig h;
  SiteWorker* worker = nullptr;
  Transform* arm = nullptr;
  h.load("Yard", [&](Scene& s) {
    GameObject& car = s.createObject("Machine");
    car.transform().setPosition({10, 0, 0});  // to the worker's right (+X)
    car.addComponent<DrivingController>();
    GameObject& o = s.createObject("Worker");
    worker = &o.addComponent<SiteWorker>();
    arm = &s.createObject("Arm R", &o.transform()).transform();
    worker->wave = Ref<Transform>(*arm);
  });
  float raised = 0;
  for (int f = 0; f < 60 * 6; ++f) {
    h.frames(1);
    raised = std::max(raised, std::abs(std::remainder(arm->localEulerAngles().z, 360.0f)));
  }
  EXPECT_NEAR(std::remainder(yawDegrees(worker->transform().rotation()) - 90, 360.0f), 0, 1.0f);
  EXPECT_GT(raised, 100.0f);
  EXPECT_EQ(h.errors(), 0);
}

// The game's own city on a level: city life has no collider or body anywhere, and what moves
// keeps out of every goal and hazard volume of the level played.
TEST(CityLifeInTheGame, NothingOfItCollidesOrEntersTheLevelsVolumes) {
  for (int level : {1, 7, 10}) {
    SCOPED_TRACE("level " + std::to_string(level));
    test::GameRig g({.scenes = test::SceneSource::Files, .level = level});
    g.open();
    GameObject& life = g.obj("City Life");
    int moving = 0;
    for (auto& o : g.scene().objects()) {
      bool under = false;
      for (Transform* t = &o->transform(); t && !under; t = t->parent()) under = &t->gameObject() == &life;
      if (!under) continue;
      ++moving;
      EXPECT_FALSE(o->getComponent<Collider>()) << o->name();
      EXPECT_FALSE(o->getComponent<RigidBody>()) << o->name();
    }
    EXPECT_GT(moving, 100);
    std::vector<Collider*> volumes;
    for (auto& o : g.scene().objects())
      if (o->activeInHierarchy())
        if (auto c = o->getComponent<Collider>(); c && c->isTrigger) {
          for (Transform* t = &o->transform(); t; t = t->parent())
            if (t->gameObject().name() == "Level " + std::to_string(level)) volumes.push_back(c.tryGet());
        }
    ASSERT_FALSE(volumes.empty());
    auto* traffic = g.obj("City Life/Traffic").getComponent<CityTraffic>().tryGet();
    auto* walkers = g.obj("City Life/Walkers").getComponent<CityWalkers>().tryGet();
    ASSERT_TRUE(traffic && walkers);
    for (int f = 0; f < 60 * 30; f += 10) {
      g.frames(10);
      std::vector<Vec3> at;
      for (auto& c : traffic->running()) at.push_back(c.pos);
      for (auto& p : walkers->walking()) at.push_back(p.t->position());
      for (Collider* v : volumes) {
        auto* box = dynamic_cast<BoxCollider*>(v);
        if (!box) continue;
        for (Vec3 p : at) {
          const Vec3 local = v->transform().inverseTransformPoint(p + Vec3(0, 0.5f, 0)) - box->center;
          const Vec3 half = box->size * 0.5f;
          EXPECT_FALSE(std::abs(local.x) < half.x && std::abs(local.y) < half.y + 1 && std::abs(local.z) < half.z)
              << v->gameObject().name() << " has " << p.x << ", " << p.z << " in it";
        }
      }
    }
    EXPECT_EQ(g.errors(), 0) << g.logText(true);
  }
}

}  // namespace
}  // namespace sc
