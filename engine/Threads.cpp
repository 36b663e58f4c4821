/*
 * Runs work on a thread, or inline under Emscripten; check joinable() before joining.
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

}  // namespace sc
