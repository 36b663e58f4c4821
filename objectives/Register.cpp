/*
 * Makes the objective behaviours known to a registry and clears the class-wide state some of them
 * keep, so a new behaviour with a static counter needs an entry in both functions.
 */
#include "gameplay/GameRegistry.h"
#include "objectives/Barreier.h"
#include "objectives/Barrels.h"
#include "objectives/BoxDestinationScript.h"
#include "objectives/BoxScript.h"
#include "objectives/BrickScript.h"
#include "objectives/ContainerScript.h"
#include "objectives/CraneTriggered.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DL1.h"
#include "objectives/DL1Final.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "objectives/DestinationCube.h"
#include "objectives/DestinationPoint.h"
#include "objectives/DestinationPoint6.h"
#include "objectives/GameOverExcavator.h"
#include "objectives/LandMineScript.h"
#include "objectives/MudDump.h"
#include "objectives/MudScript.h"
#include "objectives/OnLoadOffLoad.h"
#include "objectives/PlougherSection.h"
#include "objectives/TextureTriggered.h"
#include "objectives/TrailJob.h"
#include "objectives/TriggerCheck.h"
#include "objectives/WaterTriggered.h"

namespace sc {

void registerObjectiveBehaviours(BehaviourRegistry& r) {
  r.add<DestinationCube>();
  r.add<DestinationPoint>();
  r.add<DestinationPoint6>();
  r.add<DL1>();
  r.add<DL1Final>();
  r.add<CraneTriggered>();
  r.add<CraneTriggered4>();
  r.add<DP2>();
  r.add<DP3>();
  r.add<DP4>();
  r.add<DP5>();
  r.add<DP8>();
  r.add<DP11>();
  r.add<OnLoadOffLoad>();
  r.add<BoxScript>();
  r.add<BoxDestinationScript>();
  r.add<ContainerScript>();
  r.add<MudScript>();
  r.add<BrickScript>();
  r.add<TextureTriggered>();
  r.add<PlougherSection>();
  r.add<TriggerCheck>();
  r.add<WaterTriggered>();
  r.add<Barrels>();
  r.add<GameOverExcavator>();
  r.add<Barreier>();
  r.add<LandMineScript>();
  r.add<TrailGate>();
  r.add<TrailJob>();
  r.add<MudDump>();
}

// Static values outlive scene objects, so counts from an abandoned attempt would carry into the
// next: with DP2's target of 3, two leftover placements would let the next one complete the level.
// Counts in ordinary members, as in MudDump and TrailJob, start afresh with each object and need
// no entry.
void resetObjectiveStatics() {
  // Each DropPlace member class has its own co, because the template makes a separate base per
  // class, so resetting one leaves the others untouched.
  DP2::resetStatics();
  DP3::resetStatics();
  DP4::resetStatics();
  DP5::resetStatics();
  DP8::resetStatics();
  DP11::resetStatics();
  CraneTriggered4::resetStatics();
  TextureTriggered::resetStatics();
  BoxDestinationScript::resetStatics();
  OnLoadOffLoad::resetStatics();
}

}  // namespace sc
