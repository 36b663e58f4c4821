/*
 * Decides at start whether a badge stays locked, by comparing the string stored under its parent's
 * name; on a match it swaps the images and hides weaponMoney.
 */
#include "frontend/UnlockWeapons.h"

#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

void UnlockWeapons::describe(Describe<UnlockWeapons>& d) {
  d.field("select", &UnlockWeapons::select);
  d.field("weaponMoney", &UnlockWeapons::weaponMoney);
}

void UnlockWeapons::start() {
  Transform* parent = transform().parent();
  // The key is the parent's name, so a badge at the scene root has none.
  if (!parent) throw MissingReference("badge '" + gameObject().path() + "' has no parent object to name its key");
  const std::string value = prefs().getString(parent->gameObject().name(), PrefKeys::LockedDefault);
  // The match is exact, so any other text leaves the objects as they were.
  if (value != PrefKeys::Unlocked) return;
  Ref<Image> locked = gameObject().getComponent<Image>();
  locked.setName("Image");
  locked->setEnabled(false);
  Ref<Image> unlocked = select->getComponent<Image>();
  unlocked.setName("Image of 'select'");
  unlocked->setEnabled(true);
  weaponMoney->setActive(false);
  // Done last, after the badge's own image has been used.
  gameObject().destroy();
}

}  // namespace sc
