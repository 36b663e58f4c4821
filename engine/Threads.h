#pragma once
// Work for off the main thread. Where the platform has threads it gets one; in the browser there
// are none (a page without cross-origin isolation cannot start them), so the work runs at once,
// before startWorker returns, and the thread handed back is an empty one.
#include <functional>
#include <thread>

namespace sc {

std::thread startWorker(std::function<void()> work);

}  // namespace sc
