#include "machines/CraneGuide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/PortableMath.h"
#include "platform/Prefs.h"

namespace sc {

namespace {
constexpr double kHookedSeconds = 1.5, kDoneSeconds = 3;
constexpr float kLift = 1.0f;  // metres the load is lifted before it is carried
}  // namespace

void CraneGuide::describe(Describe<CraneGuide>& d) {
  d.field("assist", &CraneGuide::assist);
  d.field("pad", &CraneGuide::pad);
  d.field("plate", &CraneGuide::plate);
  d.field("stepText", &CraneGuide::stepText);
  d.field("text", &CraneGuide::text);
  d.field("mission", &CraneGuide::mission);
  d.field("againButton", &CraneGuide::againButton);
  d.field("settleSeconds", &CraneGuide::settleSeconds);
  d.handler("Skip", &CraneGuide::Skip);
  d.handler("Again", &CraneGuide::Again);
}

const char* CraneGuide::stepName(Step s) {
  switch (s) {
    case Step::Stand: return "STAND";
    case Step::Turn: return "TURN";
    case Step::Reach: return "REACH";
    case Step::Lower: return "LOWER";
    case Step::Hook: return "HOOK";
    case Step::Lift: return "LIFT";
    case Step::Place: return "PLACE";
    case Step::Done: return "DONE";
  }
  return "";
}

void CraneGuide::begin() {
  running_ = true;
  placed_ = lifted_ = false;
  wasLoaded_ = assist->loaded();
  startedAt_ = time().time();
  hookedAt_ = startedAt_ - kHookedSeconds;
  liftAt_ = assist->point();
  step_ = Step::Stand;
}

void CraneGuide::finish() {
  running_ = false;
  control_.reset();
  show(false);
  prefs().setInt(PrefKeys::CraneGuideSeen, 1);
}

void CraneGuide::Skip() {
  if (running_) finish();
}

// From the pause panel: the guide again, from where the job is now (a pause at once waits).
void CraneGuide::Again() { begin(); }

void CraneGuide::show(bool on) {
  showing_ = on;
  if (plate.tryGet() && plate->activeSelf() != on) plate->setActive(on);
  if (GameObject* m = mission.tryGet(); m && m->activeSelf() == on) m->setActive(!on);
}

void CraneGuide::onDisable() {
  control_.reset();
  if (showing_) show(false);
}

// The step is read afresh from the crane each frame: the first one whose work is not done.
void CraneGuide::think() {
  CraneAssist& a = *assist;
  const double now = time().time();
  const bool loaded = a.loaded();
  if (loaded && !wasLoaded_) {
    hookedAt_ = now;
    liftAt_ = a.point();
    lifted_ = false;
  }
  // Lifted once it is a metre up, or carried away from where it was taken.
  if (loaded && !lifted_) {
    const Vec3 p = a.point();
    lifted_ = p.y >= liftAt_.y + kLift || pmath::hypot(p.x - liftAt_.x, p.z - liftAt_.z) > 2 * kLift;
  }
  if (!loaded && wasLoaded_) {
    placed_ = true;  // a load leaves the crane only when it is set down
    doneAt_ = now;
  }
  wasLoaded_ = loaded;
  PadButton* c = nullptr;
  if (placed_) {
    step_ = Step::Done;
  } else if (now - padUpAt_ < settleSeconds) {
    step_ = Step::Stand;
  } else if (loaded && now - hookedAt_ < kHookedSeconds) {
    step_ = Step::Hook;
  } else if (loaded && !lifted_) {
    step_ = Step::Lift;
    c = a.lift();
  } else if (CraneMark* to = a.view->target()) {
    using M = CraneAssist::Move;
    M move = M::None;
    c = a.toward(*to, move);
    if (loaded) step_ = Step::Place;
    else step_ = move == M::Turn ? Step::Turn : (move == M::Lower || move == M::None ? Step::Lower : Step::Reach);
  }
  control_ = c ? Ref<PadButton>(c) : Ref<PadButton>();
}

void CraneGuide::update() {
  // A bonus job's digger is worked from the same pad, but it carries no load: the guide is the
  // crane's.
  const bool padUp = pad.tryGet() && pad->activeInHierarchy() && BonusJobs::played(engine()) == 0;
  if (GameObject* b = againButton.tryGet(); b && b->activeSelf() != padUp) b->setActive(padUp);
  if (padUp && !padWasUp_) {
    padUpAt_ = time().time();
    if (!running_ && prefs().getInt(PrefKeys::CraneGuideSeen, 0) == 0) begin();
  }
  padWasUp_ = padUp;
  if (!running_ || !padUp) {
    control_.reset();
    if (showing_) show(false);
    return;
  }
  think();
  if (step_ == Step::Done && time().time() - doneAt_ >= kDoneSeconds) {
    finish();
    return;
  }
  show(true);
  static const char* const kSay[] = {
      "The crane is on its legs. Work its arm.",  "Turn until the boom points at the ring.",
      "Slide the arm till the hook is over it.",  "Lower the hook onto the load.",
      "Hooked! The load hangs on the crane.",     "Lift the load clear of the ground.",
      "Over the yellow place, then lower it in.", "Placed! Now the rest of the loads.",
  };
  const int n = static_cast<int>(step_);
  char head[64];
  if (step_ == Step::Done) std::snprintf(head, sizeof head, "CRANE GUIDE: DONE");
  else std::snprintf(head, sizeof head, "CRANE GUIDE %d / %d: %s", n + 1, kSteps, stepName(step_));
  if (Text* t = stepText.tryGet(); t && t->text != head) t->text = head;
  if (Text* t = text.tryGet(); t && t->text != kSay[n]) t->text = kSay[n];
}

}  // namespace sc
