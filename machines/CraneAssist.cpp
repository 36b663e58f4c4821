#include "machines/CraneAssist.h"

#include <cmath>

#include "machines/CraneGuide.h"
#include "platform/Math.h"
#include "platform/PortableMath.h"
#include "platform/Render.h"

namespace sc {

namespace {
float across(Vec3 a, Vec3 b) { return pmath::hypot(a.x - b.x, a.z - b.z); }
float wrap180(float d) {
  d = std::fmod(d, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}
}  // namespace

void CraneAssist::describe(Describe<CraneAssist>& d) {
  d.field("gameManager", &CraneAssist::gameManager);
  d.field("view", &CraneAssist::view);
  d.field("guide", &CraneAssist::guide);
  d.field("turnLeft", &CraneAssist::turnLeft);
  d.field("turnRight", &CraneAssist::turnRight);
  d.field("boomUp", &CraneAssist::boomUp);
  d.field("boomDown", &CraneAssist::boomDown);
  d.field("armOut", &CraneAssist::armOut);
  d.field("armIn", &CraneAssist::armIn);
  d.field("hookUp", &CraneAssist::hookUp);
  d.field("hookDown", &CraneAssist::hookDown);
}

bool CraneAssist::loaded() const {
  const GameObject* l = view->load.tryGet();
  return l && l->activeInHierarchy();
}

Vec3 CraneAssist::point() const { return loaded() ? view->load->transform().position() : view->hook->position(); }

float CraneAssist::bearingError(Vec3 to) const {
  const Vec3 pivot = view->pivot->position(), p = point();
  const float bp = pmath::atan2(p.x - pivot.x, p.z - pivot.z) * kRad2Deg;
  const float bt = pmath::atan2(to.x - pivot.x, to.z - pivot.z) * kRad2Deg;
  return wrap180(bt - bp);
}

float CraneAssist::bearingTolerance(Vec3 to, float half) const {
  const float r = std::max(1.0f, across(to, view->pivot->position()));
  return pmath::atan2(half, r) * kRad2Deg;
}

// The right turn button turns the cockpit clockwise seen from above, toward a larger bearing.
PadButton* CraneAssist::turnToward(Vec3 to, float tolerance) const {
  const float e = bearingError(to);
  if (std::abs(e) <= tolerance) return nullptr;
  return e > 0 ? turnRight.tryGet() : turnLeft.tryGet();
}

PadButton* CraneAssist::reachToward(Vec3 to, float tolerance) const {
  const GameManagerScript& gm = *gameManager;
  const Vec3 pivot = view->pivot->position();
  const float e = across(to, pivot) - across(point(), pivot);
  if (std::abs(e) <= tolerance) return nullptr;
  const float slide = gm.innerPipe->transform().localPosition().x, tilt = gm.tilt();
  // Out by the slide, else by lowering the boom; in by the slide, else by raising it.
  if (e > 0) {
    if (slide > GameManagerScript::kSlideOutLimit) return armOut.tryGet();
    return tilt >= GameManagerScript::kTiltMin ? boomDown.tryGet() : nullptr;
  }
  if (slide < GameManagerScript::kSlideInLimit) return armIn.tryGet();
  return tilt <= GameManagerScript::kTiltMax ? boomUp.tryGet() : nullptr;
}

PadButton* CraneAssist::lower() const {
  const GameManagerScript& gm = *gameManager;
  if (gm.pipeHead->transform().localPosition().z > GameManagerScript::kHeadDownLimit) return hookDown.tryGet();
  return gm.tilt() >= GameManagerScript::kTiltMin ? boomDown.tryGet() : nullptr;
}

PadButton* CraneAssist::lift() const {
  const GameManagerScript& gm = *gameManager;
  if (gm.pipeHead->transform().localPosition().z < GameManagerScript::kHeadUpLimit) return hookUp.tryGet();
  return gm.tilt() <= GameManagerScript::kTiltMax ? boomUp.tryGet() : nullptr;
}

float CraneAssist::bottom() const {
  Vec3 lo, hi;
  if (loaded() && drawnBounds(*view->load, lo, hi)) return lo.y;
  return view->hook->position().y - 0.4f;
}

PadButton* CraneAssist::toward(const CraneMark& to, Move& kind) {
  Vec3 lo, hi;
  to.bounds(lo, hi);
  const Vec3 at = to.centre();
  const float half = std::max(0.2f, to.halfWidth());
  const Vec3 p = point();
  const bool over = to.over(p, last_ == Move::Lower ? 0.5f * half : 0.0f);
  PadButton* c = nullptr;
  kind = Move::None;
  if (!over && !to.over(p, half) && bottom() < hi.y + 0.3f && (c = lift())) {
    // Clear of the place's top before it swings or reaches over: walls, roofs and loads stand there.
    kind = Move::Lift;
  } else if (!over) {
    // Across: the turn, then the reach, each down to what the footprint needs; finer once both
    // read close enough and the point is still beside it.
    for (float share : {0.6f, 0.15f}) {
      if ((c = turnToward(at, bearingTolerance(at, share * half)))) {
        kind = Move::Turn;
        break;
      }
      if ((c = reachToward(at, share * half))) {
        kind = Move::Reach;
        break;
      }
    }
  } else if ((c = lower())) {
    kind = Move::Lower;
  }
  last_ = kind;
  return c;
}

void CraneAssist::mark(PadButton* b) {
  if (b == marked_.tryGet()) return;
  if (PadButton* old = marked_.tryGet()) old->marked = false;
  marked_ = b ? Ref<PadButton>(b) : Ref<PadButton>();
  if (b) b->marked = true;
}

void CraneAssist::update() {
  // The view of the machine the pad works now: a bonus job's digger has its own.
  if (const GameObject* cam = gameManager->otherCamera.tryGet())
    if (Ref<OperatorView> v = cam->getComponent<OperatorView>(); v.valid() && v.tryGet() != view.tryGet()) view = v;
  PadButton* want = nullptr;
  if (const CraneGuide* g = guide.tryGet(); g && g->showing()) {
    want = g->control();
  } else if (loaded()) {
    // Over its place, and not in it yet: the control that lets it down.
    CraneMark* to = view->target();
    if (to && to->over(point()) && !to->loadInside()) want = lower();
  }
  mark(want);
}

void CraneAssist::onDisable() { mark(nullptr); }

}  // namespace sc
