/*
 * Checks on every update whether a bonus job is open and makes the tile's button, lock overlay and
 * face match. The level count is read once in start, so update works from that cached number.
 */
#include "frontend/BonusIconController.h"

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

void BonusIconController::describe(Describe<BonusIconController>& d) {
  d.field("bonus", &BonusIconController::bonus);
  d.field("face", &BonusIconController::face);
}

void BonusIconController::start() {
  openLevels_ = prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
}

bool BonusIconController::open() const { return BonusJobs::isOpen(bonus, openLevels_); }

void BonusIconController::update() {
  Ref<Button> button = gameObject().getComponent<Button>();
  button.setName("Button");
  const bool isOpen = open();
  if (button->interactable != isOpen) button->interactable = isOpen;
  Transform& t = transform();
  // The overlay must be the opposite of isOpen, so equal states mean it has to flip.
  if (t.childCount() > 0 && t.child(0).gameObject().activeSelf() == isOpen) t.child(0).gameObject().setActive(!isOpen);
  if (GameObject* f = face.tryGet(); f && f->activeSelf() != isOpen) f->setActive(isOpen);
}

}  // namespace sc
