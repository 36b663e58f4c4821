/*
 * Works out the data and assets folders from the environment, with fallbacks, and tests whether
 * the data folder can be used. Nothing is remembered: each call asks the environment and the disk
 * again. prepareDataDir belongs before dataDirWritable, whose probe needs the folder to exist.
 */
#include "engine/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sc {

namespace fs = std::filesystem;

namespace {
// A variable that is unset and one set to nothing look alike to the callers, and both lead to the
// fallback.
std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeDir() {
  std::string h = envOr("HOME");
  if (!h.empty()) return h;
  // Without HOME the user database is asked; its answer lies in shared storage and is copied at
  // once.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}
}  // namespace

std::string defaultDataDir() {
  // The base directory specification ignores relative paths.
  std::string xdg = envOr("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return (fs::path(xdg) / "sitecrew").string();
  return (fs::path(homeDir()) / ".local" / "share" / "sitecrew").string();
}

std::string executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

std::string assetsDir() {
  std::string env = envOr("SC_ASSETS");
  if (!env.empty()) return env;
  std::string start = executableDir();
  if (!start.empty()) {
    std::error_code ec;
    // From /opt/game/bin this tries assets there, then in /opt/game, /opt and /. The root is its
    // own parent, so the loop needs the root test to end.
    for (fs::path p = start;; p = p.parent_path()) {
      fs::path candidate = p / "assets";
      if (fs::is_directory(candidate, ec)) return candidate.string();
      if (p == p.root_path() || p.empty()) break;
    }
  }
  return "./assets";
}

bool prepareDataDir(const std::string& dir, std::string& why) {
  if (dir.empty()) {
    why = "no folder given";
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) {
      why = "cannot be created: " + ec.message();
      return false;
    }
    // Reached only for a folder made here; one that was already there keeps its permissions.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return true;
}

bool dataDirWritable(const std::string& dir, std::string& why) {
  std::string probe = dir + "/.write-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  bool ok = ::write(fd, "ok\n", 3) == 3;
  // Saved at once, since close and unlink may overwrite errno.
  int err = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!ok) {
    why = std::string("cannot be written (") + std::strerror(err) + ")";
    return false;
  }
  return true;
}

}  // namespace sc
