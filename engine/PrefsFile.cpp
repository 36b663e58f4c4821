#include "engine/PrefsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace sc {

using nlohmann::json;

// ---- POSIX file operations ----

int PosixFileOps::readFile(const std::string& path, std::string& out) {
  // Like the other operations here it returns 0 or an errno value, which lets load tell a missing
  // file from one it cannot read.
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[16384];
  for (;;) {
    // Tested before each read, so at most one buffer beyond the limit is held, even if the file
    // grows meanwhile. A file of exactly the limit passes.
    if (out.size() > PrefsFile::kMaxFileBytes) {
      ::close(fd);
      out.clear();
      return EFBIG;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal cut the call short before any data came; it is simply made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

int PosixFileOps::exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

int PosixFileOps::openWrite(const std::string& path, int& fd) {
  // Empties an existing file; a new one can be read and written by its owner alone.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  return fd < 0 ? errno : 0;
}

int PosixFileOps::write(int fd, const char* data, std::size_t size) {
  // One call may take less than it was given: if 100 of 250 bytes go out, the next turn offers the
  // other 150.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // No progress and no error would loop for ever, so it counts as an I/O error.
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileOps::fsync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }
int PosixFileOps::close(int fd) { return ::close(fd) == 0 ? 0 : errno; }
int PosixFileOps::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
// Gives the same file a second name without copying it. It fails if the new name exists, so
// keepBackup clears the old backup first.
int PosixFileOps::link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
int PosixFileOps::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// A rename is recorded in the folder, not in the file, so the folder needs a sync of its own to
// keep it through a power cut.
int PosixFileOps::fsyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

// ---- the format ----

namespace {

constexpr const char* kFormatName = "sitecrew-prefs";

std::string toHex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  // Unsigned, because a negative char would index before the digits.
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make a byte: "4a" is 4 * 16 + 10 = 74. After a bad digit `out` holds the bytes before
// it, so it counts only on true.
bool fromHex(const std::string& h, std::string& out) {
  if (h.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < h.size(); i += 2) {
    int a = hexDigit(h[i]), b = hexDigit(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
  }
  return true;
}

// A text field that is either plain ("k") or hex for bytes that are not UTF-8 ("kx").
bool readText(const json& e, const char* plain, const char* hex, std::string& out) {
  // The plain field wins where both exist, and one of the wrong type fails without a look at the
  // hex.
  if (auto it = e.find(plain); it != e.end()) {
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  }
  if (auto it = e.find(hex); it != e.end()) return it->is_string() && fromHex(it->get<std::string>(), out);
  return false;
}

void writeText(json& e, const char* plain, const char* hex, const std::string& s) {
  // The JSON writer refuses text that is not UTF-8; such bytes go as hex.
  try {
    (void)json(s).dump();
    // The trial dump has passed, so the dump in encodeEntry will not throw over this text.
    e[plain] = s;
  } catch (const json::exception&) {
    e[hex] = toHex(s);
  }
}

// UnknownType is kept apart from Bad because parse forgives it in a file of a newer format.
enum class Decoded { Ok, UnknownType, Bad };

// Version 1 entries. A later format may add types and fields but keeps these readable, so
// older files are read by the same rules.
Decoded decodeEntry(const json& e, std::string& key, MemoryPrefs::Value& value) {
  if (!e.is_object() || !readText(e, "k", "kx", key)) return Decoded::Bad;
  auto t = e.find("t");
  if (t == e.end() || !t->is_string()) return Decoded::Bad;
  const std::string type = t->get<std::string>();
  if (type == "int") {
    auto v = e.find("v");
    if (v == e.end() || !v->is_number_integer()) return Decoded::Bad;
    // The parser keeps whole numbers without a minus as unsigned, so each kind is compared in its
    // own type: 3000000000 is refused instead of wrapping to a negative int.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT32_MAX)) return Decoded::Bad;
      value = static_cast<int>(u);
    } else {
      auto i = v->get<std::int64_t>();
      if (i < INT32_MIN || i > INT32_MAX) return Decoded::Bad;
      value = static_cast<int>(i);
    }
    return Decoded::Ok;
  }
  if (type == "float") {
    // The bits are the value; the readable number is for people reading the file.
    if (auto b = e.find("bits"); b != e.end() && b->is_string()) {
      const std::string h = b->get<std::string>();
      std::string bytes;
      // Four bytes need exactly eight digits; a damaged pattern is refused even if "v" is
      // readable.
      if (h.size() != 8 || !fromHex(h, bytes)) return Decoded::Bad;
      std::uint32_t u = 0;
      // Highest byte first, as encodeEntry prints it: "3f800000" becomes 0x3f800000, which is 1.0.
      for (unsigned char c : bytes) u = (u << 8) | c;
      value = std::bit_cast<float>(u);
      return Decoded::Ok;
    }
    // Without a "bits" string the readable number is used.
    auto v = e.find("v");
    if (v == e.end() || !v->is_number()) return Decoded::Bad;
    value = static_cast<float>(v->get<double>());
    return Decoded::Ok;
  }
  if (type == "string") {
    std::string s;
    if (!readText(e, "v", "vx", s)) return Decoded::Bad;
    value = std::move(s);
    return Decoded::Ok;
  }
  return Decoded::UnknownType;
}

// The result is a single line, since the writer escapes line breaks inside strings. The line by
// line reading in parse depends on that.
std::string encodeEntry(const std::string& key, const MemoryPrefs::Value& value) {
  json e = json::object();
  writeText(e, "k", "kx", key);
  if (auto* i = std::get_if<int>(&value)) {
    e["t"] = "int";
    e["v"] = *i;
  } else if (auto* f = std::get_if<float>(&value)) {
    e["t"] = "float";
    // JSON has no infinity or NaN; the readable field is then null and "bits" carries the value.
    if (std::isfinite(*f)) e["v"] = static_cast<double>(*f);
    else e["v"] = nullptr;
    // Eight digits and the closing zero.
    char bits[9];
    std::snprintf(bits, sizeof bits, "%08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(*f)));
    e["bits"] = bits;
  } else {
    e["t"] = "string";
    writeText(e, "v", "vx", std::get<std::string>(value));
  }
  return e.dump();
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The version named on the first line of a file that no longer parses as a whole.
int salvageVersion(const std::string& firstLine) {
  // Answers 0 where no version can be found, which parse then treats as not newer.
  if (firstLine.find(kFormatName) == std::string::npos) return 0;
  auto p = firstLine.find("\"version\":");
  if (p == std::string::npos) return 0;
  // The length of the text just found, its quotes and colon included.
  p += 10;
  int v = 0;
  bool any = false;
  // The limit ends the loop before an int can overflow: v is at most 9999999.
  while (p < firstLine.size() && std::isdigit(static_cast<unsigned char>(firstLine[p])) && v < 1000000) {
    v = v * 10 + (firstLine[p++] - '0');
    any = true;
  }
  return any ? v : 0;
}

std::string errText(int err) { return std::strerror(err); }

}  // namespace

// Returns whatever could be read even when the text is damaged; wellFormed tells load whether it
// was the whole of it.
PrefsFile::Parsed PrefsFile::parse(const std::string& text) {
  Parsed p;
  // Shared by both ways of reading. A key that comes twice keeps its last value; bad entries are
  // all counted, but only the first problem is named.
  auto take = [&p](const json& e, bool newer) {
    std::string key;
    Value v;
    switch (decodeEntry(e, key, v)) {
      case Decoded::Ok: p.values[key] = std::move(v); break;
      case Decoded::UnknownType:
        // A newer format may have types this one lacks, so there they are passed over without
        // counting as damage.
        if (!newer) {
          ++p.badEntries;
          if (p.problem.empty()) p.problem = "an entry of unknown type";
        }
        break;
      case Decoded::Bad:
        ++p.badEntries;
        if (p.problem.empty()) p.problem = "an unreadable entry";
        break;
    }
  };

  // The last argument turns exceptions off; text that does not parse comes back as a discarded
  // value.
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_discarded()) {
    auto f = doc.is_object() ? doc.find("format") : doc.end();
    // The order matters: the format is looked at only once the document is known to be an object
    // that has one.
    if (!doc.is_object() || f == doc.end() || *f != kFormatName) {
      p.problem = "not a preferences file";
      return p;
    }
    auto ver = doc.find("version");
    auto entries = doc.find("entries");
    if (ver == doc.end() || !ver->is_number_integer() || ver->get<std::int64_t>() < 1 ||
        ver->get<std::int64_t>() > 1000000) {
      // The entries are still read, but the problem keeps wellFormed false, so load treats the
      // file as damaged.
      p.problem = "no valid format version";
    } else {
      p.version = static_cast<int>(ver->get<std::int64_t>());
    }
    if (entries == doc.end() || !entries->is_array()) {
      if (p.problem.empty()) p.problem = "no list of entries";
      return p;
    }
    for (const json& e : *entries) take(e, p.version > kFormatVersion);
    p.wellFormed = p.problem.empty() && p.badEntries == 0;
    return p;
  }

  // Not a whole document (truncated, or bytes garbled): read what it can, line by line.
  p.problem = text.empty() ? "the file is empty" : "the file is not well-formed JSON";
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // serialize puts the header on a line of its own, so the first line gives the version and no
    // entry.
    if (first) {
      p.version = salvageVersion(line);
      first = false;
      continue;
    }
    line = trim(line);
    // Every entry but the last is written with a comma after it, which would not parse on its own.
    if (!line.empty() && line.back() == ',') line.pop_back();
    // An entry cut off in the middle lacks its closing brace and is counted here. The closing "]}"
    // and empty lines are expected and are not.
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') {
      if (!line.empty() && line != "]}") ++p.badEntries;
      continue;
    }
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded()) {
      ++p.badEntries;
      continue;
    }
    take(e, p.version > kFormatVersion);
  }
  return p;
}

std::string PrefsFile::serialize() const { return serializeValues(values_); }

std::string PrefsFile::serializeValues(const std::map<std::string, Value>& values) {
  std::string out = std::string("{\"format\":\"") + kFormatName + "\",\"version\":" + std::to_string(kFormatVersion) +
                    ",\"entries\":[\n";
  bool firstEntry = true;
  for (auto& [k, v] : values) {
    if (!firstEntry) out += ",\n";
    firstEntry = false;
    out += encodeEntry(k, v);
  }
  if (!firstEntry) out += "\n";
  out += "]}\n";
  return out;
}

// ---- merging two copies ----

namespace {

// True when b is above a, for two values of one type (a NaN is below everything).
bool above(const MemoryPrefs::Value& b, const MemoryPrefs::Value& a) {
  if (auto* bi = std::get_if<int>(&b))
    if (auto* ai = std::get_if<int>(&a)) return *bi > *ai;
  if (auto* bf = std::get_if<float>(&b))
    if (auto* af = std::get_if<float>(&a)) return !std::isnan(*bf) && (std::isnan(*af) || *bf > *af);
  return false;  // strings, or types that differ: this copy's own stands
}

// The same value, bit for bit (a NaN is the NaN it was).
bool sameValue(const MemoryPrefs::Value& a, const MemoryPrefs::Value& b) {
  auto* af = std::get_if<float>(&a);
  auto* bf = std::get_if<float>(&b);
  if (af && bf) return std::bit_cast<std::uint32_t>(*af) == std::bit_cast<std::uint32_t>(*bf);
  return a == b;
}

}  // namespace

bool PrefsFile::mergeValues(std::map<std::string, Value>& into, const std::map<std::string, Value>& from,
                            const RisingKeys& rising, const std::map<std::string, Value>* base) {
  bool changed = false;
  for (auto& [k, v] : from) {
    auto it = into.find(k);
    if (it == into.end()) {
      into.emplace(k, v);
      changed = true;
      continue;
    }
    bool take = false;
    if (rising && rising(k)) {
      take = above(v, it->second);
    } else if (base) {
      // A setting this copy has left as it was, the other has changed: theirs is the newer.
      auto was = base->find(k);
      take = was != base->end() && sameValue(was->second, it->second) && !sameValue(v, it->second);
    }
    if (take) {
      it->second = v;
      changed = true;
    }
  }
  return changed;
}

std::string PrefsFile::mergeTexts(const std::string& theirs, const std::string& mine, const std::string& base,
                                  const RisingKeys& rising, bool risingOnly) {
  std::map<std::string, Value> merged = parse(mine).values;
  const std::map<std::string, Value> was = parse(base).values;
  mergeValues(merged, parse(theirs).values, rising, &was);
  if (risingOnly) std::erase_if(merged, [&](const auto& kv) { return !rising || !rising(kv.first); });
  return serializeValues(merged);
}

bool PrefsFile::mergeFrom(const std::string& text, const std::string& base) {
  Parsed p = parse(text);
  const std::map<std::string, Value> was = parse(base).values;
  if (!mergeValues(values_, p.values, rising_, &was)) return false;
  save();
  return true;
}

std::string PrefsFile::recoveryNotice() const {
  switch (recovery_) {
    case Recovery::None: break;
    case Recovery::Backup: return "Your progress could not be read; restored from the backup.";
    case Recovery::Partial: return "Part of your progress could not be read; the rest is kept.";
    case Recovery::Fresh: return "Your progress could not be read; the game starts afresh.";
  }
  return "";
}

// ---- the store ----

PrefsFile::PrefsFile(std::string dir, Log* log, std::shared_ptr<FileOps> ops, RisingKeys rising)
    : dir_(std::move(dir)),
      log_(log),
      ops_(ops ? std::move(ops) : std::make_shared<PosixFileOps>()),
      rising_(std::move(rising)) {
  if (dir_.empty()) dir_ = ".";
  path_ = dir_ + "/" + kFileName;
  tmp_ = path_ + ".tmp";
  bak_ = path_ + ".bak";
  load();
}

PrefsFile::~PrefsFile() {
  if (writer_.joinable()) {
    {
      // Set under the lock, so the writer cannot miss it between testing its condition and going
      // to sleep.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    writer_.join();  // the writer takes what is pending before it stops
  }
  // Its last lines are not passed on: the log may be gone by now (waitForWrites passes them).
}

void PrefsFile::warn(const std::string& text) const {
  if (!log_) return;
  if (std::this_thread::get_id() == writer_.get_id()) {
    // The log belongs to the game's thread.
    auto* self = const_cast<PrefsFile*>(this);
    // The writer has let go of the mutex before it calls saveText, so locking it here cannot block
    // on itself.
    std::lock_guard lock(self->mutex_);
    self->messages_.emplace_back(true, text);
    return;
  }
  log_->warn(text);
}
void PrefsFile::info(const std::string& text) const {
  if (!log_) return;
  if (std::this_thread::get_id() == writer_.get_id()) {
    auto* self = const_cast<PrefsFile*>(this);
    std::lock_guard lock(self->mutex_);
    self->messages_.emplace_back(false, text);
    return;
  }
  log_->info(text);
}

void PrefsFile::passOnMessages() {
  if (!log_) return;
  std::vector<std::pair<bool, std::string>> m;
  {
    std::lock_guard lock(mutex_);
    // Taken in one swap, so the logging happens without the lock and does not hold up the writer.
    m.swap(messages_);
  }
  for (auto& [warning, text] : m) warning ? log_->warn(text) : log_->info(text);
}

void PrefsFile::writeInBackground() {
#ifndef __EMSCRIPTEN__
  // A second call changes nothing. A read-only store gets no thread, so set goes to save, which
  // refuses.
  if (writer_.joinable() || readOnly_) return;
  writer_ = std::thread([this] { writerLoop(); });
#endif
}

// Holds the mutex except during the save itself, so the game can leave new text while the disk is
// busy.
void PrefsFile::writerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pending_; });
    // Pending text is looked at before stopping, so the last change is written even when the store
    // is being destroyed.
    if (!pending_) break;  // stopping, and nothing left to write
    std::string text = std::move(*pending_);
    pending_.reset();
    // Set before the lock is released; otherwise waitForWrites would see no pending text and
    // return while the save still runs.
    writing_ = true;
    lock.unlock();
    saveText(text);
    lock.lock();
    writing_ = false;
    idle_.notify_all();
  }
}

// Returns once nothing is pending or being written. Without a writer it just passes the messages
// on.
void PrefsFile::waitForWrites() {
  if (writer_.joinable()) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
  }
  passOnMessages();
}

// Finds a free name so that earlier copies stay: ".damaged", then ".damaged.1", ".damaged.2" and
// so on. With all of them taken it falls back to number 999.
std::string PrefsFile::asideName(const std::string& suffix) const {
  std::string base = path_ + suffix;
  if (ops_->exists(base) != 0) return base;
  for (int i = 1; i < 1000; ++i) {
    std::string n = base + "." + std::to_string(i);
    if (ops_->exists(n) != 0) return n;
  }
  return base + ".999";
}

void PrefsFile::load() {
  ops_->remove(tmp_);  // left by a write that never reached its rename; the old file stands
  // What the backup gives where prefs.json could not be read whole; says how it went in `note`.
  bool backupRead = false;
  auto fillFromBackup = [this, &backupRead](std::string& note) {
    std::string text;
    int e = ops_->readFile(bak_, text);
    if (e != 0) {
      note = e == ENOENT ? "there is no backup" : "the backup cannot be read (" + errText(e) + ")";
      return;
    }
    Parsed b = parse(text);
    backupRead = b.wellFormed || !b.values.empty();
    int added = 0;
    for (auto& [k, v] : b.values) added += values_.emplace(k, v).second;
    note = std::to_string(added) + " from the backup" + (b.wellFormed ? "" : " (itself damaged: " + b.problem + ")");
  };
  // How load went without the whole file, once the backup has had its say.
  auto recovered = [this, &backupRead](bool salvagedAny) {
    recovery_ = backupRead ? Recovery::Backup : salvagedAny ? Recovery::Partial : Recovery::Fresh;
  };

  std::string text, setAside;
  int e = ops_->readFile(path_, text);
  if (e == 0) {
    Parsed p = parse(text);
    if (p.wellFormed) {
      values_ = std::move(p.values);
      mainGood_ = true;
      mainText_ = std::move(text);
      if (p.version > kFormatVersion) {
        newerVersion_ = p.version;
        warn(path_ + " has format version " + std::to_string(p.version) + ", newer than this game's " +
             std::to_string(kFormatVersion) + "; read what this game knows of it (" + std::to_string(values_.size()) +
             " entries); it will be kept as " + kFileName + ".v" + std::to_string(p.version) +
             " before it is first replaced");
      }
    } else {
      std::string aside = asideName(".damaged");
      int re = ops_->rename(path_, aside);
      values_ = std::move(p.values);
      std::size_t salvaged = values_.size();
      std::string note;
      fillFromBackup(note);
      recovered(salvaged > 0);
      warn(path_ + " is damaged (" + p.problem + "); " +
           (re == 0 ? "kept as " + aside : "could not be set aside (" + errText(re) + ")") + "; recovered " +
           std::to_string(salvaged) + " entries from it, " + note);
    }
  } else if (e == ENOENT) {
    if (ops_->exists(bak_) != 0) {
      // Nothing at all, unless an earlier start set a file aside: then this is no first start.
      if (ops_->exists(path_ + ".damaged") == 0 || ops_->exists(path_ + ".unreadable") == 0) {
        recovery_ = Recovery::Fresh;
        warn("no preferences file at " + path_ + " and no backup, only files set aside; starting fresh");
      } else {
        info("no preferences file yet at " + path_ + "; starting fresh");
      }
    } else {
      std::string note;
      fillFromBackup(note);
      recovered(false);
      warn(path_ + " is missing; read " + note);
    }
  } else {
    // The file is there but cannot be read (permission denied, an I/O error, too large): it may
    // hold the newest progress, so it is never replaced. It goes aside like a damaged file, or,
    // where even that fails, stays where it is and this run saves nothing.
    std::string why =
        e == EFBIG ? "it is larger than the " + std::to_string(kMaxFileBytes / 1024) + " KiB a preferences file may be"
                   : errText(e);
    std::string aside = asideName(e == EFBIG ? ".damaged" : ".unreadable");
    int re = ops_->rename(path_, aside);
    if (re != 0) readOnly_ = true;
    else setAside = aside;
    std::string note;
    fillFromBackup(note);
    recovered(false);
    warn("cannot read " + path_ + " (" + why + "); " +
         (re == 0 ? "kept as " + aside
                  : "left as it is (it cannot be set aside: " + errText(re) + "), and nothing is saved this run") +
         "; read " + note);
  }
  takeBackSetAside(setAside);
  // What was recovered becomes the file at once, so the next start reads it whole (and the
  // player is told once, not at every start until the next save).
  if (recovery_ != Recovery::None && !readOnly_) save();
}

// A file set aside as unreadable by an earlier start may hold more progress than the backup
// that stood in for it: once it can be read, it is merged back and goes. One this start has
// just set aside could not be read a moment ago, and waits for the next.
void PrefsFile::takeBackSetAside(const std::string& justSetAside) {
  if (readOnly_ || !rising_) return;  // without the rule there is no telling which is more
  std::vector<std::string> taken;
  bool changed = false;
  const std::string base = path_ + ".unreadable";
  for (int i = 0; i < 1000; ++i) {
    const std::string name = i == 0 ? base : base + "." + std::to_string(i);
    if (ops_->exists(name) != 0) {
      if (i == 0) continue;  // the first may have been taken back already, the numbered ones stay
      break;
    }
    if (name == justSetAside) continue;
    std::string text;
    if (int e = ops_->readFile(name, text); e != 0) {
      warn(name + ", set aside earlier, still cannot be read (" + errText(e) + "); it is kept for a later start");
      continue;
    }
    Parsed p = parse(text);
    const bool raised = mergeValues(values_, p.values, rising_);
    changed = changed || raised;
    taken.push_back(name);
    info(name + " can be read again: " +
         (raised ? "what it holds beyond this file is back" : "this file already holds all of it"));
  }
  if (taken.empty()) return;
  // Saved before the aside files go, so what they gave is never only in memory.
  if (changed && !save()) return;
  if (!changed && !mainGood_) return;
  for (const std::string& name : taken) ops_->remove(name);
}

std::string PrefsFile::troubleNotice(int err) {
  if (err == ENOSPC || err == EDQUOT) return "Storage is full: progress is not saved. The game keeps trying.";
  if (err == 0) return "Progress could not be saved. The game keeps trying.";
  std::string why = errText(err);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return "Progress could not be saved (" + why + "). The game keeps trying.";
}

std::string PrefsFile::retryFailedSaves(double now) {
  if (failing_ && !readOnly_) {
    if (retryAt_ < 0) {
      retryAt_ = now + 1;  // first seen failing: the first try again in a second
    } else if (now >= retryAt_) {
      bool busy = false;
      if (writer_.joinable()) {
        std::lock_guard lock(mutex_);
        busy = writing_ || pending_;
      }
      if (!busy) {  // a write under way decides by itself
        ++retries_;
        retryAt_ = now + std::min(kMaxRetrySeconds, std::ldexp(1.0, retries_));
        if (writer_.joinable()) {
          {
            std::lock_guard lock(mutex_);
            pending_ = serialize();
          }
          wake_.notify_one();
        } else {
          save();
        }
      }
    }
  }
  passOnMessages();
  if (!failing_) {
    retryAt_ = -1;
    retries_ = 0;
  }
  if (failing_ && !told_) {
    told_ = true;
    return readOnly_ ? "Progress is not saved this time: the preferences file can be neither read nor replaced."
                     : troubleNotice(lastError_);
  }
  if (!failing_ && told_) {
    told_ = false;
    return "Progress is saved again.";
  }
  return "";
}

void PrefsFile::set(const std::string& key, Value v) {
  MemoryPrefs::set(key, std::move(v));
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      // Turned into text on the caller's thread, so the writer does not touch the values. Several
      // quick changes lead to one write, of the newest state.
      pending_ = serialize();  // replaces a text the writer has not taken yet
    }
    wake_.notify_one();
    passOnMessages();
    return;
  }
  save();
}

// Leaves either a complete file under the target name or, after a failure past the open, removes
// it. failedStep and err describe the first thing that went wrong.
bool PrefsFile::writeWhole(const std::string& target, const std::string& text, std::string& failedStep, int& err) {
  int fd = -1;
  if ((err = ops_->openWrite(target, fd)) != 0) {
    failedStep = "open";
    return false;
  }
  // The sync comes before any rename, so the final name does not come to stand for data that has
  // not reached the disk.
  if ((err = ops_->write(fd, text.data(), text.size())) != 0) failedStep = "write";
  else if ((err = ops_->fsync(fd)) != 0) failedStep = "fsync";
  // Closed even after a failed write; its own error counts only if nothing failed earlier.
  int ce = ops_->close(fd);
  if (err == 0 && ce != 0) {
    err = ce;
    failedStep = "close";
  }
  if (err != 0) {
    ops_->remove(target);
    return false;
  }
  return true;
}

// Keeps the file about to be replaced: as the backup, or aside when a newer game wrote it.
bool PrefsFile::keepBackup(std::string& failedStep, int& err) {
  if (!mainGood_) return true;  // nothing good to keep (fresh, or the damaged file went aside)
  // A file of format 3, say, is kept under a free name starting with ".v3", and the ordinary
  // backup stays as it was.
  std::string target = newerVersion_ ? asideName(".v" + std::to_string(newerVersion_)) : bak_;
  if (!newerVersion_) ops_->remove(bak_);
  // After the link both names mean the old file; the later rename moves only the main name to the
  // new one.
  if ((err = ops_->link(path_, target)) == 0) return true;
  // No hard links here: copy the text we know the file holds.
  if (writeWhole(target, mainText_, failedStep, err)) return true;
  failedStep = "backup " + failedStep;
  return false;
}

bool PrefsFile::save() {
  if (readOnly_) {
    failing_ = true;  // said once, when the file was found unreadable
    return false;
  }
  return saveText(serialize());
}

bool PrefsFile::saveText(const std::string& text) {
  std::string step;
  int err = 0;
  bool ok = writeWhole(tmp_, text, step, err);
  if (ok) {
    std::string bstep;
    int berr = 0;
    if (keepBackup(bstep, berr)) {
      backupFailing_ = false;
    } else if (newerVersion_) {
      ok = false;  // a newer game's file is never replaced without a copy
      step = bstep;
      err = berr;
      ops_->remove(tmp_);
    } else {
      if (!backupFailing_)
        warn("could not keep a backup of " + path_ + ": " + bstep + " failed (" + errText(berr) + ")");
      backupFailing_ = true;
    }
  }
  if (ok) {
    if ((err = ops_->rename(tmp_, path_)) != 0) {
      step = "rename";
      ok = false;
      ops_->remove(tmp_);
    } else {
      mainGood_ = true;
      mainText_ = text;
      newerVersion_ = 0;
      if ((err = ops_->fsyncDir(dir_)) != 0) {
        step = "folder fsync";
        ok = false;
      }
    }
  }
  if (!ok) {
    if (!failing_)
      warn("could not save preferences to " + path_ + ": " + step + " failed (" + errText(err) +
           "); the game goes on with the values in memory");
    lastError_ = err;
    failing_ = true;
    return false;
  }
  lastError_ = 0;
  if (failing_) info("preferences saved to " + path_ + " again");
  failing_ = false;
  if (afterReplace) afterReplace();
  return true;
}

}  // namespace sc
