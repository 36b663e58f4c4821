#pragma once
// The developer log. Lines go to stderr (unless muted; control characters escaped, so no line
// can work the terminal) and to any listener, such as a test's capture or the scenario runner's
// trace. The player never sees them.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Listener = std::function<void(const LogLine&)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warn(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  // A value from outside (a stored preference, a line of a file) as a line quotes it: in single
  // quotes, with control characters, quotes and backslashes escaped (\n, \', \xHH), and no more
  // than `max` bytes of it, then how many were left out. A stored value can be anything, a
  // megabyte of it or an escape sequence for the terminal.
  static std::string quote(std::string_view value, std::size_t max = 64);

  // Echo to stderr: warnings and errors by default, everything when verbose.
  void setEcho(bool warnings, bool info) {
    echoWarnings_ = warnings;
    echoInfo_ = info;
  }
  int addListener(Listener l);
  void removeListener(int id);

  // The newest lines kept (for tests, and for whatever looks back): a long session logs without
  // growing.
  static constexpr std::size_t kKeptLines = 4096;

  // Capture for tests: the last kKeptLines lines since the last clear.
  const std::deque<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  int count(std::string_view exact) const;
  bool contains(std::string_view fragment) const;
  void setKeep(bool keep) { keep_ = keep; }

 private:
  std::deque<LogLine> lines_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
  bool echoWarnings_ = true;
  bool echoInfo_ = false;
  bool keep_ = true;
};

}  // namespace sc
