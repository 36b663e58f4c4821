/*
 * Passes quit requests to the engine and web links to xdg-open. openUrl checks the link, then
 * calls the launcher, by default spawnDetached, which records each child's pid in a list shared by
 * the whole process. Finished children are collected from that list before the next spawn and on
 * destruction.
 */
#include "engine/SystemApp.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Engine.h"

extern char** environ;

namespace sc {

namespace {
std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;

// Children that have finished are collected so none is left as a zombie.
void reapChildren() {
  std::lock_guard<std::mutex> lock(gChildrenMutex);
  std::erase_if(gChildren, [](pid_t pid) {
    int status = 0;
    // waitpid gives 0 only while the child still runs; its pid once collected, or -1 when it
    // cannot be waited for, drops the entry.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}
}  // namespace

SystemApp::SystemApp(Engine& engine, Launcher launcher, bool canQuit)
    : engine_(engine), launcher_(std::move(launcher)), canQuit_(canQuit) {}

SystemApp::~SystemApp() { reapChildren(); }

void SystemApp::quit() {
  if (!engine_.quitRequested()) engine_.quit();  // Engine::quit sets the flag, then calls us
}

bool SystemApp::acceptableUrl(const std::string& url) {
  std::size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || url.size() <= scheme) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool SystemApp::openUrl(const std::string& url) {
  if (!acceptableUrl(url)) {
    engine_.log().warn("refused to open a link that is not a plain http(s) link: " + Log::quote(url, 200));
    return false;
  }
  std::string why;
  if (!launcher_ || !launcher_({"xdg-open", url}, why)) {
    engine_.log().warn("could not open " + url + ": " + (launcher_ ? why : std::string("no launcher")));
    return false;
  }
  engine_.log().info("opened link: " + url);
  return true;
}

bool SystemApp::spawnDetached(const std::vector<std::string>& argv, std::string& why) {
  if (argv.empty()) {
    why = "nothing to start";
    return false;
  }
  reapChildren();
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error code is the return value, so strerror takes err rather than errno.
  int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (err != 0) {
    why = std::string("cannot start ") + argv[0] + ": " + std::strerror(err);
    return false;
  }
  // Locked only here, since reapChildren above takes the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(gChildrenMutex);
  gChildren.push_back(pid);
  return true;
}

bool SystemApp::logOnly(const std::vector<std::string>&, std::string&) { return true; }

}  // namespace sc
