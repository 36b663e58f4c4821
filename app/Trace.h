#pragma once
// The trace of a headless run: one JSON object per line, written as things happen. Every line
// starts with the frame number, the game time and the unscaled time (seconds, rounded to the
// microsecond) and its kind:
//   {"frame":120,"time":2.0,"unscaled":2.0,"kind":"scene","name":"City_Scene","countdown":150.0}
// Kinds: scene, panel, result, timescale, advert, analytics, log, pref, and the scenario's own
// run, step, fail and end lines (see README, "Scenarios and traces"; the end line's "state" is
// a hash of the scene's every object, app/Fingerprint.h). Nothing in a line depends on the wall
// clock except "wall_ms" of the end line, so the same script gives the same trace.
//
// The trace listens to the engine (scene loads, time scale changes, the log) for as long as it
// lives; TracedServices puts recording decorators in front of the adverts, the analytics and the
// preferences store, which pass every call on to the real ones. Traces of one engine nest: a
// later one passes what it hears on to the earlier one and must go first.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Prefs.h"
#include "platform/Services.h"

namespace sc {

class Engine;

class Trace {
 public:
  using Json = nlohmann::ordered_json;

  explicit Trace(Engine& engine);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Lines also go to `out` as they are written, flushed each time (null: none).
  void setOutput(std::ostream* out) { out_ = out; }
  // The error of the first line that could not be written to `out` (0: none failed).
  int outputError() const { return outError_; }
  // Each line is also handed to `sink` as it is written (null: none).
  void setLineSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  // Lines are kept in memory unless switched off (long runs with a file).
  void setKeepLines(bool keep) { keep_ = keep; }
  const std::vector<std::string>& lines() const { return lines_; }

  // Writes one line: the stamp, the kind, then `fields` (an object) in their order.
  void write(std::string_view kind, const Json& fields = Json::object());

  // Looks at the result and pause panels of the game manager and writes a line for each one
  // that has become active since the last look (and a result line for a result panel). Called
  // after every frame and every scenario step.
  void poll();

  // One entry per scene load: when it happened, the level's time limit read from the countdown
  // as the scene woke (seconds; none without a countdown) and the scene's first result.
  struct SceneVisit {
    std::string name;
    long frame = 0;
    double loadedAt = 0;  // game time
    std::optional<double> countdown;
    std::string result;  // "", "complete" or "gameover"
    double resultAt = 0;
  };
  const std::vector<SceneVisit>& visits() const { return visits_; }
  // The result of the scene now loaded: "" while it has none, else "complete" or "gameover".
  std::string result() const { return visits_.empty() ? std::string() : visits_.back().result; }
  // Whether one of the last Log::kKeptLines log lines written while the trace listened contains
  // `fragment` (a level that logs every frame would otherwise grow the run without end).
  bool logContains(std::string_view fragment) const;

  // Banner handles numbered 1, 2, ... in the order this run first saw them, so traces of two
  // runs in one process compare equal.
  int bannerNumber(const BannerView& banner);

 private:
  void sceneLoaded(const std::string& name);
  Engine& engine_;
  std::ostream* out_ = nullptr;
  std::function<void(const std::string&)> sink_;
  int outError_ = 0;
  bool keep_ = true;
  std::vector<std::string> lines_;
  std::deque<std::string> logTexts_;
  std::vector<SceneVisit> visits_;
  std::array<bool, 6> shown_{};
  std::map<int, int> banners_;
  int logListener_ = 0;
  bool writing_ = false;
  std::function<void(const std::string&)> prevSceneLoaded_;
  std::function<void(float)> prevTimeScale_;
};

// Recording decorators: each writes a trace line, then passes the call on.
class TracingAdverts : public Adverts {
 public:
  TracingAdverts(Adverts& inner, Trace& trace) : inner_(inner), trace_(trace) {}
  void initialize(bool userConsent) override;
  void showBanner(int placement, const BannerView& banner) override;
  void hideBanner(const BannerView& banner) override;
  void showInterstitial(int placement) override;

 private:
  Adverts& inner_;
  Trace& trace_;
};

// The dependency check's completion is not traced: it may come on another thread, at a moment
// no two runs share.
class TracingAnalytics : public Analytics {
 public:
  TracingAnalytics(Analytics& inner, Trace& trace) : inner_(inner), trace_(trace) {}
  void checkDependencies(std::function<void(int status)> done) override;
  AnalyticsApp defaultApp() override { return inner_.defaultApp(); }
  void logEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
  void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::int64_t>>& parameters) override;

 private:
  Analytics& inner_;
  Trace& trace_;
};

// Writes go to the trace and on to the store behind (the preferences file); reads pass through.
class TracingPrefs : public Prefs {
 public:
  TracingPrefs(Prefs& inner, Trace& trace) : inner_(&inner), trace_(trace) {}
  int getInt(const std::string& key, int def) const override { return inner_->getInt(key, def); }
  float getFloat(const std::string& key, float def) const override { return inner_->getFloat(key, def); }
  std::string getString(const std::string& key, const std::string& def) const override {
    return inner_->getString(key, def);
  }
  void setInt(const std::string& key, int value) override;
  void setFloat(const std::string& key, float value) override;
  void setString(const std::string& key, const std::string& value) override;
  PrefType typeOf(const std::string& key) const override { return inner_->typeOf(key); }
  Prefs& inner() { return *inner_; }
  // A new store behind (a fresh data folder).
  void setInner(Prefs& inner) { inner_ = &inner; }

 private:
  Prefs* inner_;
  Trace& trace_;
};

// Puts the decorators in front of the engine's services while it lives and puts the real ones
// back afterwards. A service the engine does not have stays absent.
class TracedServices {
 public:
  TracedServices(Engine& engine, Trace& trace);
  ~TracedServices();
  TracedServices(const TracedServices&) = delete;
  TracedServices& operator=(const TracedServices&) = delete;
  // A new store behind the preferences (a fresh data folder), also put back afterwards.
  void replacePrefs(Prefs& store);

 private:
  Engine& engine_;
  Prefs* realPrefs_;
  Adverts* realAdverts_;
  Analytics* realAnalytics_;
  std::optional<TracingPrefs> prefs_;
  std::optional<TracingAdverts> adverts_;
  std::optional<TracingAnalytics> analytics_;
};

}  // namespace sc
