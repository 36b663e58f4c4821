/*
 * Stores analytics events as JSON objects, one per line, in a file in the data folder, and reads
 * such files back. Both forms of logEvent build a line and pass it to append(), which works on the
 * calling thread: it makes room if the file would grow too big, repairs a torn end, then writes.
 * The file is opened anew for each line, so between calls only the failure flag and the worker
 * list carry over. The dependency check answers from a worker through the engine's queue, so its
 * callback runs on the main thread.
 */
#include "engine/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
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
// Splits the milliseconds since 1970 into whole seconds and a rest: 1500 gives
// 1970-01-01T00:00:01.500Z.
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

// An empty folder name means the current folder. The engine is held by reference and must outlive
// this object.
JsonLinesAnalytics::JsonLinesAnalytics(std::string dataDir, Engine& engine)
    : clock(utcNow),
      writeStep([](int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }),
      path_((dataDir.empty() ? std::string(".") : dataDir) + "/" + kFileName),
      engine_(engine) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  // Waits for the workers, so none posts to the engine after this service is gone.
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
    // The answer is not given at once: it comes when the engine runs its posted calls in a frame.
    // An empty callback posts nothing.
    if (done) engine->postToMainThread([done = std::move(done), status] { done(status); });
  }));
}

void JsonLinesAnalytics::logEvent(const std::string& name, const std::string& parameter, const std::string& value) {
  json params = json::object();
  params[parameter] = value;
  // Without indentation the dump holds no line break, and breaks inside strings are escaped, so
  // one event stays one line. Invalid UTF-8 is replaced; the default would throw.
  append(json{{"time", clock()}, {"event", name}, {"params", params}}.dump(-1, ' ', false,
                                                                           json::error_handler_t::replace));
}

void JsonLinesAnalytics::logEvent(const std::string& name,
                                  const std::vector<std::pair<std::string, std::int64_t>>& parameters) {
  json params = json::object();
  // A name that occurs twice keeps its last value.
  for (auto& [k, v] : parameters) params[k] = v;
  append(json{{"time", clock()}, {"event", name}, {"params", params}}.dump(-1, ' ', false,
                                                                           json::error_handler_t::replace));
}

namespace {
// The size of the file without a torn last line (a line with no newline at its end).
off_t wholeLinesEnd(int fd, off_t size) {
  // Searches backwards in blocks for the last newline. With 10 bytes and the last newline at
  // offset 6 the result is 7, so 3 bytes are torn; with no newline at all it is 0.
  char buf[4096];
  off_t end = size;
  while (end > 0) {
    off_t from = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
    ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(end - from), from);
    if (n <= 0) return size;  // cannot tell: leave the file as it is
    for (ssize_t i = n; i > 0; --i)
      if (buf[i - 1] == '\n') return from + i;
    end = from;
  }
  return 0;
}
}  // namespace

// Shortens the file to at most its last `keep` bytes, in whole lines. The rest goes to a second
// file that then replaces the first by rename, so a failure on the way leaves the old file in
// place. Returns false on failure, with the cause in errno where there is one.
bool JsonLinesAnalytics::dropOldest(std::size_t keep) {
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  std::string tail;
  bool ok = ::fstat(in, &st) == 0;
  if (ok) {
    const off_t size = st.st_size;
    const off_t from = size > static_cast<off_t>(keep) ? size - static_cast<off_t>(keep) : 0;
    tail.resize(static_cast<std::size_t>(size - from));
    std::size_t got = 0;
    while (ok && got < tail.size()) {
      const ssize_t n = ::pread(in, tail.data() + got, tail.size() - got, from + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 means the file became shorter meanwhile, which counts as a failure.
      if (n <= 0) ok = false;
      else got += static_cast<std::size_t>(n);
    }
    // Whole lines only: from the first line that starts inside the tail, to the last line break.
    if (ok && from > 0) {
      // For "aa", "bb" and "cc" on lines of 3 bytes and keep 5, the tail starts inside "bb", and
      // only "cc" remains. A line that starts exactly at the cut goes too.
      const std::size_t first = tail.find('\n');
      tail.erase(0, first == std::string::npos ? tail.size() : first + 1);
    }
    const std::size_t last = tail.rfind('\n');
    tail.resize(last == std::string::npos ? 0 : last + 1);
  }
  // Closing may change errno, so the cause is put aside first.
  const int saved = errno;
  ::close(in);
  if (!ok) {
    errno = saved;
    return false;
  }
  const std::string temp = path_ + ".tmp";
  // Truncating clears what an interrupted earlier run may have left under this name.
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  std::size_t put = 0;
  while (ok && put < tail.size()) {
    const ssize_t n = ::write(out, tail.data() + put, tail.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else put += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  ok = ok && ::fsync(out) == 0;
  // The close stands first in the condition so that it happens even after a failed write.
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    const int e = errno ? errno : EIO;
    ::unlink(temp.c_str());
    errno = e;
  }
  return ok;
}

void JsonLinesAnalytics::append(const std::string& line) {
  const std::string text = line + "\n";
  int err = 0;
  std::string dropped;
  // Kept to its size: the oldest lines go first (and when they cannot, the new one is not added).
  struct stat before {};
  if (::stat(path_.c_str(), &before) == 0 && static_cast<std::size_t>(before.st_size) + text.size() > maxBytes) {
    // Trims to three quarters, counting the new line, so that not every later line forces a
    // rewrite. With a limit of 1000 and a line of 100, at most 650 old bytes stay and the file
    // ends at 750 or less.
    const std::size_t keep = maxBytes / 4 * 3;
    errno = 0;
    if (!dropOldest(keep > text.size() ? keep - text.size() : 0)) err = errno ? errno : EIO;
  }
  int fd = -1;
  // Reading is needed to inspect the end of the file, and append mode puts the write at the
  // current end even after a cut.
  if (err == 0 && (fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) < 0) err = errno;
  if (fd >= 0) {
    struct stat st {};
    off_t size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    if (size < 0) err = errno;
    // Starts as a newline, so an empty file or a failed read counts as whole.
    char last = '\n';
    if (err == 0 && size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
      off_t whole = wholeLinesEnd(fd, size);
      // Without this cut the new line would join the torn one and neither could be parsed.
      if (whole < size && ::ftruncate(fd, whole) == 0) {
        dropped = "analytics: cut off a torn last line of " + std::to_string(size - whole) + " bytes in " + path_;
        // A short write below is cut back to this size, so it must be the repaired one.
        size = whole;
      }
    }
    if (err == 0) {
      // One write per line; a short one is cut back off, so the file ends on a whole line.
      long n;
      do n = writeStep(fd, text.data(), text.size());
      while (n < 0 && errno == EINTR);
      if (n != static_cast<long>(text.size())) {
        // A short write sets no errno, so it is reported as a full disk.
        err = n < 0 ? errno : ENOSPC;
        if (n > 0 && ::ftruncate(fd, size) != 0 && err == 0) err = errno;
      }
    }
    if (::close(fd) != 0 && err == 0) err = errno;
  }
  if (!dropped.empty()) engine_.log().warn(dropped);
  if (err != 0) {
    // Warns once per run of failures; the next line that succeeds arms the warning again.
    if (!failing_) engine_.log().warn("analytics: cannot append to " + path_ + ": " + std::strerror(err));
    failing_ = true;
    return;
  }
  failing_ = false;
}

// Returns the objects in file order. A file that does not exist gives an empty list and no
// warning, and `warnings` may be null.
std::vector<json> JsonLinesAnalytics::read(const std::string& path, std::vector<std::string>* warnings) {
  std::vector<json> out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && warnings) warnings->push_back("cannot read " + path + ": " + std::strerror(errno));
    return out;
  }
  std::string text;
  char buf[16384];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    // On a read error, what was read so far is still parsed.
    if (n < 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    ++lineNo;
    std::size_t nl = text.find('\n', pos);
    // A last line without a newline is skipped even if it would parse, since it may be half
    // written.
    if (nl == std::string::npos) {
      if (warnings)
        warnings->push_back(path + ":" + std::to_string(lineNo) + ": skipped a torn last line (" +
                            std::to_string(text.size() - pos) + " bytes, no end of line)");
      break;
    }
    // With exceptions off, bad JSON gives a discarded value that is not an object, so it ends in
    // the warning below.
    json j = json::parse(text.begin() + static_cast<std::ptrdiff_t>(pos),
                         text.begin() + static_cast<std::ptrdiff_t>(nl), nullptr, false);
    if (j.is_object()) out.push_back(std::move(j));
    else if (warnings)
      warnings->push_back(path + ":" + std::to_string(lineNo) + ": skipped a line that is not a JSON object");
    pos = nl + 1;
  }
  return out;
}

}  // namespace sc
