#pragma once
// Work for off the main thread. Where the platform has threads it gets one; in the browser there
// are none (a page without cross-origin isolation cannot start them), so the work runs at once,
// before startWorker returns, and the thread handed back is an empty one.
#include <functional>
#include <thread>

namespace sc {

std::thread startWorker(std::function<void()> work);

// False where startWorker runs its work at once (the browser): long work is better cut into
// pieces there, or left until it is needed, than run in one go.
bool workersAreThreads();

}  // namespace sc
