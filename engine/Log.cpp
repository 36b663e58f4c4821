/*
 * Passes each log line in turn to stderr, to the registered listeners and to a bounded store of
 * recent lines. Echoing escapes control characters, while listeners and the store get the text as
 * written. count and contains search that store, so a line dropped from it, or written while keep_
 * is false, is not found.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sc {

namespace {

bool control(unsigned char c) { return c < 0x20 || c == 0x7f; }

void escape(std::string& out, char ch) {
  static const char* hex = "0123456789abcdef";
  const auto c = static_cast<unsigned char>(ch);
  if (ch == '\n') out += "\\n";
  else if (ch == '\r') out += "\\r";
  else if (ch == '\t') out += "\\t";
  else out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
}

}  // namespace

// max counts bytes of the value before escaping. With max 4, "abcé" (5 bytes) would be cut inside
// the é, so keep falls to 3 and the note says 2 bytes more.
std::string Log::quote(std::string_view value, std::size_t max) {
  std::size_t keep = std::min(value.size(), max);
  // Not inside a character of several bytes.
  while (keep > 0 && keep < value.size() && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80) --keep;
  std::string out = "'";
  for (char ch : value.substr(0, keep)) {
    if (ch == '\'' || ch == '\\') out += {'\\', ch};
    else if (control(static_cast<unsigned char>(ch))) escape(out, ch);
    else out += ch;
  }
  out += "'";
  if (keep < value.size()) out += " (and " + std::to_string(value.size() - keep) + " bytes more)";
  return out;
}

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{level, std::string(text)};
  if ((level != LogLevel::Info && echoWarnings_) || (level == LogLevel::Info && echoInfo_)) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::string shown = tag;
    for (char ch : line.text)
      if (control(static_cast<unsigned char>(ch))) escape(shown, ch);
      else shown += ch;
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stderr);
  }
  // Must come before the store step, which moves line away.
  for (auto& [id, l] : listeners_) l(line);
  if (keep_) {
    if (lines_.size() >= kKeptLines) lines_.pop_front();
    lines_.push_back(std::move(line));
  }
}

int Log::addListener(Listener l) {
  // Ids only count up, so a removed listener's id is not handed out again.
  int id = nextId_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void Log::removeListener(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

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
