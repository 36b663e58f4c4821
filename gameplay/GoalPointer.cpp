/*
 * Every late update picks the first usable target, asks the road graph for a way to it, turns the
 * arrow toward a point partway along that way and writes the way's length on the label. lateUpdate
 * drives it all: currentTarget chooses the goal and aimOf reduces the way to one point, asking
 * about closed lanes through a callback so that it needs no scene itself. The arrow and the label
 * switch together, and while they are hidden no way is worked out.
 */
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
  d.field("roads", &GoalPointer::roads);
  d.field("closedLanes", &GoalPointer::closedLanes);
  d.field("height", &GoalPointer::height);
  d.field("camera", &GoalPointer::camera);
  d.field("closeHeight", &GoalPointer::closeHeight);
  d.field("closeAhead", &GoalPointer::closeAhead);
  d.field("lookAhead", &GoalPointer::lookAhead);
}

GameObject* GoalPointer::currentTarget() const {
  for (const auto& t : targets)
    if (GameObject* o = t.tryGet(); o && o->activeInHierarchy() && !o->destroyPending()) return o;
  return nullptr;
}

Vec3 GoalPointer::aimOf(const RoadGraph::Route& way, float ahead, float lane, const std::function<bool(Vec3)>& closed) {
  const auto& p = way.points;
  if (p.empty()) return {0, 0, 0};
  // A way shorter than `ahead` never breaks out of the loop, so its last point and that point's
  // road weight stand.
  Vec3 at = p.back();
  float road = way.onRoad.empty() ? 0 : way.onRoad.back();
  float left = ahead;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const Vec3 d = p[i] - p[i - 1];
    const float len = pmath::hypot(d.x, d.z);
    // `left` is what remains of `ahead` where this leg starts. With legs of 10 and 20 m and
    // `ahead` 14, the first leaves 4, so t is 4 / 20 = 0.2 of the second. The len > 0 test keeps a
    // doubled point from dividing by zero.
    if (len >= left && len > 0) {
      const float t = left / len;
      at = p[i - 1] + d * t;
      road = way.onRoad[i - 1] + (way.onRoad[i] - way.onRoad[i - 1]) * t;
      break;
    }
    left -= len;
  }
  // The lane is to the right of the way from its start to that point: it turns smoothly with the
  // way round a corner instead of jumping from one road's lane to the next one's.
  const Vec3 d = at - p.front();
  const float len = pmath::hypot(d.x, d.z);
  // Right at the start there is no direction to take a side of, and a weight of 0 means no lane to
  // keep to.
  if (len < 0.01f || road <= 0) return at;
  // The flat direction turned a quarter to the right: heading +Z gives +X. A weight of 0.5 with a
  // lane of 3 shifts the point 1.5 m.
  const Vec3 right = Vec3(d.z / len, 0, -d.x / len) * (lane * road);
  return closed && closed(at + right) ? at - right : at + right;
}

void GoalPointer::lateUpdate() {
  DrivingController* c = DrivingController::current().tryGet();
  GameObject* target = currentTarget();
  // At the crane's arm there is nowhere to drive; the excavator, on the operator HUD too, drives.
  bool atArm = GameManagerScript::checkBool;
  // Once checkBool is set, a manager with a pad narrows the answer to whether the pad is up;
  // without one the flag alone hides the arrow.
  if (GameManagerScript* gm = GameManagerScript::Instance.tryGet(); atArm && gm && gm->operatorPad.valid())
    atArm = gm->operatorPad->activeInHierarchy();
  const bool show = c && c->isActiveAndEnabled() && target && !atArm;
  if (arrow->activeSelf() != show) arrow->setActive(show);
  GameObject& label = distanceText->gameObject();
  if (label.activeSelf() != show) label.setActive(show);
  if (!show) return;
  const Transform& vehicle = c->transform();
  const Vec3 from = vehicle.position();
  const Vec3 to = target->transform().position();
  RoadGraph::Route way;
  Vec3 aim = to;
  if (const RoadGraph* g = roads.tryGet()) {
    way = g->route(from, vehicle.forward(), to);
    aim = aimOf(way, lookAhead, g->lane, [this](Vec3 p) {
      for (const auto& ref : closedLanes) {
        const GameObject* o = ref.tryGet();
        if (!o || !o->activeInHierarchy()) continue;
        const Vec3 c = o->transform().position(), half = o->transform().lossyScale() * 0.5f;
        // The box lies along the world axes and height is ignored; abs keeps a mirrored (negative)
        // scale usable.
        if (std::abs(p.x - c.x) <= std::abs(half.x) && std::abs(p.z - c.z) <= std::abs(half.z)) return true;
      }
      return false;
    });
  } else {
    way.length = pmath::hypot(to.x - from.x, to.z - from.z);
  }
  float close = 0;
  if (const FollowCamera* cam = camera.tryGet(); cam && cam->isActiveAndEnabled()) close = cam->closeness();
  Vec3 ahead = vehicle.forward();
  ahead.y = 0;
  if (glm::length(ahead) > 1e-4f) ahead = glm::normalize(ahead);
  // With height 6, closeHeight 3 and closeness 0.5 the arrow floats 4.5 m up. Without an active
  // camera closeness stays 0, which leaves plain `height`.
  arrow->transform().setPosition(from + Vec3(0, height + (closeHeight - height) * close, 0) +
                                 ahead * (closeAhead * close));
  const Vec3 d{aim.x - from.x, 0, aim.z - from.z};
  // atan2 takes x first because a yaw of 0 faces +Z: an aim toward +X gives 90 degrees. Closer
  // than 1 cm the last rotation is kept.
  if (pmath::hypot(d.x, d.z) > 0.01f)
    arrow->transform().setRotation(angleAxis(pmath::atan2(d.x, d.z) * kRad2Deg, Vec3(0, 1, 0)));
  const long shown = static_cast<long>(std::lround(way.length));
  // The text is compared too, so a label changed from elsewhere is written again even at the same
  // distance.
  if (shown != shownMetres_ || distanceText->text != shownText_) {
    shownMetres_ = shown;
    shownText_ = std::to_string(shown) + " m to go";
    distanceText->text = shownText_;
  }
}

}  // namespace sc
