#include "engine/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/Threads.h"
#include "platform/Engine.h"

namespace sc {

using nlohmann::json;

namespace {
std::string utcNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
  return out;
}
}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string dataDir, Engine& engine)
    : clock(utcNow), path_((dataDir.empty() ? std::string(".") : dataDir) + "/" + kFileName), engine_(engine) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

void JsonLinesAnalytics::checkDependencies(std::function<void(int status)> done) {
  // Everything this service needs is the data folder, which the command line already checked.
  Engine* engine = &engine_;
  // The earlier checks are long done (each is one post): join them, so a long session does not
  // keep a finished thread and its stack for every visit to the menu.
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  workers_.clear();
  workers_.push_back(startWorker([engine, done = std::move(done)]() mutable {
    int status = 0;  // everything the service needs is there
    if (done) engine->postToMainThread([done = std::move(done), status] { done(status); });
  }));
}

void JsonLinesAnalytics::logEvent(const std::string& name, const std::string& parameter,
                                  const std::string& value) {
  json params = json::object();
  params[parameter] = value;
  append(json{{"time", clock()}, {"event", name}, {"params", params}}.dump(-1, ' ', false,
                                                                         json::error_handler_t::replace));
}

void JsonLinesAnalytics::logEvent(const std::string& name,
                                  const std::vector<std::pair<std::string, std::int64_t>>& parameters) {
  json params = json::object();
  for (auto& [k, v] : parameters) params[k] = v;
  append(json{{"time", clock()}, {"event", name}, {"params", params}}.dump(-1, ' ', false,
                                                                         json::error_handler_t::replace));
}

void JsonLinesAnalytics::append(const std::string& line) {
  std::string text = line + "\n";
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  int err = 0;
  if (fd < 0) {
    err = errno;
  } else {
    // One write call per line, so lines of a crashed run are whole or absent.
    ssize_t n;
    do n = ::write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size())) err = n < 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && err == 0) err = errno;
  }
  if (err != 0) {
    if (!failing_) engine_.log().warn("analytics: cannot append to " + path_ + ": " + std::strerror(err));
    failing_ = true;
    return;
  }
  failing_ = false;
}

}  // namespace sc
