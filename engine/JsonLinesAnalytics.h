#pragma once
// The analytics service of this build: one JSON line per event appended to "analytics.jsonl" in
// the data folder ({"time":"2024-05-01T12:00:00.123Z","event":"level_start","params":{"level":2}}).
// A failed append logs one warning per run of failures and is otherwise ignored.
//
// The dependency check runs on a worker thread (at once where there are none: engine/Threads.h). Its completion is handed to the main thread
// (Engine::postToMainThread), so the game's callback runs at the start of a frame like any other
// code; the worker itself touches nothing of the game. A new check and the destructor join the
// earlier workers.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace sc {

class Engine;

class JsonLinesAnalytics : public Analytics {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  JsonLinesAnalytics(std::string dataDir, Engine& engine);
  ~JsonLinesAnalytics() override;
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  void checkDependencies(std::function<void(int status)> done) override;
  AnalyticsApp defaultApp() override { return {"sitecrew"}; }
  void logEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
  void logEvent(const std::string& name,
                const std::vector<std::pair<std::string, std::int64_t>>& parameters) override;

  const std::string& path() const { return path_; }
  // Worker threads not yet joined: at most the latest check's.
  std::size_t workersHeld() const { return workers_.size(); }
  // The time stamp of each line; UTC wall clock unless a test sets another.
  std::function<std::string()> clock;

 private:
  void append(const std::string& line);
  std::string path_;
  Engine& engine_;
  std::vector<std::thread> workers_;
  bool failing_ = false;
};

}  // namespace sc
