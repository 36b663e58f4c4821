#pragma once
// The preferences store: int, float and string values by key, kept across runs. A read names the
// value to return when the key is absent (0, 0.0 and "" when it names none). A key holding a
// value of another type reads as absent.
#include <string>

namespace sc {

// What a key holds.
enum class PrefType { None, Int, Float, String };

class Prefs {
 public:
  virtual ~Prefs() = default;
  virtual int getInt(const std::string& key, int def = 0) const = 0;
  virtual float getFloat(const std::string& key, float def = 0.0f) const = 0;
  virtual std::string getString(const std::string& key, const std::string& def = "") const = 0;
  virtual void setInt(const std::string& key, int value) = 0;
  virtual void setFloat(const std::string& key, float value) = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;
  // For tests and tools (the scenario runner's checks); the game never asks.
  virtual PrefType typeOf(const std::string& key) const = 0;
  bool hasKey(const std::string& key) const { return typeOf(key) != PrefType::None; }
};

}  // namespace sc
