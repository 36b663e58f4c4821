/*
 * Keeps one run per level on disk, with at most one write under way. save() hands the text to a
 * worker, which queues how it went under mutex_; flush(), load() and poll() collect those results
 * on the caller's thread, where they are logged and afterSave is called. A true from save() thus
 * means started, not written.
 */
#include "app/GhostStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/PrefsFile.h"
#include "engine/Threads.h"
#include "platform/Log.h"

namespace sc {

GhostStore::GhostStore(std::string dataDir, Log* log, std::shared_ptr<FileOps> ops)
    : dir_(std::move(dataDir)), log_(log), ops_(ops ? std::move(ops) : std::make_shared<PosixFileOps>()) {}

GhostStore::~GhostStore() {
  // Results not collected by now are dropped: a last save is logged and reaches afterSave only if
  // its result was passed on before.
  if (worker_.joinable()) worker_.join();
}

std::string GhostStore::path(int level) const {
  char name[32];
  std::snprintf(name, sizeof name, "best-level%02d.scn", level);
  return dir_ + "/" + name;
}

bool GhostStore::save(int level, std::string text) {
  if (text.size() > kMaxBytes) {
    if (log_)
      log_->warn("the run of level " + std::to_string(level) + " is too long to keep (" +
                 std::to_string(text.size() / 1024) + " KiB, at most " + std::to_string(kMaxBytes / 1024) +
                 "); the run kept before stays");
    return false;
  }
  // The write before must end first: it may use the same temporary file, and assigning to a
  // std::thread that is still joinable terminates the program.
  flush();
  worker_ = startWorker([this, level, file = path(level), text = std::move(text)] {
    std::string why;
    const bool ok = write(file, text, why);
    std::lock_guard lock(mutex_);
    written_ = true;
    results_.push_back(
        {ok, level, file, ok ? "kept the run in " + file : "could not keep the run in " + file + ": " + why});
  });
  passOnResults();  // where the work ran at once
  return true;
}

bool GhostStore::write(const std::string& file, const std::string& text, std::string& why) {
  const std::string tmp = file + ".tmp";
  int fd = -1;
  int err = ops_->openWrite(tmp, fd);
  const char* step = "open";
  if (err == 0) {
    if ((err = ops_->write(fd, text.data(), text.size())) != 0) step = "write";
    else if ((err = ops_->fsync(fd)) != 0) step = "fsync";
    // The descriptor is closed after a failure too, but the first error is the one reported: a
    // full disk gives "write failed" even if close fails as well.
    const int closed = ops_->close(fd);
    if (err == 0 && closed != 0) err = closed, step = "close";
  }
  if (err == 0 && (err = ops_->rename(tmp, file)) != 0) step = "rename";
  if (err != 0) {
    ops_->remove(tmp);
    why = std::string(step) + " failed (" + std::strerror(err) + ")";
    return false;
  }
  // The rename is durable once the folder is; a failure here leaves the new file in place.
  if ((err = ops_->fsyncDir(dir_)) != 0) {
    why = std::string("fsync of the folder failed (") + std::strerror(err) + ")";
    return false;
  }
  return true;
}

std::optional<std::string> GhostStore::load(int level) {
  flush();
  std::string text;
  const int err = ops_->readFile(path(level), text);
  if (err != 0) {
    if (err != ENOENT && log_) log_->warn("cannot read the run kept in " + path(level) + ": " + std::strerror(err));
    return std::nullopt;
  }
  if (text.size() > kMaxBytes) return std::nullopt;
  return text;
}

void GhostStore::flush() {
  if (worker_.joinable()) worker_.join();
  passOnResults();
}

void GhostStore::poll() {
  if (written_ && worker_.joinable()) worker_.join();
  if (written_.exchange(false)) passOnResults();
}

void GhostStore::passOnResults() {
  std::vector<Result> results;
  {
    std::lock_guard lock(mutex_);
    results.swap(results_);
  }
  // Handled after the lock is released, so afterSave may call save() or load(), which take mutex_
  // again through flush().
  for (const Result& r : results) {
    if (log_) (r.written ? log_->info(r.text) : log_->warn(r.text));
    if (r.written && afterSave) afterSave(r.level, r.file);
  }
}

}  // namespace sc
