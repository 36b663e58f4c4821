/*
 * Plays keyframe clips on transforms. Animator and LegacyAnimation each keep a time, move it on in
 * advance and give it to applyClip, which samples the clip's tracks and writes local position,
 * Euler angles or scale. Animator picks clips by state name, LegacyAnimation takes its current
 * clip or one found by name. Both show the pose at time 0 as soon as a clip starts.
 */
#include "platform/Animation.h"

#include <algorithm>

#include "platform/Engine.h"

namespace sc {

// Reads just the last key of a track, so keys must be in rising time order. A clip without keys
// has length 0.
float AnimationClip::length() const {
  float l = 0;
  for (auto& t : tracks)
    if (!t.keys.empty()) l = std::max(l, t.keys.back().time);
  return l;
}

namespace {
// Holds the first and last values outside the keys and blends linearly between them: with keys at
// 1 and 3, time 1.5 gives u = 0.25. Euler angles blend as plain numbers too, so 350 to 10 passes
// through 180.
Vec3 sample(const std::vector<Keyframe>& keys, float t) {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      const Keyframe& a = keys[i - 1];
      const Keyframe& b = keys[i];
      float span = b.time - a.time;
      float u = span > 0 ? (t - a.time) / span : 1;
      return a.value + (b.value - a.value) * u;
    }
  return keys.back().value;
}
}  // namespace

void applyClip(const AnimationClip& clip, float t, Transform& root) {
  float len = clip.length();
  // A loop of length 2 at time 5 is sampled at 1. The test on len keeps fmod from dividing by 0,
  // which would give NaN.
  if (clip.loop && len > 0) t = std::fmod(t, len);
  for (auto& track : clip.tracks) {
    Transform* target = track.path.empty() ? &root : root.find(track.path);
    if (!target || track.keys.empty()) continue;
    Vec3 v = sample(track.keys, t);
    switch (track.property) {
      case Track::Property::Position: target->setLocalPosition(v); break;
      case Track::Property::Euler: target->setLocalEulerAngles(v); break;
      case Track::Property::Scale: target->setLocalScale(v); break;
    }
  }
}

// Playing the current state again restarts it and counts again. An unknown name leaves the running
// state alone, and a state with a null clip still becomes current.
void Animator::play(const std::string& state) {
  auto it = states.find(state);
  if (it == states.end()) {
    gameObject().engine().log().warn("Animator on '" + gameObject().path() + "' has no state '" + state + "'");
    return;
  }
  current_ = state;
  t_ = 0;
  ++plays_[state];
  if (it->second) applyClip(*it->second, 0, transform());
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::playCount(const std::string& state) const {
  auto it = plays_.find(state);
  return it == plays_.end() ? 0 : it->second;
}

void Animator::advance(float dt) {
  if (!begun_) {
    begun_ = true;
    if (current_.empty() && !defaultState.empty()) {
      play(defaultState);
      return;  // its first pose this frame; it moves from the next
    }
  }
  if (current_.empty()) return;
  auto it = states.find(current_);
  if (it == states.end() || !it->second) return;
  float len = it->second->length();
  // With length 1, a step from 0.9 to 1.15 still draws the pose at 1 below; the next call then
  // returns here.
  if (!it->second->loop && t_ > len) return;  // held on its last pose
  t_ += dt;
  applyClip(*it->second, std::min(t_, it->second->loop ? t_ : len), transform());
}

void LegacyAnimation::start(AnimationClip& c) {
  playingClip_ = Ref<AnimationClip>(&c);
  playing_ = true;
  t_ = 0;
  last_ = c.name();
  ++count_;
  applyClip(c, 0, transform());
}

void LegacyAnimation::play() {
  if (!clip) throw MissingReference("LegacyAnimation on '" + gameObject().path() + "' has no current clip");
  start(*clip);
}

bool LegacyAnimation::play(const std::string& name) {
  for (auto& c : clips)
    if (c && c->name() == name) {
      start(*c);
      return true;
    }
  gameObject().engine().log().warn("LegacyAnimation on '" + gameObject().path() + "' has no clip '" + name + "'");
  return false;
}

void LegacyAnimation::advance(float dt) {
  if (!playing_) return;
  // A clip that can no longer be reached ends the playback.
  AnimationClip* c = playingClip_.tryGet();
  if (!c) {
    playing_ = false;
    return;
  }
  t_ += dt;
  float len = c->length();
  if (!c->loop && t_ >= len) {
    // The pose at exactly len is applied before stopping, since a step seldom lands on it.
    applyClip(*c, len, transform());
    playing_ = false;
    return;
  }
  applyClip(*c, t_, transform());
}

}  // namespace sc
