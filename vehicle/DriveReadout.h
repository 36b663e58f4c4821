#pragma once
// The driving HUD's readouts of the current vehicle: its speed in km/h and its gear.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class DriveReadout : public Behaviour {
  SC_BEHAVIOUR(DriveReadout)

 public:
  static void describe(Describe<DriveReadout>& d);

  Ref<Text> speedText;
  Ref<Text> gearText;
  std::string gearPrefix = "GEAR ";

  void lateUpdate() override;

 private:
  long shownKmh_ = -1;
  std::string shownSpeed_;
};

}  // namespace sc
