#pragma once
// The kept runs: for each level, the recording of the player's best run, "best-levelNN.scn" in
// the data folder (a scenario: `sitecrew --script` plays it, and it can be shared). Each is
// written as the preferences are: the whole text to a temporary file, fsynced, renamed over the
// old one, then the folder fsynced, so a crash leaves the old run or the new one, never a mix. A
// run over kMaxBytes is not kept (the old one stays). In the window build the writing is done
// on a worker, so a frame never waits for the disk; in the browser, at once, and `afterSave`
// writes the folder back to the browser's storage.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sc {

class FileOps;
class Log;

class GhostStore {
 public:
  // A run that steers every frame (the wheel, tilt) is about 130 KiB a minute; every level's
  // countdown is under two and a half.
  static constexpr std::size_t kMaxBytes = 512 * 1024;

  // `log` may be null; `ops` null: the real file calls.
  GhostStore(std::string dataDir, Log* log, std::shared_ptr<FileOps> ops = nullptr);
  ~GhostStore();  // waits for a write still going
  GhostStore(const GhostStore&) = delete;
  GhostStore& operator=(const GhostStore&) = delete;

  std::string path(int level) const;
  // Starts keeping `text` as the level's run; false (and logged) when it is too big to keep.
  bool save(int level, std::string text);
  // The level's kept run; none when there is none, it cannot be read or it is over kMaxBytes.
  // Waits for a write still going.
  std::optional<std::string> load(int level);
  // Waits for the writes started so far and logs how they went.
  void flush();
  // The same without waiting: passes on a write that has ended (called each frame).
  void poll();
  // After each run written whole, with its level and file (the browser writes its storage back
  // from here).
  std::function<void(int level, const std::string& file)> afterSave;

 private:
  bool write(const std::string& file, const std::string& text, std::string& why);
  void passOnResults();
  std::string dir_;
  Log* log_;
  std::shared_ptr<FileOps> ops_;
  std::thread worker_;
  std::atomic<bool> written_ = false;  // the worker is done
  std::mutex mutex_;
  struct Result {
    bool written;
    int level;
    std::string file, text;
  };
  std::vector<Result> results_;  // from the worker
};

}  // namespace sc
