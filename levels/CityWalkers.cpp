/*
 * Lays walkers out along closed paths once, then moves each one along its path by distance every
 * frame. start() builds the tables kept per loop (path, pace, direction, headings, walkers) and
 * the list of people that run on this level. update() picks a wanted speed for each person, eases
 * toward it, and advances the distance and the step phase. place() turns those numbers into a
 * position, a heading and limb angles, so it needs the paths and headings filled first.
 */
#include "levels/CityWalkers.h"

#include <algorithm>
#include <cmath>

#include "gameplay/PrefKeys.h"
#include "platform/PortableMath.h"
#include "platform/Prefs.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {
constexpr float kSwing = 26;         // degrees of a leg's swing at a full pace
constexpr float kArmSwing = 0.7f;    // of the legs'
constexpr float kQueue = 1.3f;       // metres kept behind the one ahead
constexpr float kEase = 2.5f;        // m/s² to stop or go
constexpr float kLimbsWithin = 140;  // metres from the player's vehicle
}  // namespace

void CityWalkers::describe(Describe<CityWalkers>& d) {
  d.field("points", &CityWalkers::points);
  d.field("loops", &CityWalkers::loops);
  d.field("levels", &CityWalkers::levels);
  d.field("people", &CityWalkers::people);
  d.field("personLoop", &CityWalkers::personLoop);
  d.field("speed", &CityWalkers::speed);
  d.field("stride", &CityWalkers::stride);
  d.field("keepOff", &CityWalkers::keepOff);
}

void CityWalkers::start() {
  paths_ = cityPaths(points.items(), loops.items());
  const int level = prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  // The same level gives the same walkers. Draws are taken in a fixed order, three per loop and
  // then two per person who runs, so an added or moved draw changes all that follow.
  CityRandom rnd(static_cast<std::uint32_t>(level) * 104729u + 5u);
  pace_.resize(paths_.size());
  way_.resize(paths_.size());
  std::vector<float> base(paths_.size());
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    pace_[k] = speed * (0.85f + 0.3f * rnd.unit());
    way_[k] = rnd.unit() < 0.5f ? 1.0f : -1.0f;
    base[k] = rnd.unit();
  }
  // Turned about +Y only: each stretch's heading's half angle, without the general look rotation.
  headings_.assign(paths_.size(), {});
  for (std::size_t k = 0; k < paths_.size(); ++k)
    for (std::size_t i = 0; i < std::max<std::size_t>(1, paths_[k].segments()); ++i) {
      const Vec3 dir = paths_[k].segmentDirection(i) * way_[k];
      const float yaw = pmath::atan2(dir.x, dir.z) * 0.5f;
      // A quaternion holds half the angle: heading +X gives a yaw of 90 degrees, so w and y are
      // both cos 45 = sin 45 = 0.707.
      headings_[k].push_back(Quat(pmath::cos(yaw), 0, pmath::sin(yaw), 0));
    }
  std::vector<int> onLoop(paths_.size(), 0), seen(paths_.size(), 0);
  for (std::size_t i = 0; i < people.size() && i < personLoop.size(); ++i)
    if (personLoop[i] >= 0 && personLoop[i] < static_cast<int>(paths_.size()))
      ++onLoop[static_cast<std::size_t>(personLoop[i])];
  people_.clear();
  for (std::size_t i = 0; i < people.size(); ++i) {
    Transform* t = people[i].tryGet();
    if (!t) continue;
    const int loop = i < personLoop.size() ? personLoop[i] : -1;
    bool runs = loop >= 0 && loop < static_cast<int>(paths_.size()) && !paths_[static_cast<std::size_t>(loop)].empty();
    // An entry of 6 (binary 110) runs on levels 1 and 2. Outside 0 to 30 the shift is not made and
    // the loop runs.
    if (runs && static_cast<std::size_t>(loop) < levels.size() && level >= 0 && level <= 30)
      runs = ((levels[static_cast<std::size_t>(loop)] >> level) & 1) != 0;
    if (!runs) {
      t->gameObject().setActive(false);
      continue;
    }
    const auto k = static_cast<std::size_t>(loop);
    const CityPath& path = paths_[k];
    Person p;
    p.t = people[i];
    p.loop = loop;
    const float spacing = path.length() / static_cast<float>(std::max(1, onLoop[k]));
    // Even spacing with a jitter of up to a fifth of it either way: four walkers on 100 m stand 25
    // m apart, each moved by at most 5 m, so neighbours start at least 15 m apart.
    p.s = path.wrap(base[k] * path.length() + spacing * (static_cast<float>(seen[k]++) + 0.4f * (rnd.unit() - 0.5f)));
    p.v = pace_[k];
    p.phase = 6.2832f * rnd.unit();
    const char* names[4] = {"Leg L", "Leg R", "Arm L", "Arm R"};
    for (int n = 0; n < 4; ++n) p.limbs[n] = t->find(names[n]);
    for (int n = 0; n < 2; ++n)
      if (p.limbs[2 + n]) p.armRest[n] = p.limbs[2 + n]->localRotation();
    place(p, true);
    people_.push_back(p);
  }
  onLoop_.assign(paths_.size(), {});
  // These are indices into people_, so that list must keep its order from here on.
  for (std::size_t i = 0; i < people_.size(); ++i) onLoop_[static_cast<std::size_t>(people_[i].loop)].push_back(i);
}

void CityWalkers::place(Person& p, bool limbs) {
  const auto k = static_cast<std::size_t>(p.loop);
  const CityPath& path = paths_[k];
  Vec3 pos = path.at(p.s);
  const float sw = pmath::sin(p.phase);
  // Below 0.6 m/s the swing and the rise shrink with the speed, so a walker who stops ends with
  // legs straight and arms at rest.
  const float amount = std::clamp(p.v / 0.6f, 0.0f, 1.0f);
  pos.y = 0.035f * amount * std::abs(sw);  // a little rise with each step
  p.t->setPosition(pos);
  turnTo(*p.t, headings_[k][path.segmentAt(p.s)], p.turn);
  if (!limbs) return;
  // About X alone (legs), or X after the arm's authored Z (Euler order Z, X, Y).
  const float a = kSwing * amount * sw * kDeg2Rad * 0.5f;
  const Quat swing(pmath::cos(a), pmath::sin(a), 0, 0), back(pmath::cos(a), -pmath::sin(a), 0, 0);
  if (p.limbs[0]) p.limbs[0]->setLocalRotation(swing);
  if (p.limbs[1]) p.limbs[1]->setLocalRotation(back);
  const float b = a * kArmSwing;
  for (int n = 0; n < 2; ++n)
    if (Transform* arm = p.limbs[2 + n]) {
      // Each arm swings against the leg on its own side.
      const float s = n == 0 ? -b : b;
      arm->setLocalRotation(Quat(pmath::cos(s), pmath::sin(s), 0, 0) * p.armRest[n]);
    }
}

void CityWalkers::update() {
  const float dt = time().deltaTime();
  if (!(dt > 0) || people_.empty()) return;
  Vec3 player{0};
  DrivingController* car = DrivingController::current().tryGet();
  const bool hasPlayer = car && car->gameObject().activeInHierarchy();
  if (hasPlayer) player = car->transform().position();
  for (std::size_t i = 0; i < people_.size(); ++i) {
    Person& p = people_[i];
    if (!p.t.valid() || !p.t->gameObject().activeInHierarchy()) continue;
    const auto k = static_cast<std::size_t>(p.loop);
    const CityPath& path = paths_[k];
    const Vec3 at = p.t->position();
    float want = pace_[k];
    const float dx = player.x - at.x, dz = player.z - at.z, near2 = dx * dx + dz * dz;
    if (hasPlayer && near2 < keepOff * keepOff) want = 0;
    for (std::size_t j : onLoop_[k]) {
      if (want <= 0) break;
      const Person& o = people_[j];
      if (j == i) continue;
      // Distance to the other in the walking direction, for either way round: with way -1, from s
      // = 10 to s = 9 is 1 m ahead, within the queue gap. Someone just behind wraps to nearly the
      // whole loop and is ignored. A distance of exactly 0 blocks neither, or both would stand for
      // good.
      const float ahead = path.wrap((o.s - p.s) * way_[k]);
      if (ahead > 0 && ahead < kQueue) want = 0;
    }
    // Slowing is twice as quick as starting: from 1.35 m/s a walker stops in about 0.27 s and 0.18
    // m.
    p.v = want > p.v ? std::min(want, p.v + kEase * dt) : std::max(want, p.v - 2 * kEase * dt);
    p.s = path.wrap(p.s + way_[k] * p.v * dt);
    // The phase follows the distance walked, one turn per stride, so the feet keep time with the
    // ground at any pace. The floor of 0.2 avoids dividing by zero.
    p.phase = std::fmod(p.phase + p.v * dt * 6.2832f / std::max(0.2f, stride), 6.2832f);
    // Steps are worth drawing near the player only; further out a walker glides (the renderer
    // leaves most of its limbs out there anyway).
    place(p, !hasPlayer || near2 < kLimbsWithin * kLimbsWithin);
  }
}

}  // namespace sc
