#include "app/LevelRecorder.h"

#include "app/Recorder.h"
#include "app/Scenario.h"
#include "gameplay/PrefKeys.h"
#include "gameplay/ResultCard.h"
#include "platform/Engine.h"
#include "platform/Prefs.h"

namespace sc {

LevelRecorder::LevelRecorder(Engine& engine, const Prefs& prefs) : engine_(engine), prefs_(prefs) {
  prevLoading_ = engine_.onSceneLoading;
  engine_.onSceneLoading = [this](const std::string& name) {
    if (prevLoading_) prevLoading_(name);
    // The scene before is still there: the frame it ends goes to its recording, and the new one
    // begins with the frame after the load.
    switching_ = true;
    pending_.reset();
    pendingLevel_ = 0;
    if (name != kLevelScene) return;
    pendingLevel_ = prefs_.getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
    pendingBest_ = prefs_.getFloat(ResultCard::bestTimeKey(pendingLevel_), -1.0f);
    pending_ = std::make_unique<SessionRecorder>(engine_);
    pending_->begin(prefs_, name, pendingLevel_);
  };
}

LevelRecorder::~LevelRecorder() { engine_.onSceneLoading = prevLoading_; }

SessionRecorder* LevelRecorder::next() { return switching_ ? pending_.get() : current_.get(); }

void LevelRecorder::click(const Widget& w) {
  if (SessionRecorder* r = next()) r->click(w);
}

void LevelRecorder::slide(const Slider& s, float value) {
  if (SessionRecorder* r = next()) r->slide(s, value);
}

void LevelRecorder::pause() {
  if (SessionRecorder* r = next()) r->pause();
}

void LevelRecorder::beforeFrame() {
  // A scene loaded since the last frame (outside a frame, or at the end of it): a new attempt at
  // a level, or none.
  if (switching_) {
    switching_ = false;
    current_ = std::move(pending_);
    level_ = pendingLevel_;
    best_ = pendingBest_;
    kept_ = false;
  }
  if (current_) current_->beforeFrame();
}

void LevelRecorder::afterFrame() {
  if (!current_) return;
  current_->afterFrame();
  if (kept_ || !onBest) return;
  // The result card stores a better time left as the level completes.
  const float best = prefs_.getFloat(ResultCard::bestTimeKey(level_), -1.0f);
  if (best > best_ || (best >= 0 && best_ < 0)) {
    kept_ = true;
    onBest(level_, current_->text());
  }
}

std::string LevelRecorder::text() const { return current_ ? current_->text() : std::string(); }

}  // namespace sc
