#pragma once
// Reading hand-written JSON files (scenes, prefabs, the asset file): problems with the file and
// the JSON pointer of the bad value, typed reads with messages a person can act on, and a parser
// that allows comments and reports duplicate keys instead of silently keeping the last one.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"

namespace sc {

// One problem of a file: "FILE:POINTER: message".
struct FileProblem {
  std::string file;
  std::string pointer;  // RFC 6901; "" is the whole document
  std::string message;
  std::string text() const { return file + ":" + pointer + ": " + message; }
  bool operator==(const FileProblem&) const = default;
};

namespace json {

// Insertion order is kept so problems come out in file order.
using Value = nlohmann::ordered_json;

// A pointer one step further down: keys are escaped (~ as ~0, / as ~1).
std::string child(const std::string& ptr, std::string_view key);
std::string child(const std::string& ptr, std::size_t index);

// Collects the problems of one file.
class Diag {
 public:
  Diag(std::string file, std::vector<FileProblem>& out) : file_(std::move(file)), out_(&out) {}
  void error(const std::string& ptr, std::string message) { out_->push_back({file_, ptr, std::move(message)}); }
  const std::string& file() const { return file_; }
  std::size_t count() const { return out_->size(); }

 private:
  std::string file_;
  std::vector<FileProblem>* out_;
};

// Parses text with // and /* */ comments allowed. Bad JSON is one problem with its line and
// column; a key given twice in one object is a problem at that key.
std::optional<Value> parse(const std::string& text, Diag& diag);

// "a number", "a string", ... for messages.
std::string describe(const Value& v);

// Typed reads: false with a message (no pointer) when the value does not fit.
bool readBool(const Value& v, bool& out, std::string& err);
bool readInt(const Value& v, int& out, std::string& err);
bool readFloat(const Value& v, float& out, std::string& err);
bool readString(const Value& v, std::string& out, std::string& err);
bool readVec2(const Value& v, Vec2& out, std::string& err);
bool readVec3(const Value& v, Vec3& out, std::string& err);
// "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] with channels 0 to 1.
bool readColor(const Value& v, Color& out, std::string& err);
bool readKey(const Value& v, KeyCode& out, std::string& err);

// " (did you mean 'x'?)" when one of the candidates is close to word, else "".
std::string suggest(std::string_view word, const std::vector<std::string>& candidates);
// A name from `names` (an enumeration as files write it), as its index; false with
// "unknown name 'x' (did you mean ...?); one of a, b, c" or "expected one of ..., got ...".
bool readName(const Value& v, const std::vector<std::string>& names, int& out, std::string& err);

}  // namespace json
}  // namespace sc
