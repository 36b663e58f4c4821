// Fuzzes the preferences reader through the store itself, on files kept in memory: each input is
// the prefs.json found at start-up (and its backup). Reading never crashes, and whatever was
// read is written back as a whole file that reads back as the same values, bit for bit; and a
// merge of the file with what the store wrote never lowers the progress of either.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/PrefsFile.h"

namespace {

// A folder in memory, for the store's file steps.
class MemoryFiles : public sc::FileOps {
 public:
  std::map<std::string, std::string> files;
  int readFile(const std::string& path, std::string& out) override {
    auto it = files.find(path);
    if (it == files.end()) return ENOENT;
    if (it->second.size() > sc::PrefsFile::kMaxFileBytes) return EFBIG;
    out = it->second;
    return 0;
  }
  int exists(const std::string& path) override { return files.count(path) ? 0 : ENOENT; }
  int openWrite(const std::string& path, int& fd) override {
    fd = next_++;
    open_[fd] = path;
    files[path].clear();
    return 0;
  }
  int write(int fd, const char* data, std::size_t size) override {
    files[open_.at(fd)].append(data, size);
    return 0;
  }
  int fsync(int) override { return 0; }
  int close(int fd) override { return open_.erase(fd) ? 0 : EBADF; }
  int rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return ENOENT;
    std::string text = std::move(it->second);
    files.erase(it);
    files[to] = std::move(text);
    return 0;
  }
  int link(const std::string& from, const std::string& to) override {
    if (!files.count(from)) return ENOENT;
    if (files.count(to)) return EEXIST;
    files[to] = files[from];
    return 0;
  }
  int remove(const std::string& path) override { return files.erase(path) ? 0 : ENOENT; }
  int fsyncDir(const std::string&) override { return 0; }

 private:
  std::map<int, std::string> open_;
  int next_ = 3;
};

bool same(const sc::MemoryPrefs::Value& a, const sc::MemoryPrefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)sc::PrefsFile::parse(text);

  auto files = std::make_shared<MemoryFiles>();
  files->files["d/prefs.json"] = text;
  files->files["d/prefs.json.bak"] = text.substr(text.size() / 2);
  sc::PrefsFile store("d", nullptr, files);
  store.setInt("jeepLevelCompleted", 3);
  if (!store.saved()) std::abort();
  const sc::PrefsFile::Parsed back = sc::PrefsFile::parse(files->files.at("d/prefs.json"));
  if (!back.wellFormed || back.values.size() != store.values().size()) std::abort();
  for (auto& [k, v] : store.values()) {
    auto it = back.values.find(k);
    if (it == back.values.end() || !same(it->second, v)) std::abort();
  }

  // A merge of two copies never lowers the progress either held.
  auto rising = [](const std::string& k) { return k == "jeepLevelCompleted" || k.rfind("sc.best", 0) == 0; };
  const std::string mine = store.serialize();
  const std::string merged = sc::PrefsFile::mergeTexts(text, mine, text.substr(text.size() / 3), rising, false);
  const auto out = sc::PrefsFile::parse(merged).values;
  for (const std::string* copy : {&text, &mine})
    for (auto& [k, v] : sc::PrefsFile::parse(*copy).values) {
      auto it = out.find(k);
      if (it == out.end()) std::abort();
      if (!rising(k) || it->second.index() != v.index()) continue;
      if (auto* i = std::get_if<int>(&v); i && std::get<int>(it->second) < *i) std::abort();
      if (auto* f = std::get_if<float>(&v); f && !std::isnan(*f) && !(std::get<float>(it->second) >= *f)) std::abort();
    }
  return 0;
}
