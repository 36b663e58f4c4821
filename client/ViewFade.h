#pragma once
// Scenery that stands between the driving camera and the vehicle it follows is drawn see-through:
// which things are in the way (standsInTheWay: the lines from the eye to a few marks on the
// vehicle, and the space right round the eye), and how see-through each is as it eases in and out
// (ViewFade). It reads positions and boxes only; nothing here touches the game. It eases on the
// time the screen is shown, and once nothing is in the way and every fade is back, it is settled:
// a still screen stays still.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace sc::client {

// Points on a box that a viewer sees it by: its centre, and its corners drawn a quarter of the way
// in (a thing that hides only an edge of the box is not worth fading).
std::vector<Vec3> viewMarks(const Vec3& lo, const Vec3& hi);

// Whether the box lo..hi, grown by `margin`, crosses a line from `eye` to one of `marks` before
// the mark, or comes within `nearRadius` of the eye (a wall the camera stands against). A mark
// inside the grown box does not count: the box is under or round the vehicle, not in front of it.
bool standsInTheWay(const Vec3& eye, std::span<const Vec3> marks, const Vec3& lo, const Vec3& hi, float margin,
                    float nearRadius);

class ViewFade {
 public:
  using Key = std::uintptr_t;  // names a thing; never followed
  float seeThrough = 0.3f;     // how much of a thing in the way still shows
  float rate = 4;              // opacity gained or lost a second

  // A frame: `inTheWay` are the things in the way now; every other one faded so far heads back.
  // `dt` is the time since the last frame shown (clamped to a tenth of a second, so a long pause
  // does not jump).
  void step(std::span<const Key> inTheWay, float dt);
  // 1 for a thing drawn whole (not faded at all).
  float opacity(Key k) const;
  // Every thing faded now, with its opacity (under 1).
  const std::unordered_map<Key, float>& faded() const { return faded_; }
  // Nothing is easing: a frame drawn again would look the same.
  bool settled() const { return settled_; }
  void clear() {
    faded_.clear();
    settled_ = true;
  }

 private:
  std::unordered_map<Key, float> faded_;
  bool settled_ = true;
};

}  // namespace sc::client
