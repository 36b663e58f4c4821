#pragma once
// Cars that drive the city's roads: each follows a loop of the lanes (authored end to end in
// `points`, loop k ending at `loops[k]`), at its own even speed, and stops for what is ahead of it
// on its way: the player's vehicle, another car, a crossing another car is in. A crossing is taken
// by one car at a time, and only by the first in its queue, so two cars never meet inside one.
//
// It is scenery: the cars have no colliders and touch nothing but their own transforms, and their
// moves come from the level played (the seed), game time and where the player's vehicle is, so
// the same run of a level always shows the same traffic. A loop runs on level L when bit L of its
// `levels` entry is set (all levels when the list is short): the scene keeps loops off the roads a
// level's goals, hazards and signs stand on.
#include <vector>

#include "levels/CityPaths.h"
#include "platform/Behaviour.h"

namespace sc {

class CityTraffic : public Behaviour {
  SC_BEHAVIOUR(CityTraffic)

 public:
  static void describe(Describe<CityTraffic>& d);

  List<Vec3> points;
  List<int> loops;   // where each loop's points end
  List<int> levels;  // per loop: bit L set to run on level L
  List<Ref<Transform>> cars;
  List<int> carLoop;     // per car: the loop it drives
  List<Vec2> crossings;  // centres (x, z) of the crossings, squares of 2 * crossingHalf
  float crossingHalf = 8;
  float speed = 8.5f;  // m/s, the top speed (each car a little more or less)
  float accel = 2.5f;  // m/s²
  float brake = 6;     // m/s², a normal stop; it brakes harder when it must

  void start() override;
  void update() override;

  struct Car {
    Ref<Transform> t;
    int loop = 0;
    float s = 0, v = 0, top = 0;
    int holding = -1;  // the crossing this car has taken
    bool entered = false;
    Vec3 pos{0}, dir{0, 0, 1};
    Vec3 lookedAlong{0};  // the heading `look` was made for
    Quat look{1, 0, 0, 0};
    HeldTurn turn;
  };
  const std::vector<Car>& running() const { return cars_; }
  // Which car has taken each crossing (-1: none).
  const std::vector<int>& owners() const { return owner_; }

 private:
  void place(Car& c);
  bool inside(int crossing, Vec3 p) const;
  std::vector<CityPath> paths_;
  std::vector<Car> cars_;
  std::vector<int> owner_;
  std::vector<std::size_t> near_;  // this frame's cars ahead of the one moving, and crossings near it
  std::vector<int> nearCrossings_;
  // Per car: the cars and crossings that were within reach of it, with room to spare, when it
  // last looked round, and how far two cars may have closed on each other since.
  void lookRound(std::size_t car, bool bounded);
  std::vector<std::vector<std::size_t>> carsNear_;
  std::vector<std::vector<int>> crossingsNear_;
  std::vector<float> drift_;
  float topMax_ = 0, reachMax_ = 0;
};

}  // namespace sc
