/*
 * Keeps each key's value together with its type in one map. The three setters all go through the
 * virtual set, so a subclass can act on every typed write by overriding that one method.
 */
#pragma once
// A preferences store that lives in memory only: tests, and the fallback when no file is used.
#include <map>
#include <string>
#include <variant>

#include "platform/Prefs.h"

namespace sc {

class MemoryPrefs : public Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  int getInt(const std::string& key, int def = 0) const override;
  float getFloat(const std::string& key, float def = 0.0f) const override;
  std::string getString(const std::string& key, const std::string& def = "") const override;
  void setInt(const std::string& key, int value) override { set(key, value); }
  void setFloat(const std::string& key, float value) override { set(key, value); }
  void setString(const std::string& key, const std::string& value) override { set(key, value); }
  PrefType typeOf(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return PrefType::None;
    return std::holds_alternative<int>(it->second)     ? PrefType::Int
           : std::holds_alternative<float>(it->second) ? PrefType::Float
                                                       : PrefType::String;
  }

  // A view of the live map, not a copy: later writes show through it.
  const std::map<std::string, Value>& values() const { return values_; }
  // Empties the map directly, without a call to set.
  void clear() { values_.clear(); }

 protected:
  // Replaces the type along with the value: setInt followed by setString on one key leaves a
  // String, and getInt then returns its default.
  virtual void set(const std::string& key, Value v) { values_[key] = std::move(v); }
  std::map<std::string, Value> values_;
};

}  // namespace sc
