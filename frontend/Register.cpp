/*
 * Adds the frontend's behaviour types to a registry and puts their static state back to its
 * starting values.
 */
#include "frontend/BonusIconController.h"
#include "frontend/KeyBindingPanel.h"
#include "frontend/LevelIconController.h"
#include "frontend/LevelPages.h"
#include "frontend/LevelStars.h"
#include "frontend/Loadiing.h"
#include "frontend/LockedLevelTap.h"
#include "frontend/MainMenuScript.h"
#include "frontend/MenuManager.h"
#include "frontend/PanelSwitch.h"
#include "frontend/PrefSlider.h"
#include "frontend/PrefToggle.h"
#include "frontend/TypeWriterEffect.h"
#include "frontend/UnlockWeapons.h"
#include "gameplay/GameRegistry.h"

namespace sc {

// A new behaviour needs its header above and a line here, and if it keeps static state, a reset
// below.
void registerFrontendBehaviours(BehaviourRegistry& r) {
  r.add<MenuManager>();
  r.add<MainMenuScript>();
  r.add<LevelIconController>();
  r.add<LevelStars>();
  r.add<LockedLevelTap>();
  r.add<PrefSlider>();
  r.add<PrefToggle>();
  r.add<UnlockWeapons>();
  r.add<Loadiing>();
  r.add<TypeWriterEffect>();
  r.add<PanelSwitch>();
  r.add<KeyBindingPanel>();
  r.add<BonusIconController>();
  r.add<LevelPages>();
}

// The first reset also clears the game manager's level panel flag, which LevelPanelOn refers to.
// The second restarts the advert count, so the third loading advert from then on is the next to
// use placement 5.
void resetFrontendStatics() {
  MainMenuScript::resetStatics();
  Loadiing::resetStatics();
  TypeWriterEffect::resetStatics();
}

}  // namespace sc
