#pragma once
// The game clock. Frame deltas are scaled by the time scale; inside a physics step the delta is
// the fixed step. At time scale 0 game time stands still, per-frame calls still run.
namespace sc {

class Time {
 public:
  static constexpr float kFixedDelta = 0.02f;
  static constexpr float kMaxUnscaledDelta = 1.0f / 3.0f;

  float deltaTime() const { return inFixedStep_ ? kFixedDelta : delta_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  // Game time in seconds since the engine started (scaled).
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float timeScale() const { return timeScale_; }
  static constexpr float kMaxTimeScale = 100.0f;
  // Clamped into 0..100; not-a-number stops the clock rather than poisoning it.
  void setTimeScale(float s) { timeScale_ = s > 0 ? (s < kMaxTimeScale ? s : kMaxTimeScale) : 0; }
  long frameCount() const { return frame_; }

 private:
  friend class Engine;
  float delta_ = 0;
  float unscaledDelta_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  float timeScale_ = 1;
  long frame_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace sc
