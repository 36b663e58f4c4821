/*
 * Runs in the late step, so text set during the frame's updates already decides whether the plate
 * shows.
 */
#include "gameplay/TextPlate.h"

namespace sc {

void TextPlate::describe(Describe<TextPlate>& d) {
  d.field("label", &TextPlate::label);
  d.field("plate", &TextPlate::plate);
}

void TextPlate::lateUpdate() {
  const bool say = !label->text.empty();
  if (plate->enabled() != say) plate->setEnabled(say);
}

}  // namespace sc
