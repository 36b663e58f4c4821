#include "gameplay/InitializeAnalytics.h"

#include <string>

#include "platform/Engine.h"

namespace sc {

void InitializeAnalytics::describe(Describe<InitializeAnalytics>&) {}

void InitializeAnalytics::start() {
  Analytics* analytics = services().analytics;
  if (!analytics) {
    log().warn("InitializeAnalytics: no analytics service; the dependency check is skipped");
    return;
  }
  // The check may complete on a worker thread, and after this object is gone: hop to the main
  // thread and look the object up there. The engine outlives the services it was given.
  Engine* eng = &engine();
  Ref<InitializeAnalytics> self(this);
  analytics->checkDependencies([eng, self](int status) {
    eng->postToMainThread([eng, self, status] {
      if (InitializeAnalytics* me = self.tryGet()) eng->guard(*me, "checked", [me, status] { me->checked(status); });
    });
  });
}

void InitializeAnalytics::checked(int status) {
  if (status == 0) {
    if (Analytics* analytics = services().analytics) app = analytics->defaultApp();
  } else {
    log().error("Could not resolve all analytics dependencies: " + std::to_string(status));
  }
}

}  // namespace sc
