#pragma once
// The application service: quitting ends the main loop; links go to the desktop's handler
// (xdg-open), started without a shell, and only well-formed http(s) links at that.
#include <functional>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace sc {

class Engine;

class SystemApp : public App {
 public:
  // Starts a program from an argument list; false with a reason when it could not be started.
  using Launcher = std::function<bool(const std::vector<std::string>& argv, std::string& why)>;

  explicit SystemApp(Engine& engine, Launcher launcher = spawnDetached, bool canQuit = true);
  ~SystemApp() override;

  void quit() override;
  bool canQuit() const override { return canQuit_; }
  bool openUrl(const std::string& url) override;

  // http:// or https://, something after it, and no spaces or control characters.
  static bool acceptableUrl(const std::string& url);
  // posix_spawnp with the argument list; the child is reaped later without blocking.
  static bool spawnDetached(const std::vector<std::string>& argv, std::string& why);
  // Starts nothing (headless runs); openUrl still logs the link.
  static bool logOnly(const std::vector<std::string>& argv, std::string& why);

 private:
  Engine& engine_;
  Launcher launcher_;
  bool canQuit_;
};

}  // namespace sc
