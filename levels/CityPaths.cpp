/*
 * Turns lists of points into closed loops addressed by distance. The constructor records the
 * running distance at each point; lookups wrap the distance asked for, find its stretch by binary
 * search and interpolate along it. turnTo stands apart and only saves repeated rotation writes.
 */
#include "levels/CityPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/GameObject.h"

namespace sc {

CityPath::CityPath(std::vector<Vec3> points) : pts_(std::move(points)) {
  for (auto& p : pts_) p.y = 0;
  at_.reserve(pts_.size() + 1);
  float s = 0;
  for (std::size_t i = 0; i < pts_.size(); ++i) {
    at_.push_back(s);
    s += glm::length(pts_[(i + 1) % pts_.size()] - pts_[i]);
  }
  // One entry more than there are points, so at() can read at_[i + 1] on the closing stretch too.
  at_.push_back(s);
  length_ = pts_.size() >= 2 && std::isfinite(s) ? s : 0;
}

float CityPath::wrap(float s) const {
  if (length_ <= 0 || !std::isfinite(s)) return 0;
  s = std::fmod(s, length_);
  // fmod keeps the sign: -3 on a loop of 100 becomes 97. A tiny negative may round up to the
  // length itself, which segment() still puts on the last stretch because its search leaves out
  // the final entry.
  return s < 0 ? s + length_ : s;
}

std::size_t CityPath::segment(float s) const {
  // The last point at or before s.
  auto it = std::upper_bound(at_.begin(), at_.end() - 1, s);
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - at_.begin()) - 1));
}

Vec3 CityPath::at(float s) const {
  if (length_ <= 0) return pts_.empty() ? Vec3(0) : pts_[0];
  s = wrap(s);
  const std::size_t i = segment(s);
  const float span = at_[i + 1] - at_[i];
  const float f = span > 0 ? (s - at_[i]) / span : 0;
  return pts_[i] + (pts_[(i + 1) % pts_.size()] - pts_[i]) * f;
}

Vec3 CityPath::direction(float s) const { return length_ > 0 ? segmentDirection(segment(wrap(s))) : Vec3(0, 0, 1); }

Vec3 CityPath::segmentDirection(std::size_t i) const {
  if (length_ <= 0 || i >= pts_.size()) return {0, 0, 1};
  Vec3 d = pts_[(i + 1) % pts_.size()] - pts_[i];
  const float l = glm::length(d);
  return l > 0 ? d / l : Vec3(0, 0, 1);
}

std::vector<CityPath> cityPaths(const std::vector<Vec3>& points, const std::vector<int>& ends) {
  std::vector<CityPath> out;
  std::size_t from = 0;
  for (int e : ends) {
    const std::size_t to = std::min(points.size(), static_cast<std::size_t>(std::max(0, e)));
    std::vector<Vec3> pts;
    if (to > from)
      pts.assign(points.begin() + static_cast<std::ptrdiff_t>(from), points.begin() + static_cast<std::ptrdiff_t>(to));
    out.emplace_back(std::move(pts));
    // Never steps back: ends 4, 2, 7 give points 0 to 3, an empty loop, then 4 to 6. Empty loops
    // are kept so that indices still match `ends`.
    from = std::max(from, to);
  }
  return out;
}

void turnTo(Transform& t, Quat world, HeldTurn& held) {
  const Quat parent = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
  // Only turns made through here are remembered, so a rotation written to t elsewhere would go
  // unnoticed and could stay.
  if (held.held && std::memcmp(&held.world, &world, sizeof world) == 0 &&
      std::memcmp(&held.parent, &parent, sizeof parent) == 0)
    return;
  t.setRotation(world);
  held = {world, parent, true};
}

}  // namespace sc
