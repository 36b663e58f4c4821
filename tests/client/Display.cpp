/*
 * Gives window tests an X display, a filter for stray window events and an empty folder. The first
 * call to `ensureDisplay` settles the answer for the whole process. A DISPLAY already set is used
 * as it is; otherwise an Xvfb is forked, its number is read from a pipe into DISPLAY, and `gXvfb`
 * keeps its pid for the exit handler. The filter and `markPushed` agree on one tag, carried in the
 * event's `data2`.
 */
#include "tests/client/Display.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace sc::test {

namespace {

pid_t gXvfb = -1;

void stopXvfb() {
  if (gXvfb > 0) {
    kill(gXvfb, SIGTERM);
    int status = 0;
    waitpid(gXvfb, &status, 0);
    gXvfb = -1;
  }
}

// Xvfb picks a free display itself and writes its number to the pipe (-displayfd), so test
// processes running side by side never race for one.
bool startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    if (FILE* null = std::fopen("/dev/null", "w")) {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2400x1400x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only if exec fails; `_exit` skips the exit handlers inherited from the test process.
    _exit(127);
  }
  // With this copy open, an Xvfb that died would not show as end of file, and the poll would wait
  // its full 15 seconds.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  gXvfb = pid;
  std::atexit(stopXvfb);
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

bool ensureDisplay() {
  static const bool ok = [] {
    // The final 0 keeps a driver the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    return startXvfb();
  }();
  return ok;
}

namespace {
constexpr Sint32 kPushedByTest = 0x5C7E57;

int dropWindowSystemFocus(void*, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 1;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_TAKE_FOCUS: return e->window.data2 == kPushedByTest ? 1 : 0;
    default: return 1;
  }
}
}  // namespace

void keepWindowSystemFocusOut() { SDL_SetEventFilter(dropWindowSystemFocus, nullptr); }

void markPushed(SDL_Event& e) { e.window.data2 = kPushedByTest; }

std::string tempDir(const std::string& tag) {
  auto base = std::filesystem::temp_directory_path() / ("sitecrew-client-" + tag + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base.string();
}

}  // namespace sc::test
