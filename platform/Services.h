#pragma once
// Outside services the game calls: adverts, analytics and the application itself.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sc {

// The handle passed with banner calls; its id is the handle's own hash code.
class BannerView {
 public:
  BannerView();
  int id() const { return id_; }
  // The id the next banner gets (ids come in creation order, so runs repeat): a guest run beside
  // the player's keeps the player's count and puts it back (app/GameStatics.h).
  static int nextId();
  static void setNextId(int id);
  int type() const { return type_; }  // 0: the service's first banner type

 private:
  int id_;
  int type_ = 0;
};

class Adverts {
 public:
  virtual ~Adverts() = default;
  virtual void initialize(bool userConsent) = 0;
  virtual void showBanner(int placement, const BannerView& banner) = 0;
  virtual void hideBanner(const BannerView& banner) = 0;
  virtual void showInterstitial(int placement) = 0;
};

struct AnalyticsApp {
  std::string name;
  bool valid() const { return !name.empty(); }
};

class Analytics {
 public:
  static constexpr const char* kEventLevelStart = "level_start";
  static constexpr const char* kEventLevelUp = "level_up";
  static constexpr const char* kParameterLevel = "level";

  virtual ~Analytics() = default;
  // Completes later, possibly on another thread, with 0 when every dependency is available.
  virtual void checkDependencies(std::function<void(int status)> done) = 0;
  virtual AnalyticsApp defaultApp() = 0;
  virtual void logEvent(const std::string& name, const std::string& parameter, const std::string& value) = 0;
  virtual void logEvent(const std::string& name,
                        const std::vector<std::pair<std::string, std::int64_t>>& parameters) = 0;
};

// The application: quitting and handing a link to the system.
class App {
 public:
  virtual ~App() = default;
  virtual void quit() = 0;
  // False where the platform has no quitting (a page in a browser tab): the menu offers none.
  virtual bool canQuit() const { return true; }
  // Opens an http(s) link with the system's handler; anything else is refused (false).
  virtual bool openUrl(const std::string& url) = 0;
};

// Demos: a level played by its own bot for the player to watch. There are none in a run that
// cannot show them (headless) and none inside a demo.
class Demos {
 public:
  virtual ~Demos() = default;
  // Whether level `level` has a demo.
  virtual bool has(int level) const = 0;
  // Asks for the demo of `level`. It starts once the current frame is over and plays apart from
  // the player's game, which waits where it is and is there again when the demo ends.
  virtual void watch(int level) = 0;
};

struct Services {
  Adverts* adverts = nullptr;
  Analytics* analytics = nullptr;
  App* app = nullptr;
  Demos* demos = nullptr;
};

}  // namespace sc
