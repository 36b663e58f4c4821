/*
 * Makes a level button tappable or not each frame, by comparing its level with the progress read
 * at start.
 */
#include "frontend/LevelIconController.h"

#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/Ui.h"

namespace sc {

void LevelIconController::describe(Describe<LevelIconController>& d) { d.field("level", &LevelIconController::level); }

void LevelIconController::start() { n = prefs().getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted); }

void LevelIconController::update() {
  Ref<Button> button = gameObject().getComponent<Button>();
  button.setName("Button");
  // With n at 3, levels 1 to 3 can be tapped and level 4 returns here with its button disabled.
  if (level > n) {
    // The lock overlay stays as authored.
    button->interactable = false;
    return;
  }
  button->interactable = true;
  Transform& t = transform();
  if (t.childCount() > 0) t.child(0).gameObject().setActive(false);
}

}  // namespace sc
