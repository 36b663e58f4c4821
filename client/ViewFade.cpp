#include "client/ViewFade.h"

#include <algorithm>
#include <unordered_set>

namespace sc::client {

std::vector<Vec3> viewMarks(const Vec3& lo, const Vec3& hi) {
  const Vec3 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.375f;
  std::vector<Vec3> out{c};
  for (int i = 0; i < 8; ++i)
    out.push_back(c + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z));
  return out;
}

namespace {

// The part of the segment from a to b (0..1) inside the box; false when it misses.
bool segmentHits(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
  float t0 = 0, t1 = 1;
  const Vec3 d = b - a;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k]) < 1e-6f) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    float u = (lo[k] - a[k]) / d[k], v = (hi[k] - a[k]) / d[k];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

bool standsInTheWay(const Vec3& eye, std::span<const Vec3> marks, const Vec3& lo, const Vec3& hi, float margin,
                    float nearRadius) {
  const Vec3 glo = lo - Vec3(margin), ghi = hi + Vec3(margin);
  // A mark inside the grown box is on it or at it (the ground under the vehicle, a shed it stands
  // in): the line to it does not count.
  auto inside = [&](const Vec3& p) {
    return p.x >= glo.x && p.x <= ghi.x && p.y >= glo.y && p.y <= ghi.y && p.z >= glo.z && p.z <= ghi.z;
  };
  const Vec3 nearest = glm::clamp(eye, lo, hi);
  if (nearRadius > 0 && glm::dot(nearest - eye, nearest - eye) <= nearRadius * nearRadius) return true;
  for (const Vec3& m : marks)
    if (!inside(m) && segmentHits(eye, m, glo, ghi)) return true;
  return false;
}

void ViewFade::step(std::span<const Key> inTheWay, float dt) {
  dt = std::clamp(dt, 0.0f, 0.1f);
  const float delta = rate * dt;
  const float floor = std::clamp(seeThrough, 0.0f, 1.0f);
  std::unordered_set<Key> now(inTheWay.begin(), inTheWay.end());
  bool moving = false;
  for (Key k : now) {
    float& a = faded_.try_emplace(k, 1.0f).first->second;
    const float to = std::max(floor, a - delta);
    moving |= to != a;
    a = to;
  }
  for (auto it = faded_.begin(); it != faded_.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    it->second = std::min(1.0f, it->second + delta);
    moving = true;
    if (it->second >= 1.0f) it = faded_.erase(it);
    else ++it;
  }
  // A thing held at the floor does not move: only easing keeps the fade unsettled.
  settled_ = !moving;
}

float ViewFade::opacity(Key k) const {
  auto it = faded_.find(k);
  return it == faded_.end() ? 1.0f : it->second;
}

}  // namespace sc::client
