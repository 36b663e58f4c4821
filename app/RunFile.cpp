/*
 * Fingerprints the scene data in the assets folder and checks a recorded run against it.
 * scenesLine gives the line that carries the hash, and runPlaysHere reads it back from a run's
 * text and compares it with the present folder's. Each folder is hashed once per process, so files
 * changed after that are not noticed.
 */
#include "app/RunFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/Fingerprint.h"
#include "engine/Paths.h"

namespace sc {

namespace {

constexpr std::string_view kPrefix = "# scenes ";

// What the frames depend on: the scenes, prefabs and models, the asset file and the settings
// (not the bots, nor the format notes).
bool partOfTheScenes(const std::filesystem::path& rel) {
  const std::string top = rel.begin() == rel.end() ? "" : rel.begin()->string();
  const std::string ext = rel.extension().string();
  if (top == "scenes" || top == "prefabs") return ext == ".json";
  if (top == "models") return ext == ".gltf" || ext == ".bin";
  return rel == "assets.json" || rel == "settings.json";
}

std::string versionOf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    fs::path rel = it->path().lexically_relative(folder);
    if (partOfTheScenes(rel)) files.push_back(rel);
  }
  // Directory order is unspecified, so without sorting the same files could give different hashes.
  std::sort(files.begin(), files.end());
  Fnv64 hash;
  for (const fs::path& rel : files) {
    std::ifstream in(fs::path(folder) / rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The zero byte marks where the name ends and the content starts. generic_string writes
    // forward slashes on every platform, so the names hash alike.
    hash.text(rel.generic_string());
    hash.text(std::string(1, '\0'));
    hash.text(text.str());
  }
  return hash.hex();
}

}  // namespace

const std::string& scenesVersion() {
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  std::lock_guard lock(mutex);
  const std::string folder = assetsDir();
  auto it = known.find(folder);
  // The reference returned stays valid after the lock is released: a map does not move its
  // entries, and none is erased.
  if (it == known.end()) it = known.emplace(folder, versionOf(folder)).first;
  return it->second;
}

std::string scenesLine() { return std::string(kPrefix) + scenesVersion(); }

std::optional<std::string> runScenesVersion(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // The first line that starts with the prefix wins; later ones are not read.
    if (line.substr(0, kPrefix.size()) == kPrefix) {
      std::string_view v = line.substr(kPrefix.size());
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      return std::string(v);
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool runPlaysHere(std::string_view text, std::string& why) {
  std::optional<std::string> v = runScenesVersion(text);
  // A run that names no version passes before the folder is hashed.
  if (!v || *v == scenesVersion()) return true;
  why = "this run was recorded on another version of the game's scenes (" + *v + "; this game's are " +
        scenesVersion() + "), so it would not play the same here";
  return false;
}

}  // namespace sc
