#pragma once
// The analytics service of this build: one JSON line per event appended to "analytics.jsonl" in
// the data folder ({"time":"2024-05-01T12:00:00.123Z","event":"level_start","params":{"level":2}}).
// A failed append logs one warning per run of failures and is otherwise ignored. Lines are whole
// or absent: each is one write, and a short write (a full disk) is cut back off. A torn last line
// left by an older build or a power cut is cut off before the next line goes on, so a new line
// never starts in the middle of an old one. The file is kept to maxBytes: a line that would take
// it past that first drops the oldest whole lines, down to three quarters of it, in a new file
// put in place of the old one (a crash leaves one or the other whole).
//
// The dependency check runs on a worker thread (at once where there are none: engine/Threads.h). Its completion is
// handed to the main thread (Engine::postToMainThread), so the game's callback runs at the start of a frame like any
// other code; the worker itself touches nothing of the game. A new check and the destructor join the earlier workers.
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace sc {

class Engine;

class JsonLinesAnalytics : public Analytics {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr std::size_t kMaxBytes = 1024 * 1024;

  JsonLinesAnalytics(std::string dataDir, Engine& engine);
  ~JsonLinesAnalytics() override;
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  void checkDependencies(std::function<void(int status)> done) override;
  AnalyticsApp defaultApp() override { return {"sitecrew"}; }
  void logEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
  void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::int64_t>>& parameters) override;

  const std::string& path() const { return path_; }
  // For a folder already known not to take writes: failed appends are not logged.
  void expectFailingWrites() { failing_ = true; }
  // Worker threads not yet joined: at most the latest check's.
  std::size_t workersHeld() const { return workers_.size(); }
  // The time stamp of each line; UTC wall clock unless a test sets another.
  std::function<std::string()> clock;
  // The one write of a line (::write), so tests can make it short or fail.
  std::function<long(int fd, const char* data, std::size_t size)> writeStep;
  // The most the file may hold (tests set less).
  std::size_t maxBytes = kMaxBytes;

  // Reads a file of events: every whole line that parses. A torn or garbled line is skipped,
  // with a warning for each in `warnings` (may be null).
  static std::vector<nlohmann::json> read(const std::string& path, std::vector<std::string>* warnings);

 private:
  void append(const std::string& line);
  // Keeps the newest whole lines of the file, at most `keep` bytes of them; false with errno.
  bool dropOldest(std::size_t keep);
  std::string path_;
  Engine& engine_;
  std::vector<std::thread> workers_;
  bool failing_ = false;
};

}  // namespace sc
