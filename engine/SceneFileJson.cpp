/*
 * Turns JSON text into an ordered value tree and reads single values out of it as numbers,
 * vectors, colours, keys and names. While parsing, a callback mirrors the open containers as a
 * stack of frames, because the finished tree no longer shows that a key came twice. Problems
 * gathered on the way are sorted by place before they reach the Diag. The typed reads share no
 * state: each checks type and range before converting and puts a message in err, without a
 * pointer, so the place has to come from the caller. Failed key and name lookups use the same
 * spelling suggestion.
 */
#include "engine/SceneFileJson.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace sc::json {

std::string child(const std::string& ptr, std::string_view key) {
  std::string out = ptr;
  out += '/';
  // Escaping goes character by character, so the ~ that an escape adds is not escaped again: the
  // key "a/~" is appended as "/a~1~0".
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string child(const std::string& ptr, std::size_t index) { return ptr + "/" + std::to_string(index); }

namespace {

// Where the parser is, so a duplicate key can be reported with its pointer. An object's keys
// are kept in order, each with its place among all the keys of the file; the object the parser
// builds keeps one entry per key, so having fewer entries than keys is how a duplicate shows
// (no lookup per key).
struct Frame {
  bool array = false;
  std::size_t index = 0;
  std::vector<std::pair<std::string, long>> keys;
};

// Points at the innermost open container itself, so that frame's own key or index is left out.
// With a root object at key "a", an array at index 2 and an object inside it, the result is
// "/a/2".
std::string framePointer(const std::vector<Frame>& frames) {
  std::string p;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i)
    p = frames[i].array ? child(p, frames[i].index)
                        : child(p, frames[i].keys.empty() ? std::string() : frames[i].keys.back().first);
  return p;
}

// Called after an element is complete, so index is that of the element being read. In an object
// frame it does nothing, as the last key already marks the place.
void stepArray(std::vector<Frame>& frames) {
  if (!frames.empty() && frames.back().array) ++frames.back().index;
}

// A problem found while parsing, with the place in the file that orders it among the others.
struct Found {
  long at;
  std::string pointer, message;
};

// The keys of the innermost object given a second time, each where it is given again.
void duplicates(const std::vector<Frame>& frames, std::vector<Found>& out) {
  const Frame& f = frames.back();
  const std::string ptr = framePointer(frames);
  // Compares every pair of keys. The break gives one report per repeat: a key written three times
  // is reported at its second and third place.
  for (std::size_t i = 1; i < f.keys.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (f.keys[k].first == f.keys[i].first) {
        out.push_back({f.keys[i].second, child(ptr, f.keys[i].first),
                       "key '" + f.keys[i].first + "' is given twice in this object"});
        break;
      }
}

}  // namespace

namespace {
// Nothing a person writes nests this deep; refusing it keeps every later walk of the tree shallow.
constexpr std::size_t kMaxNesting = 256;
// Leaves the parser from inside the callback. Returning false there would only drop the value and
// parsing would go on. It is not derived from the library's exception, so it reaches its own
// handler.
struct TooDeep {};
}  // namespace

// A duplicate key does not fail the parse: the tree is still returned, holding the last value, and
// the repeat shows only in diag. Bad JSON and too deep nesting return nullopt.
std::optional<Value> parse(const std::string& text, Diag& diag) {
  std::vector<Frame> frames;
  std::vector<Found> found;
  long keys = 0;
  using E = nlohmann::detail::parse_event_t;
  auto cb = [&](int, E event, Value& parsed) -> bool {
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (frames.size() >= kMaxNesting) {
          // The refused container has no frame yet, so the pointer names the one around it. The
          // current key count places the problem after every key read so far.
          found.push_back(
              {keys, framePointer(frames), "lists and objects are nested deeper than " + std::to_string(kMaxNesting)});
          throw TooDeep{};
        }
        frames.push_back(Frame{event == E::array_start, 0, {}});
        break;
      case E::key: frames.back().keys.emplace_back(parsed.get_ref<const std::string&>(), keys++); break;
      case E::object_end:
      case E::array_end:
        if (!frames.empty()) {
          // The size comparison keeps the pairwise search away from objects without repeats. It
          // needs the finished object, so it works only at the closing brace.
          if (!frames.back().array && parsed.size() < frames.back().keys.size()) duplicates(frames, found);
          frames.pop_back();
        }
        // Must follow the pop: the closed container is one element of its parent, so it is the
        // parent's index that moves.
        stepArray(frames);
        break;
      case E::value: stepArray(frames); break;
    }
    return true;
  };
  // Problems go out in file order, the parse's own last.
  auto flush = [&] {
    // Inner objects close first, so their repeats are found before those of the outer object. In
    // {"a":1,"a":{"b":1,"b":2}} the second b (place 3) is found before the second a (place 1), and
    // sorting puts a first.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
    for (auto& f : found) diag.error(f.pointer, std::move(f.message));
  };
  // Objects left open when the parse stops have their duplicates too.
  auto openObjects = [&] {
    // These objects never got their end event. Each is checked before its pop, because the pointer
    // is built from the frames still on the stack.
    while (!frames.empty()) {
      if (!frames.back().array) duplicates(frames, found);
      frames.pop_back();
    }
  };
  try {
    std::optional<Value> v = Value::parse(text, cb, true, true);
    flush();
    return v;
  } catch (const nlohmann::json::exception& e) {
    openObjects();
    flush();
    std::string what = e.what();
    // Drops the library's bracketed exception id, leaving the readable part with the line and
    // column.
    if (!what.empty() && what[0] == '[') {
      auto close = what.find("] ");
      if (close != std::string::npos) what = what.substr(close + 2);
    }
    diag.error("", "bad JSON: " + what);
  } catch (const TooDeep&) {
    openObjects();
    flush();
  }
  return std::nullopt;
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "a bool";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return "a number";
    case Value::value_t::string: return "a string";
    case Value::value_t::array: return "a list";
    case Value::value_t::object: return "an object";
    default: return "an unexpected value";
  }
}

bool readBool(const Value& v, bool& out, std::string& err) {
  if (!v.is_boolean()) {
    err = "expected true or false, got " + describe(v);
    return false;
  }
  out = v.get<bool>();
  return true;
}

bool readInt(const Value& v, int& out, std::string& err) {
  if (v.is_number_integer()) {
    // Unsigned values above the int range arrive as number_unsigned.
    if (v.is_number_unsigned()) {
      // Read unsigned first: as a signed 64-bit value 18446744073709551615 would become -1 and
      // pass the range check below.
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        err = "number " + v.dump() + " is too large";
        return false;
      }
      out = static_cast<int>(u);
      return true;
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      err = "number " + v.dump() + " is too large";
      return false;
    }
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Whole numbers written as 3.0 or 1e3 are accepted. The size limit comes before the cast
    // because converting a double outside the int range is undefined.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 2147483647.0) {
      out = static_cast<int>(d);
      return true;
    }
    err = "expected a whole number, got " + v.dump();
    return false;
  }
  err = "expected a whole number, got " + describe(v);
  return false;
}

bool readFloat(const Value& v, float& out, std::string& err) {
  if (!v.is_number()) {
    err = "expected a number, got " + describe(v);
    return false;
  }
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
    err = "number " + v.dump() + " is out of range";
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool readString(const Value& v, std::string& out, std::string& err) {
  if (!v.is_string()) {
    err = "expected a string, got " + describe(v);
    return false;
  }
  out = v.get<std::string>();
  return true;
}

namespace {
template <int N, class V>
bool readVec(const Value& v, V& out, std::string& err) {
  const char* shape = N == 2 ? "[x, y]" : "[x, y, z]";
  if (!v.is_array() || v.size() != N) {
    err = std::string("expected ") + shape + ", got " +
          (v.is_array() ? "a list of " + std::to_string(v.size()) : describe(v));
    return false;
  }
  // Components are stored as they are read, so a failure at the second leaves the first already
  // changed in out. Use out only after true.
  for (int i = 0; i < N; ++i) {
    float f = 0;
    if (!readFloat(v[static_cast<std::size_t>(i)], f, err)) {
      err = std::string("expected ") + shape + " of numbers: " + err;
      return false;
    }
    out[i] = f;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool readVec2(const Value& v, Vec2& out, std::string& err) { return readVec<2>(v, out, err); }
bool readVec3(const Value& v, Vec3& out, std::string& err) { return readVec<3>(v, out, err); }

bool readColor(const Value& v, Color& out, std::string& err) {
  const char* shape = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] from 0 to 1";
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha stays 1 when it is not given. "#ff8000" becomes 1, 128/255 (about 0.5), 0, 1. The
      // length check above also keeps s[i + 1] inside the string.
      float ch[4] = {1, 1, 1, 1};
      bool ok = true;
      for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        else ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
      }
    }
    err = std::string(shape) + ", got \"" + s + "\"";
    return false;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A failed readFloat leaves the channel at 1, so the 0-255 hint below appears only for a
      // number that was read and is above 1, as in [255, 128, 0].
      if (!readFloat(v[i], ch[i], err) || ch[i] < 0 || ch[i] > 1) {
        err = std::string(shape) + ", got " + (v[i].is_number() ? v.dump() : "a list holding " + describe(v[i])) +
              (ch[i] > 1 ? " (for 0-255 values write \"#rrggbb\")" : "");
        return false;
      }
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  err = std::string(shape) + ", got " + describe(v);
  return false;
}

bool readKey(const Value& v, KeyCode& out, std::string& err) {
  if (!v.is_string()) {
    err = "expected a key name, got " + describe(v);
    return false;
  }
  std::string s = v.get<std::string>();
  if (auto k = keyFromName(s)) {
    out = *k;
    return true;
  }
  std::vector<std::string> names;
  // Relies on the key codes running without gaps from 0 up to Count.
  for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i) names.emplace_back(keyName(static_cast<KeyCode>(i)));
  err = "unknown key name '" + s + "'" + suggest(s, names);
  return false;
}

std::string suggest(std::string_view word, const std::vector<std::string>& candidates) {
  auto lower = [](std::string_view s) {
    std::string o(s);
    for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
  };
  std::string w = lower(word);
  std::size_t best = std::numeric_limits<std::size_t>::max();
  const std::string* pick = nullptr;
  std::vector<std::size_t> row;
  for (const std::string& cand : candidates) {
    std::string c = lower(cand);
    // Levenshtein distance, one row at a time.
    row.resize(c.size() + 1);
    for (std::size_t j = 0; j <= c.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= w.size(); ++i) {
      // row[j] is the distance from the first i letters of w to the first j of c. diag keeps the
      // previous row's value at j - 1, which the loop has already overwritten.
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= c.size(); ++j) {
        std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (w[i - 1] == c[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    // Strictly less, so on a tie the earlier candidate wins.
    if (row[c.size()] < best) {
      best = row[c.size()];
      pick = &cand;
    }
  }
  std::size_t allowed = std::max<std::size_t>(2, word.size() / 3);
  // Up to 2 edits are allowed, or a third of the word if that is more: 4 for 12 letters. The last
  // test refuses words with nothing in common: "ab" and "xy" are 2 edits apart, within the limit,
  // but that replaces every letter.
  if (!pick || best > allowed || best >= std::max(word.size(), pick->size())) return {};
  return " (did you mean '" + *pick + "'?)";
}

bool readName(const Value& v, const std::vector<std::string>& names, int& out, std::string& err) {
  std::string all;
  for (auto& n : names) all += (all.empty() ? "" : ", ") + n;
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The match is exact, including case; a name wrong only in case fails but is suggested at
    // distance 0. The result is a position, so the order of names must match what the caller does
    // with the index.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (s == names[i]) {
        out = static_cast<int>(i);
        return true;
      }
    err = "unknown name '" + s + "'" + suggest(s, names) + "; one of " + all;
    return false;
  }
  err = "expected one of " + all + ", got " + describe(v);
  return false;
}

}  // namespace sc::json
