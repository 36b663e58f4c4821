/*
 * Adds the machine behaviours to the registry the caller passes in, one add call per type.
 */
#include "gameplay/GameRegistry.h"
#include "machines/ArrowDirection.h"
#include "machines/BucketCurl.h"
#include "machines/CraneAssist.h"
#include "machines/CraneGuide.h"
#include "machines/CraneScript.h"
#include "machines/DallaScript.h"
#include "machines/HookGuide.h"
#include "machines/JeckScript.h"
#include "machines/OperatorView.h"
#include "machines/RotateVehicle.h"
#include "machines/TyreRotation.h"

namespace sc {

// A new machine behaviour needs its header included above and its own add line here.
void registerMachineBehaviours(BehaviourRegistry& r) {
  r.add<CraneScript>();
  r.add<JeckScript>();
  r.add<DallaScript>();
  r.add<ArrowDirection>();
  r.add<TyreRotation>();
  r.add<RotateVehicle>();
  r.add<OperatorView>();
  r.add<BucketCurl>();
  r.add<CraneAssist>();
  r.add<CraneGuide>();
  r.add<HookGuide>();
}

// Has no effect: no state is reset here.
void resetMachineStatics() {}

}  // namespace sc
