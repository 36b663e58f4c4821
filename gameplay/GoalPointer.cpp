#include "gameplay/GoalPointer.h"

#include <cmath>

#include "gameplay/GameManagerScript.h"
#include "platform/Math.h"
#include "platform/PortableMath.h"
#include "vehicle/DrivingController.h"

namespace sc {

void GoalPointer::describe(Describe<GoalPointer>& d) {
  d.field("arrow", &GoalPointer::arrow);
  d.field("distanceText", &GoalPointer::distanceText);
  d.field("targets", &GoalPointer::targets);
  d.field("height", &GoalPointer::height);
}

GameObject* GoalPointer::currentTarget() const {
  for (const auto& t : targets)
    if (GameObject* o = t.tryGet(); o && o->activeInHierarchy() && !o->destroyPending()) return o;
  return nullptr;
}

void GoalPointer::lateUpdate() {
  DrivingController* c = DrivingController::current().tryGet();
  GameObject* target = currentTarget();
  // At the crane's arm there is nowhere to drive; the excavator, on the operator HUD too, drives.
  bool atArm = GameManagerScript::checkBool;
  if (GameManagerScript* gm = GameManagerScript::Instance.tryGet(); atArm && gm && gm->operatorPad.valid())
    atArm = gm->operatorPad->activeInHierarchy();
  const bool show = c && c->isActiveAndEnabled() && target && !atArm;
  if (arrow->activeSelf() != show) arrow->setActive(show);
  GameObject& label = distanceText->gameObject();
  if (label.activeSelf() != show) label.setActive(show);
  if (!show) return;
  const Vec3 from = c->transform().position();
  const Vec3 to = target->transform().position();
  const Vec3 d{to.x - from.x, 0, to.z - from.z};
  const float metres = std::sqrt(d.x * d.x + d.z * d.z);
  arrow->transform().setPosition(from + Vec3(0, height, 0));
  if (metres > 0.01f) arrow->transform().setRotation(angleAxis(pmath::atan2(d.x, d.z) * kRad2Deg, Vec3(0, 1, 0)));
  const long shown = static_cast<long>(std::lround(metres));
  if (shown != shownMetres_ || distanceText->text != shownText_) {
    shownMetres_ = shown;
    shownText_ = std::to_string(shown) + " m to go";
    distanceText->text = shownText_;
  }
}

}  // namespace sc
