/*
 * Sends each log line to stderr if its level is echoed, then to the listeners, then to a bounded
 * history that count and contains search.
 */
#include "platform/Log.h"

#include <cstdio>

namespace sc {

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{level, std::string(text)};
  if ((level != LogLevel::Info && echoWarnings_) || (level == LogLevel::Info && echoInfo_)) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", tag, line.text.c_str());
  }
  // Listeners run before the line is moved into the history, which would leave them an emptied
  // text.
  for (auto& [id, l] : listeners_) l(line);
  if (keep_) {
    if (lines_.size() >= kKeptLines) lines_.pop_front();
    lines_.push_back(std::move(line));
  }
}

int Log::addListener(Listener l) {
  int id = nextId_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void Log::removeListener(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

// Counts whole-text matches among the kept lines only; lines pushed out of the history no longer
// count.
int Log::count(std::string_view exact) const {
  int n = 0;
  for (auto& l : lines_) n += l.text == exact;
  return n;
}

bool Log::contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace sc
