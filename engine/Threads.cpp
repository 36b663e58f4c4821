/*
 * Starts background work; both functions test the same macro, so their answers agree per build.
 */
#include "engine/Threads.h"

namespace sc {

std::thread startWorker(std::function<void()> work) {
#ifdef __EMSCRIPTEN__
  work();
  return {};
#else
  return std::thread(std::move(work));
#endif
}

bool workersAreThreads() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return true;
#endif
}

}  // namespace sc
