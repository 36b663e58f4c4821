#pragma once
#include "platform/BehaviourRegistry.h"
#include "vehicle/Register.h"

namespace sc {

// Every behaviour of the game, by name. Each subsystem lists its own classes.
void registerGameBehaviours(BehaviourRegistry& r);
void registerGameplayBehaviours(BehaviourRegistry& r);
void registerLevelBehaviours(BehaviourRegistry& r);
void registerObjectiveBehaviours(BehaviourRegistry& r);
void registerMachineBehaviours(BehaviourRegistry& r);
void registerFrontendBehaviours(BehaviourRegistry& r);

// Resets the class-wide state of every behaviour, as at the start of the process (tests).
void resetGameStatics();
void resetGameplayStatics();
void resetLevelStatics();
void resetObjectiveStatics();
void resetMachineStatics();
void resetFrontendStatics();

}  // namespace sc
