#include "levels/CityTraffic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {
constexpr float kAxle = 1.3f;         // the car's axles, ahead and behind its middle
constexpr float kCarGap = 6.0f;       // from a car's middle to the middle of the one it stops behind
constexpr float kPlayerGap = 6.5f;    // ... to the middle of the player's vehicle
constexpr float kPlayerReach = 3.4f;  // the player's vehicle is in the way this near the lane
constexpr float kCarReach = 1.8f;     // another car is in the lane this near it
constexpr float kSampleStep = 2.0f;   // metres between the points looked at ahead
constexpr float kClearStart = 28.0f;  // cars start this far from the player's vehicle
constexpr float kRescan = 8.0f;       // metres two cars may close on each other between looks round

// Distance on the ground, squared (what most tests need), and plain.
float flat2(Vec3 a, Vec3 b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }
float flat(Vec3 a, Vec3 b) { return std::sqrt(flat2(a, b)); }
// Within r metres on the ground.
bool within(Vec3 a, Vec3 b, float r) { return flat2(a, b) < r * r; }

// The player's vehicle, if it is in the scene and on.
bool playerAt(Vec3& out) {
  DrivingController* car = DrivingController::current().tryGet();
  if (!car || !car->gameObject().activeInHierarchy()) return false;
  out = car->transform().position();
  return true;
}
}  // namespace

void CityTraffic::describe(Describe<CityTraffic>& d) {
  d.field("points", &CityTraffic::points);
  d.field("loops", &CityTraffic::loops);
  d.field("levels", &CityTraffic::levels);
  d.field("cars", &CityTraffic::cars);
  d.field("carLoop", &CityTraffic::carLoop);
  d.field("crossings", &CityTraffic::crossings);
  d.field("crossingHalf", &CityTraffic::crossingHalf);
  d.field("speed", &CityTraffic::speed);
  d.field("accel", &CityTraffic::accel);
  d.field("brake", &CityTraffic::brake);
}

bool CityTraffic::inside(int crossing, Vec3 p) const {
  const Vec2 c = crossings.items()[static_cast<std::size_t>(crossing)];  // a crossing index is always in range
  return std::abs(p.x - c.x) < crossingHalf && std::abs(p.z - c.y) < crossingHalf;
}

void CityTraffic::place(Car& c) {
  const CityPath& path = paths_[static_cast<std::size_t>(c.loop)];
  const Vec3 front = path.at(c.s + kAxle), rear = path.at(c.s - kAxle);
  c.pos = (front + rear) * 0.5f;
  const Vec3 way = front - rear;
  if (glm::length(way) > 1e-4f) c.dir = glm::normalize(way);
  c.t->setPosition(c.pos);
  // Along a straight stretch the heading mostly comes out the same bit for bit.
  if (!c.turn.held || std::memcmp(&c.dir, &c.lookedAlong, sizeof c.dir) != 0) {
    c.lookedAlong = c.dir;
    c.look = lookRotation(c.dir);
  }
  turnTo(*c.t, c.look, c.turn);
}

void CityTraffic::start() {
  paths_ = cityPaths(points.items(), loops.items());
  owner_.assign(crossings.size(), -1);
  const int level = prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  CityRandom rnd(static_cast<std::uint32_t>(level) * 7919u + 17u);
  auto runs = [&](int loop) {
    if (loop < 0 || loop >= static_cast<int>(paths_.size()) || paths_[static_cast<std::size_t>(loop)].empty())
      return false;
    if (static_cast<std::size_t>(loop) >= levels.size() || level < 0 || level > 30) return true;
    return ((levels[static_cast<std::size_t>(loop)] >> level) & 1) != 0;
  };
  // Each loop's cars spread round it from a start of the level's own.
  std::vector<int> onLoop(paths_.size(), 0), seen(paths_.size(), 0);
  for (std::size_t i = 0; i < cars.size() && i < carLoop.size(); ++i)
    if (carLoop[i] >= 0 && carLoop[i] < static_cast<int>(paths_.size())) ++onLoop[static_cast<std::size_t>(carLoop[i])];
  std::vector<float> base(paths_.size());
  for (auto& b : base) b = rnd.unit();
  Vec3 player{0};
  const bool hasPlayer = playerAt(player);
  cars_.clear();
  for (std::size_t i = 0; i < cars.size(); ++i) {
    Transform* t = cars[i].tryGet();
    if (!t) continue;
    const int loop = i < carLoop.size() ? carLoop[i] : -1;
    if (!runs(loop)) {
      t->gameObject().setActive(false);
      continue;
    }
    const CityPath& path = paths_[static_cast<std::size_t>(loop)];
    const auto k = static_cast<std::size_t>(loop);
    const float spacing = path.length() / static_cast<float>(std::max(1, onLoop[k]));
    Car c;
    c.t = cars[i];
    c.loop = loop;
    c.s = path.wrap(base[k] * path.length() + spacing * (static_cast<float>(seen[k]++) + 0.3f * (rnd.unit() - 0.5f)));
    c.top = speed * (0.88f + 0.2f * rnd.unit());
    // Away from the player's vehicle and from the cars already placed.
    for (int tries = 0; tries < 60; ++tries) {
      const Vec3 p = path.at(c.s);
      bool clear = !hasPlayer || flat(p, player) >= kClearStart;
      for (const Car& o : cars_) clear = clear && flat(p, o.pos) >= kCarGap + 2;
      if (clear) break;
      c.s = path.wrap(c.s + 7);
    }
    c.v = c.top;
    place(c);
    cars_.push_back(c);
  }
  // Each car looks round for what could come near it every few metres of the fastest's driving,
  // the cars in turn rather than all in one frame.
  topMax_ = 0;
  for (const Car& c : cars_) topMax_ = std::max(topMax_, c.top);
  reachMax_ = brake > 0 ? std::max(14.0f, topMax_ * topMax_ / (2 * brake) + 10) + 4 : 0;
  carsNear_.assign(cars_.size(), {});
  crossingsNear_.assign(cars_.size(), {});
  drift_.assign(cars_.size(), 0);
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    lookRound(i, brake > 0);
    drift_[i] = kRescan * static_cast<float>(i) / static_cast<float>(cars_.size());
  }
}

void CityTraffic::lookRound(std::size_t i, bool bounded) {
  const Vec3 at = cars_[i].pos;
  drift_[i] = 0;
  auto& cars = carsNear_[i];
  auto& xs = crossingsNear_[i];
  cars.clear();
  xs.clear();
  const float r = reachMax_ + kRescan + 1, rx = r + crossingHalf;
  for (std::size_t j = 0; j < cars_.size(); ++j)
    if (!bounded || within(cars_[j].pos, at, r)) cars.push_back(j);
  const std::vector<Vec2>& all = crossings.items();
  for (std::size_t k = 0; k < all.size(); ++k)
    if (!bounded || (std::abs(all[k].x - at.x) < rx && std::abs(all[k].y - at.z) < rx))
      xs.push_back(static_cast<int>(k));
}

void CityTraffic::update() {
  const float dt = time().deltaTime();
  if (!(dt > 0) || cars_.empty()) return;
  Vec3 player{0};
  const bool hasPlayer = playerAt(player);
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    Car& c = cars_[i];
    if (!c.t.valid() || !c.t->gameObject().activeInHierarchy()) continue;
    const CityPath& path = paths_[static_cast<std::size_t>(c.loop)];
    const float stopping = c.v * c.v / (2 * brake);
    const float look = std::max(14.0f, stopping + 10);
    float free = look;
    // The player's vehicle just in front stops it at once.
    if (hasPlayer && within(player, c.pos, kPlayerGap) && glm::dot(c.dir, player - c.pos) > 0) free = 0;
    // What is near enough to be in the way: the player, cars ahead, crossings.
    const float reach = look + 4;
    const bool playerNear = hasPlayer && within(player, c.pos, reach + kPlayerReach);
    // Only what was near at the car's last look round can be near now.
    drift_[i] += 2 * topMax_ * dt;
    const bool bounded = brake > 0 && c.v <= topMax_ && reach <= reachMax_;
    if (!bounded || drift_[i] > kRescan) lookRound(i, bounded);
    near_.clear();
    for (std::size_t j : carsNear_[i]) {
      const Car& o = cars_[j];
      if (j == i || !within(o.pos, c.pos, reach) || glm::dot(c.dir, o.pos - c.pos) <= 0.5f || !o.t.valid()) continue;
      if (o.t->gameObject().activeInHierarchy()) near_.push_back(j);
    }
    nearCrossings_.clear();
    const std::vector<Vec2>& xs = crossings.items();
    for (int kk : crossingsNear_[i]) {
      const auto k = static_cast<std::size_t>(kk);
      const Vec2 x = xs[k];
      if (static_cast<int>(k) != c.holding && std::abs(x.x - c.pos.x) < reach + crossingHalf &&
          std::abs(x.y - c.pos.z) < reach + crossingHalf && !inside(static_cast<int>(k), c.pos))
        nearCrossings_.push_back(static_cast<int>(k));
    }
    int nextCrossing = -1;
    float crossingAt = 0;
    // With no car or player near, the points ahead matter only until the first crossing.
    const bool onlyCrossings = !playerNear && near_.empty();
    for (float d = kSampleStep; d <= look && free > 0; d += kSampleStep) {
      if (onlyCrossings && (nextCrossing >= 0 || nearCrossings_.empty())) break;
      const Vec3 q = path.at(c.s + d);
      if (playerNear && within(player, q, kPlayerReach)) free = std::min(free, d - kPlayerGap);
      for (std::size_t j : near_)
        if (within(cars_[j].pos, q, kCarReach)) free = std::min(free, d - kCarGap);
      if (nextCrossing < 0)
        for (int ck : nearCrossings_)
          if (inside(ck, q)) {
            nextCrossing = ck;
            crossingAt = d;
            break;
          }
    }
    // A crossing ahead: taken if free, when nothing stands before it; else wait short of it.
    if (nextCrossing >= 0 && c.holding < 0) {
      int& owner = owner_[static_cast<std::size_t>(nextCrossing)];
      const float edge = crossingAt - kSampleStep;  // the crossing starts within one step before
      if (owner < 0 && free >= crossingAt && crossingAt <= stopping + 8) {
        owner = static_cast<int>(i);
        c.holding = nextCrossing;
        c.entered = false;
      } else if (owner != static_cast<int>(i)) {
        free = std::min(free, std::max(0.0f, edge - kAxle - 1));
      }
    }
    const float want = free >= look ? c.top : std::min(c.top, std::sqrt(2 * brake * std::max(0.0f, free)));
    c.v = want > c.v ? std::min(want, c.v + accel * dt) : std::max(want, c.v - 3 * brake * dt);
    c.s = path.wrap(c.s + c.v * dt);
    place(c);
    if (c.holding >= 0) {
      if (inside(c.holding, c.pos)) c.entered = true;
      else if (c.entered) {
        owner_[static_cast<std::size_t>(c.holding)] = -1;
        c.holding = -1;
      }
    }
  }
}

}  // namespace sc
