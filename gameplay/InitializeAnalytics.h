#pragma once
// Starts the analytics service's dependency check and keeps its default app handle once the
// check succeeds. Events are sent without waiting for it.
#include "platform/Behaviour.h"
#include "platform/Services.h"

namespace sc {

class InitializeAnalytics : public Behaviour {
  SC_BEHAVIOUR(InitializeAnalytics)

 public:
  static void describe(Describe<InitializeAnalytics>& d);

  AnalyticsApp app;

  void start() override;

 private:
  void checked(int status);
};

}  // namespace sc
