#pragma once
// A loading stop (StartingPoint) or unloading stop on a delivery run. The stop brakes the current
// vehicle while it is inside and does its work once the vehicle has nearly stopped: the start point
// puts the cargo on and shows the unloading stop, then lets the vehicle go; the end point takes the
// cargo off and completes the level. On levels 5, 7 and 10 the work fills (or empties) a bar while
// the vehicle stands in the stop.
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class DrivingController;

class OnLoadOffLoad : public Behaviour {
  SC_BEHAVIOUR(OnLoadOffLoad)

 public:
  static void describe(Describe<OnLoadOffLoad>& d);

  bool EnableBrake = false;
  bool StartingPoint = false;
  Ref<GameObject> luggage;
  Ref<Slider> Fuel;
  Ref<GameObject> P1S;
  Ref<GameObject> P1D;

  // True while a stop holds the vehicle.
  static bool BusIsOnStop;
  static void resetStatics() { BusIsOnStop = false; }

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void DisableBrakeFunc();

  // Levels whose work runs a bar instead of happening at once.
  static bool isBarLevel(int level) { return level == 5 || level == 7 || level == 10; }

 private:
  void hold();
  void release();
  void loadingStep();
  void unloadingStep();
  int levelNo = 0;  // the stored level, read when the stop starts
};

}  // namespace sc
