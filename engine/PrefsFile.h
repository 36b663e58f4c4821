#pragma once
// The preferences store kept on disk as "prefs.json" in the data folder.
//
// Every write replaces the whole file atomically: the new text goes to "prefs.json.tmp", which is
// fsynced and renamed over the old file, then the folder is fsynced. Before the rename the old
// file is kept as "prefs.json.bak" (a hard link, or a copy where links do not work), so there is
// always a last good copy. A failed step leaves the old file whole; the value stays in memory and
// the next write tries again, and so does retryFailedSaves, on its own, backing off. One warning
// is logged per run of failures, not one per write, and the player is told once (a notice).
//
// The file is one JSON document with one entry per line, so a truncated or garbled file can
// still be read entry by entry:
//   {"format":"sitecrew-prefs","version":1,"entries":[
//   {"k":"Level","t":"int","v":3},
//   {"k":"Volume","t":"float","v":0.5,"bits":"3f000000"},
//   {"k":"Controls","t":"string","v":"Arrows"}
//   ]}
// A float carries its bits, which win over the readable value. Text that is not valid UTF-8 is
// stored as hex ("kx", "vx") so it still round-trips. A damaged file is renamed aside
// ("prefs.json.damaged", ".damaged.1", ...), what can be read of it is kept, and the backup fills
// in the rest. A file that cannot be read at all (permission denied, an I/O error) goes aside
// as "prefs.json.unreadable", and one over kMaxFileBytes as a damaged one; where the rename
// fails too, the file stays and nothing is saved that run. A file set aside as unreadable is tried
// again at each start: once it can be read, what it holds is merged back (progress only rises)
// and it goes. A file of a newer format version is read as far as possible and, before it is
// first replaced, kept as "prefs.json.v<N>".
//
// Two copies of the store (another tab, a file set aside, a record kept elsewhere) are merged,
// never one written over the other: a key that only rises (the unlocked level, best times, stars:
// the rule is the game's, given at construction) keeps the higher value, and any other key is
// taken from the other copy where this one lacks it, or where this one still holds it as both
// copies had it before (the other changed it since).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/MemoryPrefs.h"

namespace sc {

class Log;

// The file operations the store uses, so tests can fail any one of them. Each returns 0 or a
// positive errno value (read returns ENOENT for a missing file).
class FileOps {
 public:
  virtual ~FileOps() = default;
  // EFBIG for a file over PrefsFile::kMaxFileBytes (out is then empty).
  virtual int readFile(const std::string& path, std::string& out) = 0;
  virtual int exists(const std::string& path) = 0;  // 0 when it exists
  // Opens for writing, created or truncated; fd is set on success.
  virtual int openWrite(const std::string& path, int& fd) = 0;
  virtual int write(int fd, const char* data, std::size_t size) = 0;  // writes all of it
  virtual int fsync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;  // ENOENT when there was nothing
  virtual int fsyncDir(const std::string& dir) = 0;
};

// The real thing, with POSIX calls.
class PosixFileOps : public FileOps {
 public:
  int readFile(const std::string& path, std::string& out) override;
  int exists(const std::string& path) override;
  int openWrite(const std::string& path, int& fd) override;
  int write(int fd, const char* data, std::size_t size) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int fsyncDir(const std::string& dir) override;
};

class PrefsFile : public MemoryPrefs {
 public:
  // Whether a key's value only ever rises (progress), for merging two copies of the store.
  using RisingKeys = std::function<bool(const std::string& key)>;
  // What load had to do without: the player is told once, in plain words (recoveryNotice).
  enum class Recovery {
    None,     // read whole, or a first start
    Backup,   // the file was damaged, unreadable or missing: the backup filled in
    Partial,  // damaged with no backup to read: what could be read of it is kept
    Fresh,    // nothing could be read: the game starts afresh
  };

  static constexpr int kFormatVersion = 1;
  static constexpr const char* kFileName = "prefs.json";
  // The game's own file is a few hundred bytes; a larger one is not read (and goes aside).
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  // Reads dir/prefs.json at once. The folder must exist. log may be null (nothing is logged).
  explicit PrefsFile(std::string dir, Log* log = nullptr, std::shared_ptr<FileOps> ops = nullptr,
                     RisingKeys rising = nullptr);
  // Writes what is still waiting, then returns (its log lines are dropped: call waitForWrites
  // first while the log lives).
  ~PrefsFile() override;
  PrefsFile(const PrefsFile&) = delete;
  PrefsFile& operator=(const PrefsFile&) = delete;

  // From now on saves go to a writer thread, so a frame never waits on the disk (a save is an
  // fsync or two): a write puts the whole new text in the writer's hands and returns; writes that
  // come while it is busy are coalesced into the newest text. Every file on disk is still one
  // whole moment, old or new. The writer's log lines are passed on at the next write (and by
  // waitForWrites). Without threads (the browser) this does nothing. Headless runs stay synchronous, so the
  // files are the same from run to run.
  void writeInBackground();
  // Waits until the writer has written everything handed to it, and passes on its log lines.
  void waitForWrites();

  const std::string& path() const { return path_; }
  // The text the file would hold for the values in memory.
  std::string serialize() const;
  // False while writes are failing (the values are only in memory).
  bool saved() const { return !failing_; }
  // For a folder already known not to take writes (and said so): saves are still tried, but
  // only a save that works again is logged (and told, by retryFailedSaves).
  void expectFailingWrites() {
    failing_ = true;
    told_ = true;
  }
  // Tries a failed save again, called at frame boundaries with the run's clock in seconds (its
  // unscaled time): 1, 2, 4 ... s after the failure, then every 30 s while it fails (a change
  // tries at once, as ever). Returns the line the player reads: once as a run of failures
  // begins (troubleNotice), once as it ends ("Progress is saved again."), else "".
  std::string retryFailedSaves(double now);
  // What the player reads while saves fail with `err`: a full disk is "Storage is full: ...",
  // anything else the error in plain words.
  static std::string troubleNotice(int err);
  static constexpr double kMaxRetrySeconds = 30;
  Recovery recovery() const { return recovery_; }
  // The line the player reads when load had to recover ("" when it did not).
  std::string recoveryNotice() const;

  // Merges another copy of the store, in this file's format, into the values in memory and
  // saves when that changed anything. Returns whether it did; text that cannot be read changes
  // nothing. `base` is the copy both came from, where known (see mergeValues).
  bool mergeFrom(const std::string& text, const std::string& base = "");
  // Merges two copies given as text into the text of one, with the copy both came from (or "");
  // with risingOnly only the keys that only rise are kept (a small record of progress). Text
  // that cannot be read counts as empty.
  static std::string mergeTexts(const std::string& theirs, const std::string& mine, const std::string& base,
                                const RisingKeys& rising, bool risingOnly);
  // Merges `from` into `into` by the rule above; true when `into` changed. Given `base`, the
  // copy both came from, a key `into` still holds as it was there takes `from`'s value: the
  // other copy changed it later (a setting chosen in another tab).
  static bool mergeValues(std::map<std::string, Value>& into, const std::map<std::string, Value>& from,
                          const RisingKeys& rising, const std::map<std::string, Value>* base = nullptr);
  static std::string serializeValues(const std::map<std::string, Value>& values);

  // Called after each replace of the file has succeeded: where fsync is not the end of durability
  // (the browser's storage), the platform writes the folder back from here.
  std::function<void()> afterReplace;

  // Parsing without any file, for tests and tools: the entries that could be read, the version
  // found (0 when none) and whether the whole text was well formed.
  struct Parsed {
    std::map<std::string, Value> values;
    int version = 0;
    bool wellFormed = false;
    int badEntries = 0;
    std::string problem;  // first thing that was wrong
  };
  static Parsed parse(const std::string& text);

 protected:
  void set(const std::string& key, Value v) override;

 private:
  void load();
  void takeBackSetAside(const std::string& justSetAside);
  bool save();
  bool saveText(const std::string& text);
  void writerLoop();
  void passOnMessages();
  bool writeWhole(const std::string& target, const std::string& text, std::string& failedStep, int& err);
  bool keepBackup(std::string& failedStep, int& err);
  std::string asideName(const std::string& suffix) const;
  void warn(const std::string& text) const;
  void info(const std::string& text) const;

  std::string dir_, path_, tmp_, bak_;
  Log* log_;
  std::shared_ptr<FileOps> ops_;
  // What prefs.json holds right now when it is ours to replace (read whole or written by us).
  bool mainGood_ = false;
  std::string mainText_;
  // A newer game's file that has not been kept aside yet: its version, else 0.
  int newerVersion_ = 0;
  std::atomic<bool> failing_ = false;
  std::atomic<int> lastError_ = 0;  // errno of the last failed save
  bool backupFailing_ = false;
  // Retrying (the game's thread only): when the next try is due (< 0: not yet set), how many
  // were made in this run of failures, and whether the player was told of it.
  double retryAt_ = -1;
  int retries_ = 0;
  bool told_ = false;
  // The writer thread and what it shares with the game's thread, under mutex_.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<std::string> pending_;  // the newest text not yet taken by the writer
  bool writing_ = false, stop_ = false;
  std::vector<std::pair<bool, std::string>> messages_;  // (warning?, text) from the writer
  // prefs.json could neither be read nor set aside: it is never written over.
  bool readOnly_ = false;
  RisingKeys rising_;
  Recovery recovery_ = Recovery::None;
};

}  // namespace sc
