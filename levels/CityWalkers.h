#pragma once
// People walking the city: each follows a loop (the pavement round a block, a path in the park),
// all on one loop the same way at the same pace, legs and arms swinging with their steps. A walker
// stops while the player's vehicle is close, and waits behind one who has stopped.
//
// Scenery, like the traffic: no colliders, moved on game time from the level played, a loop runs
// on the levels whose bits its `levels` entry has set (all when the list is short). The pivots
// "Leg L", "Leg R", "Arm L" and "Arm R" under a person swing when it has them.
#include <vector>

#include "levels/CityPaths.h"
#include "platform/Behaviour.h"

namespace sc {

class CityWalkers : public Behaviour {
  SC_BEHAVIOUR(CityWalkers)

 public:
  static void describe(Describe<CityWalkers>& d);

  List<Vec3> points;
  List<int> loops;
  List<int> levels;
  List<Ref<Transform>> people;
  List<int> personLoop;
  float speed = 1.35f;   // m/s, a loop's pace is a little more or less
  float stride = 1.4f;   // metres of a whole step, left and right
  float keepOff = 3.6f;  // a walker stops while the player's vehicle is this near

  void start() override;
  void update() override;

  struct Person {
    Ref<Transform> t;
    Transform* limbs[4] = {nullptr, nullptr, nullptr, nullptr};  // Leg L, Leg R, Arm L, Arm R
    Quat armRest[2]{Quat(1, 0, 0, 0), Quat(1, 0, 0, 0)};
    int loop = 0;
    float s = 0, v = 0, phase = 0;
    HeldTurn turn;
  };
  const std::vector<Person>& walking() const { return people_; }

 private:
  void place(Person& p, bool limbs);
  std::vector<CityPath> paths_;
  std::vector<float> pace_, way_;  // per loop: speed, and +1 or -1 along the loop
  std::vector<Person> people_;
  std::vector<std::vector<std::size_t>> onLoop_;  // per loop: its walkers, in order
  std::vector<std::vector<Quat>> headings_;       // per loop and stretch: which way a walker faces
};

}  // namespace sc
