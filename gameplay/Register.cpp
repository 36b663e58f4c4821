#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/HintStrip.h"
#include "gameplay/InitializeAnalytics.h"
#include "gameplay/Timer.h"

namespace sc {

void registerGameplayBehaviours(BehaviourRegistry& r) {
  r.add<GameManagerScript>();
  r.add<Timer>();
  r.add<InitializeAnalytics>();
  r.add<HintStrip>();
}

void resetGameplayStatics() {
  GameManagerScript::resetStatics();
  GameSettings::reset();
}

}  // namespace sc
