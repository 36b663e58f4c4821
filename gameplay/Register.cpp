/*
 * Ties the gameplay behaviours to the engine through two free functions: one adds their types to
 * the registry the caller passes in, the other puts class-wide state back.
 */
#include "gameplay/ArmRig.h"
#include "gameplay/Confetti.h"
#include "gameplay/CraneMark.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GoalPointer.h"
#include "gameplay/HintStrip.h"
#include "gameplay/InitializeAnalytics.h"
#include "gameplay/KeyBindings.h"
#include "gameplay/LevelLabel.h"
#include "gameplay/ResultCard.h"
#include "gameplay/RoadGraph.h"
#include "gameplay/ShowWhile.h"
#include "gameplay/StageCue.h"
#include "gameplay/TextPlate.h"
#include "gameplay/Timer.h"
#include "gameplay/WatchHow.h"
#include "gameplay/WinCamera.h"

namespace sc {

void registerGameplayBehaviours(BehaviourRegistry& r) {
  r.add<GameManagerScript>();
  r.add<Timer>();
  r.add<InitializeAnalytics>();
  r.add<HintStrip>();
  r.add<LevelLabel>();
  r.add<GoalPointer>();
  r.add<RoadGraph>();
  r.add<TextPlate>();
  r.add<ResultCard>();
  r.add<WatchHow>();
  r.add<ArmRig>();
  r.add<ShowWhile>();
  r.add<CraneMark>();
  r.add<StageCue>();
  r.add<Confetti>();
  r.add<WinCamera>();
}

// For KeyBindings this ends a pending wait for a key and forgets the heard one, but its `changes`
// count runs on.
void resetGameplayStatics() {
  GameManagerScript::resetStatics();
  GameSettings::reset();
  KeyBindings::resetStatics();
}

}  // namespace sc
