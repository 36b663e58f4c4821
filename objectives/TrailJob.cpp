/*
 * Counts gates passed by the roller: a gate offers itself to its job, which accepts it while a
 * trail is being laid, and the gate changes its look after acceptance.
 */
#include "objectives/TrailJob.h"

#include "gameplay/GameManagerScript.h"
#include "objectives/PlougherSection.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

void TrailGate::describe(Describe<TrailGate>& d) {
  d.field("job", &TrailGate::job);
  d.field("todo", &TrailGate::todo);
  d.field("done", &TrailGate::done);
}

void TrailGate::onTriggerEnter(Collider& other) {
  if (passed_ || !other.gameObject().compareTag("rollar")) return;
  // A refused gate keeps passed_ false, so a later entry with a trail behind can still count.
  if (!job->reach(*this)) return;
  passed_ = true;
  todo->setActive(false);
  done->setActive(true);
}

void TrailJob::describe(Describe<TrailJob>& d) {
  d.field("plough", &TrailJob::plough);
  d.field("gates", &TrailJob::gates);
  d.field("delay", &TrailJob::delay);
}

bool TrailJob::reach(TrailGate& gate) {
  // Driven through without a trail behind (stopped short of it, or reversing): not laid yet.
  if (!plough->laying()) return false;
  ++passed_;
  log().info("trail gate " + gate.gameObject().name() + ": " + std::to_string(passed_) + " of " +
             std::to_string(gates));
  // Equality lets completion be scheduled once: with 6 gates, the sixth acceptance does it and a
  // seventh would not.
  if (passed_ == gates) invoke("LevelComp", delay, &TrailJob::LevelComp);
  return true;
}

void TrailJob::LevelComp() { GameManagerScript::Instance->LevelCompleteFunc(); }

}  // namespace sc
