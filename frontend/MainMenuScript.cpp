#include "frontend/MainMenuScript.h"

namespace sc {

bool MainMenuScript::LevelPanelOn = false;

}  // namespace sc
