/*
 * The source is read through its parents but the target by its own flag, so a target under an
 * inactive parent is not set again every frame.
 */
#include "gameplay/ShowWhile.h"

namespace sc {

void ShowWhile::describe(Describe<ShowWhile>& d) {
  d.field("source", &ShowWhile::source);
  d.field("target", &ShowWhile::target);
  d.field("invert", &ShowWhile::invert);
}

void ShowWhile::update() {
  const bool show = source->activeInHierarchy() != invert;
  if (target->activeSelf() != show) target->setActive(show);
}

}  // namespace sc
