#pragma once
// Closed paths on the ground for the city's traffic and walkers: loops of points, walked by the
// distance along them. Shared by CityTraffic and CityWalkers.
#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace sc {

class CityPath {
 public:
  // The loop through `points` (x and z; y is ignored), back to the first.
  explicit CityPath(std::vector<Vec3> points);
  float length() const { return length_; }
  bool empty() const { return length_ <= 0; }
  // Where and which way the loop runs at `s` metres along it (any s: it wraps).
  Vec3 at(float s) const;
  Vec3 direction(float s) const;
  // s brought into 0..length.
  float wrap(float s) const;
  // The stretch between two points that `s` lies on (any s), how many there are, and which way
  // stretch i runs: direction(s) is segmentDirection(segmentAt(s)).
  std::size_t segmentAt(float s) const { return length_ > 0 ? segment(wrap(s)) : 0; }
  std::size_t segments() const { return pts_.size(); }
  Vec3 segmentDirection(std::size_t i) const;

 private:
  std::vector<Vec3> pts_;
  std::vector<float> at_;  // distance along the loop of each point
  float length_ = 0;
  std::size_t segment(float s) const;
};

// The loops of one behaviour's authored lists: `points` end to end, loop k ending (exclusive) at
// `ends[k]`. Lists that do not add up give what they can: a loop past the points is empty.
std::vector<CityPath> cityPaths(const std::vector<Vec3>& points, const std::vector<int>& ends);

class Transform;

// A world rotation last given to a transform, and its parent's then: giving the same again under
// a parent turned the same changes nothing, so it is left out (the rotations compare bit for bit).
struct HeldTurn {
  Quat world{1, 0, 0, 0}, parent{1, 0, 0, 0};
  bool held = false;
};
void turnTo(Transform& t, Quat world, HeldTurn& held);

// A small repeatable random source, seeded by the level played.
class CityRandom {
 public:
  explicit CityRandom(std::uint32_t seed) : s_(seed * 2654435761u + 0x9e3779b9u) {}
  float unit() {  // 0..1
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ & 0xffffffu) / 16777215.0f;
  }

 private:
  std::uint32_t s_;
};

}  // namespace sc
