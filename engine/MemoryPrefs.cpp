/*
 * Typed reads that return the caller's default when the key is absent or holds another type;
 * nothing is converted, so getFloat on a key set to the int 3 returns def, not 3.
 */
#include "engine/MemoryPrefs.h"

namespace sc {

int MemoryPrefs::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return def;
}

float MemoryPrefs::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}

std::string MemoryPrefs::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

}  // namespace sc
