// The scenario language, its runner and the headless hosts. Sections:
//   Parsing        words, numbers, one LineParser per line, parseScript
//   Running        conditions, the frame step, one exec per command, the arm and the vehicle
//   Headless hosts sitecrew --headless --script, and the bots with their table
#include "app/Scenario.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "app/BotControllers.h"
#include "app/Fingerprint.h"
#include "app/RunFile.h"
#include "app/Runtime.h"
#include "app/Trace.h"
#include "engine/Paths.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/PrefKeys.h"
#include "platform/Behaviour.h"  // the coroutine support the engine's sequences use
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "vehicle/DrivingController.h"
#include "vehicle/OperatorPad.h"

namespace sc {

// ============================================================================================
// Parsing
// ============================================================================================

namespace {

// The quoted flag stays with the word because quoting changes its meaning. A quoted word fails
// is(), so it can't serve as a keyword, and parseInt, parseFloat, parseOp and key() refuse it as
// well. That is how an object named speed can still be addressed, by writing "speed".
struct Tok {
  std::string text;
  bool quoted = false;
  bool is(std::string_view w) const { return !quoted && text == w; }
};

// Gives -1 for anything that is not a hex digit, which tokenize tests on both digits of an \xHH
// escape before it consumes either.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words; a double-quoted word may hold blanks and '#', and the escapes
// \" \\ \n \r \t \xHH. '#' outside quotes starts a comment.
bool tokenize(std::string_view line, std::vector<Tok>& out, std::string& comment, std::string& source,
              std::string& err) {
  // The variable end marks where the command text stops: the whole line, or the position of the
  // first '#' outside quotes. The source handed back is cut there and trimmed, and is later shown
  // in the trace and in failure messages.
  std::size_t i = 0, n = line.size(), end = n;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') {
      comment = std::string(line.substr(i + 1));
      end = i;
      break;
    }
    Tok t;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash as the line's last character finds i == n, so no escape is tried; the word
        // then runs out of line and is reported as not closed.
        if (c == '\\' && i < n) {
          const char e = line[i];
          if (e == '"' || e == '\\') c = line[i++];
          else if (e == 'n') c = '\n', ++i;
          else if (e == 'r') c = '\r', ++i;
          else if (e == 't') c = '\t', ++i;
          else if (e == 'x' && i + 2 < n && hexDigit(line[i + 1]) >= 0 && hexDigit(line[i + 2]) >= 0) {
            // For \x41 this gives 4 * 16 + 1 = 65, the letter A, and the index then skips the x
            // and its two digits. With fewer than two hex digits, as in \x4 before a closing
            // quote, the branch is not taken and the characters are read one by one.
            c = static_cast<char>(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2]));
            i += 3;
          }
          // Any other backslash stands for itself.
        }
        t.text += c;
      }
      if (!closed) {
        err = "a quoted word is not closed";
        return false;
      }
      // Refuses input like "a"b, which could be meant as one word or two. A '#' directly after the
      // closing quote is accepted and starts the comment.
      if (i < n && !blank(line[i]) && line[i] != '#') {
        err = "a closing quote must be followed by a blank";
        return false;
      }
    } else {
      // A bare word also ends at '#', so tap A#note gives the words tap and A and the comment
      // note. A name that holds a '#' must be quoted.
      while (i < n && !blank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          err = "a quote inside the word '" + t.text + "'";
          return false;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  std::string_view s = line.substr(0, end);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  source = std::string(s);
  return true;
}

// Needs the whole word to be the number: 3s stops short of the end and fails. from_chars takes no
// leading plus, so one is skipped here, but it does take inf and nan, which the isfinite test
// turns away. The output is written on success alone.
bool parseFloat(const Tok& t, float& out) {
  if (t.quoted || t.text.empty()) return false;
  const char* b = t.text.data();
  const char* e = b + t.text.size();
  if (*b == '+') ++b;
  float v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Unlike parseFloat this takes no leading plus sign, and a value outside the range of int fails.
// Both cases matter to literalOf, which goes on to try the word as a float.
bool parseInt(const Tok& t, int& out) {
  if (t.quoted || t.text.empty()) return false;
  const char* b = t.text.data();
  const char* e = b + t.text.size();
  int v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e) return false;
  out = v;
  return true;
}

bool parseOp(const Tok& t, CompareOp& op) {
  static const std::pair<const char*, CompareOp> ops[] = {{"==", CompareOp::Eq}, {"!=", CompareOp::Ne},
                                                          {"<", CompareOp::Lt},  {"<=", CompareOp::Le},
                                                          {">", CompareOp::Gt},  {">=", CompareOp::Ge}};
  if (t.quoted) return false;
  for (auto& [s, o] : ops)
    if (t.text == s) {
      op = o;
      return true;
    }
  return false;
}

// Integers are tried first because parseFloat would accept them too. So 5 becomes an int, 5.0 a
// float, 3000000000 a float since it overflows int, and "5" in quotes stays text. The type picked
// here decides which setter a set command calls and how prefHolds compares.
PrefLiteral literalOf(const Tok& t) {
  if (t.quoted) return t.text;
  int i = 0;
  if (parseInt(t, i)) return i;
  float f = 0;
  if (parseFloat(t, f)) return f;
  return t.text;
}

// Each entry ends in a dot and one axis letter. propertyOf relies on that when it splits the name,
// so a new entry must keep the form and also get a branch there.
const char* kProperties[] = {"position.x",      "position.y",      "position.z",   "localPosition.x",
                             "localPosition.y", "localPosition.z", "euler.x",      "euler.y",
                             "euler.z",         "localEuler.x",    "localEuler.y", "localEuler.z"};

// Fills the caller's Command from one line's words. The command is held by reference and may be
// half filled when parse() fails, so parseScript drops it in that case. The helpers return false
// with a message set, which lets a command's checks chain with && and stop at the first problem.
class LineParser {
 public:
  LineParser(std::vector<Tok> toks, Command& c) : t_(std::move(toks)), c_(c) {}

  // Needs at least one word; parseScript skips lines without any. The reference w stays valid
  // although timeout() shrinks the word list, because the first word is the command name and is
  // not cut off.
  bool parse(std::string& err) {
    const std::string& w = t_[0].text;
    if (t_[0].quoted) return fail(err, "a line starts with a command, not a quoted word");
    using K = Command::Kind;
    if (w == "wait") {
      c_.kind = K::Wait;
      // The word count comes first in the chain because path() and key() index the words without a
      // bounds check of their own.
      return count(err, 2, "wait SECONDS") && seconds(1, c_.seconds, err);
    }
    if (w == "tap") {
      c_.kind = K::Tap;
      return count(err, 2, "tap PATH") && path(1, c_.path, err);
    }
    // A recorded session's input, each landing in the frame the next command runs (no frame of its own).
    if (w == "click") {
      c_.kind = K::Click;
      return count(err, 2, "click PATH") && path(1, c_.path, err);
    }
    if (w == "slide") {
      c_.kind = K::Slide;
      return count(err, 3, "slide PATH VALUE") && path(1, c_.path, err) && number(2, "value", c_.amount, err);
    }
    if (w == "pause") {
      c_.kind = K::Pause;
      return count(err, 1, "pause");
    }
    if (w == "load") {
      c_.kind = K::Load;
      return count(err, 2, "load SCENE") && path(1, c_.path, err);
    }
    if (w == "wait_scene") {
      c_.kind = K::WaitScene;
      // The timeout must be stripped before the count. For wait_scene Yard timeout 30 there are
      // four words at first and two after the strip, which is what count() expects.
      return timeout(kDefaultWaitTimeout, err) && count(err, 2, "wait_scene SCENE [timeout T]") &&
             path(1, c_.path, err);
    }
    if (w == "wait_until" || w == "expect") {
      c_.kind = w == "expect" ? K::Expect : K::WaitUntil;
      // An expect is judged once, on the spot, so it takes no timeout. The words timeout T behind
      // one stay in the list and make the condition's word count wrong.
      if (c_.kind == K::WaitUntil && !timeout(kDefaultWaitTimeout, err)) return false;
      return condition(1, c_.condition, err);
    }
    if (w == "key" || w == "pad") {
      const bool pad = w == "pad";
      // The word down or up in second place selects a plain key change, which is left as it is
      // until another line undoes it. For pad, three words without down or up mean a timed press
      // instead: pad J 2 presses J, plays two seconds and releases it.
      if (t_.size() == 3 && (t_[1].is("down") || t_[1].is("up"))) {
        c_.kind = pad ? K::Pad : K::Key;
        c_.down = t_[1].is("down");
        return key(2, c_.key, err);
      }
      if (pad && t_.size() == 3) {
        c_.kind = K::PadHold;
        return key(1, c_.key, err) && seconds(2, c_.seconds, err);
      }
      return fail(err, pad ? "expected 'pad down KEY', 'pad up KEY' or 'pad KEY SECONDS'"
                           : "expected 'key down KEY' or 'key up KEY'");
    }
    if (w == "hold") {
      c_.kind = K::Hold;
      return count(err, 3, "hold KEY SECONDS") && key(1, c_.key, err) && seconds(2, c_.seconds, err);
    }
    if (w == "drive") {
      c_.kind = K::Drive;
      // Seven words with the fixed word for in sixth place; the span of seconds is the last word.
      // The size is tested first so that indexing the sixth word stays in bounds.
      if (t_.size() != 7 || !t_[5].is("for"))
        return fail(err, "expected 'drive THROTTLE BRAKE STEER HANDBRAKE for SECONDS'");
      return ranged(1, 0, 1, "throttle", c_.throttle, err) && ranged(2, 0, 1, "brake", c_.brake, err) &&
             ranged(3, -1, 1, "steer", c_.steer, err) && ranged(4, 0, 1, "handbrake", c_.handbrake, err) &&
             seconds(6, c_.seconds, err);
    }
    if (w == "drive_to") {
      c_.kind = K::DriveTo;
      // Defaults go in before the options are read, so an option that is left out keeps its
      // default and one that is given overwrites it.
      c_.speed = kDefaultDriveSpeed;
      c_.within = kDefaultDriveWithin;
      c_.timeout = kDefaultDriveTimeout;
      if (t_.size() < 3) return fail(err, "expected 'drive_to X Z [speed KMH] [within METRES] [timeout T]'");
      if (!number(1, "x", c_.x, err) || !number(2, "z", c_.z, err)) return false;
      // The lambda receives the index of the value, not of the option's name. options() has
      // already made sure that a word stands there.
      return options(3, err, [&](const std::string& name, std::size_t i, std::string& e) {
        if (name == "speed") return positive(i, "speed", c_.speed, e);
        if (name == "within") return positive(i, "within", c_.within, e);
        if (name == "timeout") return positive(i, "timeout", c_.timeout, e);
        return unknownOption(name, "speed, within or timeout", e);
      });
    }
    if (w == "stop_vehicle") {
      c_.kind = K::StopVehicle;
      return timeout(kDefaultStopTimeout, err) && count(err, 1, "stop_vehicle [timeout T]");
    }
    if (w == "hold_until") {
      c_.kind = K::HoldUntil;
      // Stripping comes before the size test so that hold_until J timeout 5 counts as two words
      // and is refused, rather than taking the timeout for a condition.
      if (!timeout(kDefaultWaitTimeout, err)) return false;
      if (t_.size() < 3) return fail(err, "expected 'hold_until KEY CONDITION [timeout T]'");
      return key(1, c_.key, err) && condition(2, c_.condition, err);
    }
    if (w == "arm_to") {
      c_.kind = K::ArmTo;
      c_.timeout = kDefaultArmTimeout;
      if (t_.size() < 2) return fail(err, "expected 'arm_to TARGET [timeout T] [jack PATH] [bring PATH]'");
      if (!path(1, c_.path, err)) return false;
      // Both jack and bring may be given on one line; armTo looks at bring first and then ignores
      // jack.
      return options(2, err, [&](const std::string& name, std::size_t i, std::string& e) {
        if (name == "timeout") return positive(i, "timeout", c_.timeout, e);
        if (name == "jack") return path(i, c_.jack, e);
        if (name == "bring") return path(i, c_.bring, e);
        return unknownOption(name, "timeout, jack or bring", e);
      });
    }
    if (w == "set") {
      c_.kind = K::SetPref;
      if (t_.size() != 4 || !t_[1].is("pref")) return fail(err, "expected 'set pref KEY VALUE'");
      if (!path(2, c_.path, err)) return false;
      c_.value = literalOf(t_[3]);
      return true;
    }
    if (w == "fresh") {
      c_.kind = K::Fresh;
      return count(err, 1, "fresh");
    }
    if (w == "level_start") {
      c_.kind = K::LevelStart;
      return count(err, 1, "level_start");
    }
    if (w == "recording") {
      c_.kind = K::Recording;
      if (!count(err, 2, "recording VERSION")) return false;
      // Accepts versions from 1 up to kRecordingVersion. A newer format is refused outright, since
      // its lines could mean something this parser does not know.
      if (!parseInt(t_[1], c_.version) || c_.version < 1) return fail(err, "bad version '" + t_[1].text + "'");
      if (c_.version > kRecordingVersion)
        return fail(err, "a recording of format " + t_[1].text + " is newer than this game reads (" +
                             std::to_string(kRecordingVersion) + ")");
      return true;
    }
    if (w == "end") {
      c_.kind = K::End;
      // A bare end leaves the frame count at its default. checkWhole treats a negative count as
      // not given, which is why a negative N is refused here.
      if (t_.size() == 1) return true;
      int n = -1;
      if (t_.size() != 3 || !t_[1].is("frames") || !parseInt(t_[2], n) || n < 0)
        return fail(err, "expected 'end' or 'end frames N'");
      c_.frames = n;
      return true;
    }
    if (w == "screenshot") {
      c_.kind = K::Screenshot;
      if (t_.size() != 2) return fail(err, "expected 'screenshot FILE'");
      return path(1, c_.path, err);
    }
    return fail(err, "unknown command '" + w + "'");
  }

 private:
  static bool fail(std::string& err, std::string msg) {
    err = std::move(msg);
    return false;
  }
  // On too many words the message names t_[n], the first word beyond the usage; with too few there
  // is no such word to name.
  bool count(std::string& err, std::size_t n, const char* usage) const {
    if (t_.size() == n) return true;
    err =
        std::string(t_.size() < n ? "missing words" : "unexpected '" + t_[n].text + "'") + ": expected '" + usage + "'";
    return false;
  }
  // Copies a word that must not be empty, be it an object path, scene, key, file or log text. The
  // index is not checked here: callers have counted the words.
  bool path(std::size_t i, std::string& out, std::string& err) const {
    if (t_[i].text.empty()) return fail(err, "an empty name");
    out = t_[i].text;
    return true;
  }
  // This one checks the index itself, so a missing number is reported by name instead of read past
  // the end of the list.
  bool number(std::size_t i, const char* what, float& out, std::string& err) const {
    if (i >= t_.size()) return fail(err, std::string("missing ") + what);
    if (!parseFloat(t_[i], out)) return fail(err, "bad number '" + t_[i].text + "' for " + what);
    return true;
  }
  // Zero is allowed, so wait 0 plays no frames. The upper bound keeps the later conversion to
  // frames far inside the range of long.
  bool seconds(std::size_t i, float& out, std::string& err) const {
    if (!number(i, "seconds", out, err)) return false;
    if (out < 0 || out > 1e6f) return fail(err, "seconds must be from 0 to 1000000, not " + t_[i].text);
    return true;
  }
  // For values where zero makes no sense: a timeout, a speed, a distance to come within. The same
  // upper bound as for seconds applies.
  bool positive(std::size_t i, const char* what, float& out, std::string& err) const {
    if (!number(i, what, out, err)) return false;
    if (out <= 0 || out > 1e6f) return fail(err, std::string(what) + " must be above 0, not " + t_[i].text);
    return true;
  }
  // Both bounds are part of the range, so a throttle of 0 or 1 and a steer of -1 pass.
  bool ranged(std::size_t i, float lo, float hi, const char* what, float& out, std::string& err) const {
    if (!number(i, what, out, err)) return false;
    if (out < lo || out > hi) {
      char buf[64];
      std::snprintf(buf, sizeof buf, " must be from %g to %g, not ", lo, hi);
      return fail(err, what + std::string(buf) + t_[i].text);
    }
    return true;
  }
  // Refuses the key called None as well as unknown names, because armTo uses KeyCode::None to mean
  // that no key is held.
  bool key(std::size_t i, KeyCode& out, std::string& err) const {
    auto k = t_[i].quoted ? std::nullopt : keyFromName(t_[i].text);
    if (!k || *k == KeyCode::None)
      return fail(err, "unknown key '" + t_[i].text + "' (names like UpArrow, Keypad4, J, Space)");
    out = *k;
    return true;
  }
  // Strips a trailing "timeout T".
  bool timeout(float def, std::string& err) {
    // The default is stored first and then overwritten if the line ends in timeout T. Only the
    // last two words are looked at, so the option must come last on the line.
    c_.timeout = def;
    std::size_t n = t_.size();
    if (n >= 2 && t_[n - 2].is("timeout")) {
      if (!positive(n - 1, "timeout", c_.timeout, err)) return false;
      t_.resize(n - 2);
    }
    return true;
  }
  static bool unknownOption(const std::string& name, const char* known, std::string& err) {
    return fail(err, "unknown option '" + name + "' (expected " + known + ")");
  }
  // NAME VALUE pairs from word `from` on, each name at most once.
  template <class F>
  bool options(std::size_t from, std::string& err, F&& apply) const {
    // Reads pairs from the given word on, two at a time. Refusing a name given twice avoids having
    // to decide which value wins, and a name without a value is caught before the callback indexes
    // it.
    std::vector<std::string> seen;
    for (std::size_t i = from; i < t_.size(); i += 2) {
      const std::string& name = t_[i].text;
      if (t_[i].quoted) return fail(err, "expected an option name, not \"" + name + "\"");
      if (i + 1 >= t_.size()) return fail(err, "option '" + name + "' needs a value");
      if (std::find(seen.begin(), seen.end(), name) != seen.end())
        return fail(err, "option '" + name + "' is given twice");
      seen.push_back(name);
      if (!apply(name, i + 1, err)) return false;
    }
    return true;
  }
  // Reads a condition that fills the line from word i to its end, so a trailing timeout must
  // already be gone. Callers make sure that i is not beyond the word count; otherwise the unsigned
  // subtraction would wrap around.
  bool condition(std::size_t i, Condition& c, std::string& err) const {
    using K = Condition::Kind;
    const std::size_t rest = t_.size() - i;
    if (rest == 0) return fail(err, "missing the condition");
    const Tok& w = t_[i];
    auto exactly = [&](std::size_t n, const char* usage) {
      if (rest == n) return true;
      err = std::string("expected '") + usage + "'";
      return false;
    };
    if (w.is("active") || w.is("inactive")) {
      c.kind = w.is("active") ? K::Active : K::Inactive;
      // The usage text carries inner quotes on purpose: with the outer ones added by exactly() the
      // message reads expected 'active PATH' or 'inactive PATH'.
      return exactly(2, "active PATH' or 'inactive PATH") && path(i + 1, c.path, err);
    }
    if (w.is("scene")) {
      c.kind = K::Scene;
      return exactly(2, "scene NAME") && path(i + 1, c.name, err);
    }
    if (w.is("pref")) {
      c.kind = K::Pref;
      if (!exactly(4, "pref KEY OP VALUE") || !path(i + 1, c.name, err)) return false;
      if (!parseOp(t_[i + 2], c.op)) return fail(err, "bad comparison '" + t_[i + 2].text + "' (== != < <= > >=)");
      c.pref = literalOf(t_[i + 3]);
      // Text has no useful order here, so less-than and greater-than are refused at reading time.
      // A bare word that is no number counts as text too.
      if (std::holds_alternative<std::string>(c.pref) && c.op != CompareOp::Eq && c.op != CompareOp::Ne)
        return fail(err, "text compares only with == or !=");
      return true;
    }
    if (w.is("result")) {
      c.kind = K::Result;
      if (!exactly(2, "result complete|gameover|none")) return false;
      c.name = t_[i + 1].text;
      if (c.name != "complete" && c.name != "gameover" && c.name != "none")
        return fail(err, "unknown result '" + c.name + "' (complete, gameover or none)");
      return true;
    }
    if (w.is("log")) {
      c.kind = K::Log;
      return exactly(2, "log TEXT") && path(i + 1, c.name, err);
    }
    // Seven words: near, the path, three coordinates, within and the radius. The size is tested
    // before the word within so that the index stays in bounds.
    if (w.is("near")) {
      c.kind = K::Near;
      if (!exactly(7, "near PATH X Y Z within METRES") || !t_[i + 5].is("within"))
        return fail(err, "expected 'near PATH X Y Z within METRES'");
      return path(i + 1, c.path, err) && number(i + 2, "x", c.point.x, err) && number(i + 3, "y", c.point.y, err) &&
             number(i + 4, "z", c.point.z, err) && positive(i + 6, "within", c.radius, err);
    }
    if (w.is("speed")) {
      c.kind = K::Speed;
      if (!exactly(3, "speed OP KMH")) return false;
      if (!parseOp(t_[i + 1], c.op)) return fail(err, "bad comparison '" + t_[i + 1].text + "' (== != < <= > >=)");
      return number(i + 2, "speed", c.number, err);
    }
    // Whatever is no known condition word is read as PATH PROPERTY OP NUMBER. An object whose path
    // equals a condition word has to be quoted, as in "speed" position.x > 3, or the branches
    // above would claim it.
    c.kind = K::Property;
    if (rest != 4)
      return fail(err, "unknown condition '" + w.text +
                           "' (active, inactive, scene, pref, result, log, near, speed, or PATH PROPERTY OP NUMBER)");
    if (!path(i, c.path, err)) return false;
    c.name = t_[i + 1].text;
    if (std::find_if(std::begin(kProperties), std::end(kProperties), [&](const char* p) { return c.name == p; }) ==
        std::end(kProperties))
      return fail(err, "unknown property '" + c.name + "' (position.x, localPosition.y, euler.z, localEuler.x, ...)");
    if (!parseOp(t_[i + 2], c.op)) return fail(err, "bad comparison '" + t_[i + 2].text + "' (== != < <= > >=)");
    return number(i + 3, "the value", c.number, err);
  }

  std::vector<Tok> t_;
  Command& c_;
};

// "# level 7" names the level a bot plays, "# bonus 3" the bonus job.
bool levelHeader(const std::string& comment, Script& out) {
  std::istringstream in(comment);
  std::string word, extra;
  int n = 0;
  // The comment must hold exactly the word and a number. Something like level 7 by the bridge has
  // extra words and stays an ordinary comment.
  if (!(in >> word) || (word != "level" && word != "bonus") || !(in >> n) || (in >> extra)) return false;
  (word == "level" ? out.level : out.bonus) = n;
  return true;
}

}  // namespace

// Finds which job a script plays, trying the bonus header, then the level header, then the first
// run of digits in the file name. So level07_a.scn gives 7 and bonus3.scn gives the demo id of
// bonus 3. Zero means that none was found.
int scriptJob(const Script& script, const std::string& fileName) {
  if (script.bonus > 0) return BonusJobs::demoId(script.bonus);
  if (script.level > 0) return script.level;
  std::string digits;
  for (char ch : fileName)
    if (ch >= '0' && ch <= '9') digits += ch;
    else if (!digits.empty()) break;
  // Four or more digits are not taken for a job number; the limit also keeps std::stoi well inside
  // int.
  if (digits.empty() || digits.size() >= 4) return 0;
  const int n = std::stoi(digits);
  return fileName.rfind("bonus", 0) == 0 ? BonusJobs::demoId(n) : n;
}

namespace {

// Frames a span of seconds plays, as the runner counts them.
long framesOf(float seconds) { return std::lround(static_cast<double>(seconds) / ScenarioRunner::kFrameTime); }

// The frames a command plays: always (`fixed`), or at most (its timeout run out).
struct Length {
  // For a command that waits on something, this holds the frames of its whole timeout, the upper
  // bound, and fixed is false.
  long frames = 0;
  bool fixed = true;
};
// Must agree with what exec() plays. A tap counts one frame because tap() waits for the frame its
// click lands in; the commands under default act without waiting for a frame. If a command here
// starts to take frames, recordings that use it no longer match their end line.
Length lengthOf(const Command& c) {
  using K = Command::Kind;
  switch (c.kind) {
    case K::Wait:
    case K::Hold:
    case K::PadHold:
    case K::Drive: return {framesOf(c.seconds), true};
    case K::Tap: return {1, true};
    case K::WaitScene:
    case K::WaitUntil:
    case K::HoldUntil:
    case K::DriveTo:
    case K::StopVehicle:
    case K::ArmTo: return {framesOf(c.timeout), false};
    default: return {0, true};
  }
}

// What holds for a whole script: one command at least; `recording` first; nothing after `end`,
// which a recording must have with its frames, and whose frames are those its commands play;
// no more game time than kMaxScriptSeconds.
void checkWhole(Script& out, int lastLine, std::vector<ScriptError>& errors) {
  using K = Command::Kind;
  // Nothing else can be checked in an empty script, so this ends the check at once.
  if (out.commands.empty()) {
    errors.push_back({lastLine, "the script has no commands"});
    return;
  }
  const long most = framesOf(static_cast<float>(kMaxScriptSeconds));
  const Command* end = nullptr;
  const Command* variable = nullptr;
  // Two sums run side by side: fixedFrames for comparison with the end line, and out.maxFrames,
  // which also adds timeouts, for the limit on game time.
  long fixedFrames = 0;
  bool tooLong = false;
  for (std::size_t k = 0; k < out.commands.size(); ++k) {
    const Command& c = out.commands[k];
    if (c.kind == K::Recording) {
      if (k == 0) out.recording = true;
      else errors.push_back({c.line, "'recording' must be the script's first command"});
    }
    if (end) {
      // Stops at the first command after the end, so a long tail gives one error and not one per
      // line.
      errors.push_back({c.line, "a command after the script's end (line " + std::to_string(end->line) + ")"});
      break;
    }
    if (c.kind == K::End) end = &c;
    const Length len = lengthOf(c);
    if (len.fixed) fixedFrames += len.frames;
    else if (!variable) variable = &c;
    out.maxFrames += len.frames;
    // The flag limits this to one message, at the line where the running sum first passes the
    // limit.
    if (!tooLong && out.maxFrames > most) {
      tooLong = true;
      errors.push_back(
          {c.line, "by this line the script can play " +
                       std::to_string(std::lround(out.maxFrames * static_cast<double>(ScenarioRunner::kFrameTime))) +
                       " s of game time (its waits and timeouts added up); the most is " +
                       std::to_string(static_cast<long>(kMaxScriptSeconds)) + " s"});
    }
  }
  if (out.recording && !end) {
    errors.push_back({lastLine, "the recording has no 'end' line: it is cut short"});
    return;
  }
  // In a recording, end cannot be null at this point, because a recording without an end line has
  // already returned above. An ordinary script may leave out both the end line and its frame
  // count.
  if (!end || end->frames < 0) {
    if (out.recording) errors.push_back({end->line, "a recording ends with 'end frames N', the frames it plays"});
    return;
  }
  // One command of open length makes the sum meaningless, so it is named instead of comparing
  // counts.
  if (variable) {
    errors.push_back({end->line, "'end frames' counts the frames of fixed-length commands only; line " +
                                     std::to_string(variable->line) + " waits for as long as it takes"});
  } else if (fixedFrames != end->frames) {
    // For example two tap lines play one frame each, so end frames 2 fits, while end frames 3 is
    // reported as a missing or damaged line.
    errors.push_back({end->line, "the commands play " + std::to_string(fixedFrames) + " frames, the end line says " +
                                     std::to_string(end->frames) + ": a line is missing or damaged"});
  }
}

}  // namespace

// Reads on after a bad line so that one pass reports errors from the whole text. The result is
// judged by the errors added during this call, so the list may already hold some. After a failure,
// out can contain the commands that did parse.
bool parseScript(std::string_view text, Script& out, std::vector<ScriptError>& errors) {
  const std::size_t before = errors.size();
  // Editors on some systems start a UTF-8 file with a byte-order mark; it is not a command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNo = 0;
  std::size_t pos = 0;
  // The bound is inclusive so that an empty text still yields one line, which gives the error
  // about missing commands a line number. When no line break is left, pos moves past the size and
  // ends the loop.
  while (pos <= text.size()) {
    // A line ends at LF, CR LF, or a lone CR (old Mac files).
    std::size_t nl = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (nl == std::string_view::npos) pos = text.size() + 1;
    else pos = nl + (text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n' ? 2 : 1);
    // Text that ends in a line break would otherwise produce one more, empty line: "a\n" is one
    // line, not two.
    if (nl == std::string_view::npos && line.empty() && lineNo > 0) break;  // after the last line break
    ++lineNo;
    std::vector<Tok> toks;
    std::string comment, source, err;
    if (!tokenize(line, toks, comment, source, err)) {
      errors.push_back({lineNo, err});
      continue;
    }
    if (toks.empty()) {
      // Before the first command (a recording's `recording` line aside).
      const bool head =
          out.commands.empty() || (out.commands.size() == 1 && out.commands[0].kind == Command::Kind::Recording);
      // The first header found wins. It must stand on a line without a command, since this branch
      // is reached only for lines that have no words.
      if (head && out.level == 0 && out.bonus == 0) levelHeader(comment, out);
      continue;
    }
    Command c;
    c.line = lineNo;
    c.source = source;
    LineParser p(std::move(toks), c);
    if (!p.parse(err)) {
      errors.push_back({lineNo, err});
      continue;
    }
    // The index of the marker is noted before the command is appended, so it equals the position
    // the command is about to take. A second marker is refused because play() can start from one
    // place only.
    if (c.kind == Command::Kind::LevelStart) {
      if (out.levelStart >= 0) {
        errors.push_back({lineNo, "a second level_start (the first is line " +
                                      std::to_string(out.commands[static_cast<std::size_t>(out.levelStart)].line) +
                                      ")"});
        continue;
      }
      out.levelStart = static_cast<int>(out.commands.size());
    }
    out.commands.push_back(std::move(c));
  }
  // Whole-script rules are checked only when each line parsed. Lines that were dropped for errors
  // would otherwise cause follow-up complaints, such as a wrong frame count.
  if (errors.size() == before) checkWhole(out, lineNo, errors);
  return errors.size() == before;
}

// The reverse of tokenize: gives text in a form that reads back as one word with the same
// characters. Empty text needs quotes, because bare it would be no word at all. Bytes of 0x80 and
// above pass unchanged, so UTF-8 names stay readable.
std::string scriptWord(const std::string& text) {
  auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  bool bare = !text.empty();
  for (char ch : text)
    if (ch == ' ' || ch == '"' || ch == '#' || ch == '\\' || control(static_cast<unsigned char>(ch))) bare = false;
  if (bare) return text;
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') out += {'\\', ch};
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else if (ch == '\t') out += "\\t";
    else if (control(c)) {
      static const char* hex = "0123456789abcdef";
      // The high and low four bits become two hex digits: the byte 0x1f is written as \x1f, the
      // form that tokenize turns back into one byte.
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    } else out += ch;
  }
  return out + "\"";
}

// ============================================================================================
// Running
// ============================================================================================

namespace {

// Exact comparison, used by prefHolds for text and for whole numbers. Values that went through
// float use compareNumber instead.
template <class T>
bool compare(T a, CompareOp op, T b) {
  switch (op) {
    case CompareOp::Eq: return a == b;
    case CompareOp::Ne: return a != b;
    case CompareOp::Lt: return a < b;
    case CompareOp::Le: return a <= b;
    case CompareOp::Gt: return a > b;
    case CompareOp::Ge: return a >= b;
  }
  return false;
}

// Numbers read from the game compare as equal within a ten-thousandth.
bool compareNumber(float a, CompareOp op, float b) {
  // Equality is decided first and then taken out of < and > and added to <= and >=, so the six
  // operators never contradict each other. A reading of 29.99995 against 30 differs by 0.00005: it
  // counts as equal, >= 30 holds and < 30 does not.
  constexpr float kEps = 1e-4f;
  bool same = std::abs(a - b) <= kEps;
  switch (op) {
    case CompareOp::Eq: return same;
    case CompareOp::Ne: return !same;
    case CompareOp::Lt: return a < b && !same;
    case CompareOp::Le: return a < b || same;
    case CompareOp::Gt: return a > b && !same;
    case CompareOp::Ge: return a > b || same;
  }
  return false;
}

// Short form for messages, with six significant digits: 0.5 stays 0.5, while 1234567 prints as
// 1.23457e+06. Nothing is compared through it.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string q(const std::string& s) { return "'" + s + "'"; }

// Needs a name from kProperties. Cutting two characters turns position.y into position, and the
// last letter minus 'x' gives the axis: y is 1. The final branch stands for localEuler, the one
// base that is left.
float propertyOf(const Transform& t, const std::string& name) {
  const std::string base = name.substr(0, name.size() - 2);
  const int axis = name.back() - 'x';
  Vec3 v = base == "position"        ? t.position()
           : base == "localPosition" ? t.localPosition()
           : base == "euler"         ? t.eulerAngles()
                                     : t.localEulerAngles();
  return v[axis];
}

// Runs `fn` when the scope ends.
template <class F>
struct Finally {
  // Also runs when a suspended coroutine is destroyed, since that destroys its locals. armTo
  // depends on this to release its key when a run is stopped in the middle.
  F fn;
  ~Finally() { fn(); }
};
template <class F>
Finally(F) -> Finally<F>;

// A command's work as a coroutine: it suspends at every frame it needs (`co_await frame()`), and
// whoever runs the frames resumes it after each one. Awaiting another task runs it to its end
// first, so a command reads as a plain loop of frames whether the runner steps the engine itself
// or a window's loop steps it.
class Task {
 public:
  struct promise_type {
    bool value = false;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    // A new task does nothing until it is started or awaited, so creating one has no effect on the
    // game yet.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Set while the awaiting task runs this one inline: its end then returns to that call
    // instead of resuming the caller from here.
    bool inline_ = false;
    // No symmetric transfer (a handle returned from await_suspend): the browser build's wasm has
    // no tail calls, which it needs.
    struct Final {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        // When the awaited task ends on a later frame, nobody is waiting on the call stack, so the
        // caller is resumed here. When it ended during await_suspend, that function returns false
        // and the caller goes on by itself; resuming it here too would run it twice.
        auto& p = h.promise();
        if (!p.inline_ && p.continuation) p.continuation.resume();
      }
      void await_resume() noexcept {}
    };
    // Suspending at the end keeps the coroutine's state alive, so that done(), the value and the
    // stored exception can still be read. The Task's destructor frees it.
    Final final_suspend() noexcept { return {}; }
    void return_value(bool v) { value = v; }
    // Keeps the exception until result() is read, which throws it again in the awaiting task. It
    // climbs in this way through nested tasks up to whoever runs the outermost one.
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  explicit Task(Handle h) : h_(h) {}
  // Moving leaves the source without a handle, so exactly one Task destroys the coroutine.
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Destroying a task that is still suspended runs the destructors of its locals, including any
  // inner task it awaits. Vehicle inputs and held keys are given back through that.
  ~Task() {
    if (h_) h_.destroy();
  }

  bool done() const { return !h_ || h_.done(); }
  // The outermost task: runs to its first frame (or its end).
  void start() { h_.resume(); }
  // Its result, once done; an exception it let out goes on from here.
  bool result() const {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    return h_.promise().value;
  }

  bool await_ready() const noexcept { return false; }
  // Runs this task until its first frame: the caller goes on at once when it ended there, else
  // it waits, and this task's end resumes it.
  bool await_suspend(std::coroutine_handle<> caller) noexcept {
    // The caller is stored before the task runs, since the task may suspend at a frame and end
    // much later. Returning true leaves the caller suspended, returning false lets it continue
    // straight away.
    auto& p = h_.promise();
    p.continuation = caller;
    p.inline_ = true;
    h_.resume();
    p.inline_ = false;
    return !h_.done();
  }
  bool await_resume() const { return result(); }

 private:
  Handle h_;
};

}  // namespace

// The state of one run. It holds references to the runner, engine, trace and script, which must
// outlive it, and the coroutines made by its methods keep its address, so it must not move once
// play() has been called.
struct ScenarioRunner::Impl {
  ScenarioRunner& owner;
  Engine& e;
  Trace& trace;
  const Script& script;
  struct PendingKey {
    KeyCode key;
    bool down;
    InputSource source;
  };
  std::vector<PendingKey> pending;
  long frames = 0;
  bool shotWaiting = false;  // a `screenshot` that no frame has taken yet
  // Where the script plays from: every command, or the level's start (the `level_start` marker:
  // only the preferences the commands before it set, then the commands after it).
  bool fromLevelStart = false;
  // The innermost task waiting for the next frame.
  std::coroutine_handle<> waiting;
  // play() only ever turns the ok flag off, so a run succeeds unless some step says otherwise.
  RunOutcome out;
  std::chrono::steady_clock::time_point wallStart{};

  // ---- frames ----

  long framesFor(float seconds) const {
    // Uses the runner's own frame time, unlike framesOf, which uses the fixed one. At 30 frames a
    // second, wait 2 gives 60 frames. Rounding matters because 1/30 has no exact float value: the
    // quotient comes out slightly below 60 and truncation would lose a frame.
    return std::lround(static_cast<double>(seconds) / static_cast<double>(owner.frameTime));
  }

  // Key changes wait for the start of the next frame, so the game sees each go down or up in it.
  void queueKey(KeyCode k, bool down, InputSource src) { pending.push_back({k, down, src}); }

  // `co_await frame()`: the command goes on once one more frame has run.
  struct NextFrame {
    // Stores the handle of the innermost task that waits. One slot is enough, because commands run
    // one after another and an outer task stays suspended while its inner one waits.
    Impl& impl;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { impl.waiting = h; }
    void await_resume() const noexcept {}
  };
  NextFrame frame() { return NextFrame{*this}; }

  // One frame run by the runner itself: through the backend's driver, or the engine alone.
  void runFrame() {
    Input& in = e.input();
    auto feed = [this, &in] { applyPending(in); };
    // A driver is handed the feed function so that it can apply the queued keys at its own point
    // of the frame. The queue is emptied afterwards either way, so no key change is carried over
    // or applied a second time.
    if (owner.frameDriver) {
      owner.frameDriver(feed);
      pending.clear();
    } else {
      // The key changes go in after the input's frame has begun and before the engine runs, so the
      // scripts of this frame see them as its input.
      in.beginFrame();
      feed();
      e.frame(owner.frameTime);
      e.audioEvents().clear();  // this run is its own sound backend, and plays nothing
    }
  }

  // After a frame, however it was run: the bookkeeping, then the waiting command goes on.
  void frameDone() {
    ++frames;
    // Cleared before the command resumes: the frame that just ran took the picture, and the
    // resumed script may ask for a new one straight away.
    shotWaiting = false;
    trace.poll();
    // The slot is emptied before resuming, because the resumed command usually stores its next
    // wait in it. Clearing it afterwards would lose that handle and the run would hang.
    std::exchange(waiting, {}).resume();
  }

  void applyPending(Input& in) {
    for (auto& p : pending) {
      // Pad keys go through OperatorPad, as presses of the on-screen pad, while script keys are
      // set directly. The order of the queue is kept, so a release queued before a press is also
      // applied first.
      if (p.source == InputSource::Pad) {
        if (p.down) OperatorPad::press(in, p.key);
        else OperatorPad::release(in, p.key);
      } else {
        in.setKey(p.key, p.down, p.source);
      }
    }
    pending.clear();
  }

  // True when the game asked to quit or the host gave a reason to stop. Frame loops test it so
  // that a long wait ends at once.
  bool quit() const { return e.quitRequested() || !owner.stopped().empty(); }

  // ---- conditions ----

  Ref<GameObject> object(const std::string& path) const {
    return e.hasActiveScene() ? e.scene().find(path) : Ref<GameObject>();
  }
  std::string missing(const std::string& path) const {
    return "no object " + q(path) + " in scene " + q(e.hasActiveScene() ? e.scene().name() : "");
  }

  // Whether the condition holds; `state` says what was seen, for messages.
  bool holds(const Condition& c, std::string& state) {
    using K = Condition::Kind;
    switch (c.kind) {
      case K::Active:
      case K::Inactive: {
        Ref<GameObject> o = object(c.path);
        // A missing object fails both forms: inactive PATH does not hold for an object that is not
        // there, so a mistyped path cannot pass a check.
        if (!o) {
          state = missing(c.path);
          return false;
        }
        bool on = o->activeInHierarchy();
        state = q(c.path) + (on ? " is active" : " is inactive");
        return on == (c.kind == K::Active);
      }
      case K::Scene: {
        std::string now = e.hasActiveScene() ? e.scene().name() : "";
        state = "scene is " + q(now) + (e.pendingScene().empty() ? "" : ", loading " + q(e.pendingScene()));
        // The scene must have the name and no other load may be waiting; otherwise a wait could
        // end in a scene that is about to be replaced.
        return now == c.name && e.pendingScene().empty();
      }
      case K::Pref: return prefHolds(c, state);
      case K::Result: {
        std::string r = trace.result();
        state = "result is " + (r.empty() ? std::string("none") : r);
        // The trace reports no result as an empty string, which the script writes as none.
        return r == (c.name == "none" ? std::string() : c.name);
      }
      case K::Log: state = "no log line contains " + q(c.name); return trace.logContains(c.name);
      case K::Near: {
        Ref<GameObject> o = object(c.path);
        if (!o) {
          state = missing(c.path);
          return false;
        }
        float d = glm::length(o->transform().position() - c.point);
        state = q(c.path) + " is " + num(d) + " m away";
        return d <= c.radius;
      }
      case K::Speed: {
        // Looked up afresh on each test, so a vehicle that appears or goes during a wait is
        // noticed.
        DrivingController* dc = DrivingController::current().tryGet();
        if (!dc) {
          state = "no vehicle is being driven";
          return false;
        }
        float kmh = kmhOf(*dc);
        state = "speed is " + num(kmh) + " km/h";
        return compareNumber(kmh, c.op, c.number);
      }
      case K::Property: {
        Ref<GameObject> o = object(c.path);
        if (!o) {
          state = missing(c.path);
          return false;
        }
        float v = propertyOf(o->transform(), c.name);
        state = c.name + " of " + q(c.path) + " is " + num(v);
        return compareNumber(v, c.op, c.number);
      }
    }
    return false;
  }

  bool prefHolds(const Condition& c, std::string& state) {
    const Prefs& p = e.prefs();
    const std::string& k = c.name;
    const PrefType type = p.typeOf(k);
    // A key that is not set fails each comparison, != included. A test for a value other than 3
    // therefore also needs the key to exist.
    if (type == PrefType::None) {
      state = "pref " + q(k) + " is not set";
      return false;
    }
    const bool isInt = type == PrefType::Int;
    const bool isFloat = type == PrefType::Float;
    // Text is compared with a text preference only. A quoted "5" against a number fails even with
    // !=, since the types differ.
    if (auto* s = std::get_if<std::string>(&c.pref)) {
      if (isInt || isFloat) {
        state = "pref " + q(k) + " is a number";
        return false;
      }
      std::string v = p.getString(k);
      state = "pref " + q(k) + " is " + q(v);
      return compare(v, c.op, *s);
    }
    float want =
        std::holds_alternative<int>(c.pref) ? static_cast<float>(std::get<int>(c.pref)) : std::get<float>(c.pref);
    if (isInt) {
      int v = p.getInt(k);
      state = "pref " + q(k) + " is " + std::to_string(v);
      // Two whole numbers are compared exactly. Through float, values above 16777216 would start
      // to run together: 16777217 becomes 16777216. A literal such as 3.0 is a float and takes the
      // tolerant path below.
      if (auto* i = std::get_if<int>(&c.pref)) return compare(v, c.op, *i);
      return compareNumber(static_cast<float>(v), c.op, want);
    }
    if (isFloat) {
      float v = p.getFloat(k);
      state = "pref " + q(k) + " is " + num(v);
      return compareNumber(v, c.op, want);
    }
    state = "pref " + q(k) + " is the text " + q(p.getString(k));
    return false;
  }

  // ---- commands ----

  bool needsScene(const Command& c) const {
    using K = Command::Kind;
    // Lists the commands that can run before a scene is loaded. Preferences set ahead of the first
    // scene must not trigger its load, or the scene would start without having seen them.
    return c.kind != K::SetPref && c.kind != K::Fresh && c.kind != K::Load && c.kind != K::Screenshot &&
           c.kind != K::Recording && c.kind != K::End;
  }

  // Loads the first scene when a command needs one and none is active, so a script may start with
  // a tap without a load line. The trace is polled right after so that it takes note of the load.
  bool ensureScene(std::string& why) {
    if (e.hasActiveScene()) return true;
    if (owner.firstScene.empty() || !e.hasScene(owner.firstScene)) {
      why = "no scene is loaded and there is none to start with (use 'load SCENE')";
      return false;
    }
    e.loadSceneNow(owner.firstScene);
    trace.poll();
    if (!e.hasActiveScene()) {
      why = "scene " + q(owner.firstScene) + " did not load";
      return false;
    }
    return true;
  }

  // Steps frames until `done` says so, for at most `timeout` seconds.
  template <class F>
  Task until(float timeout, F done) {
    // The test runs before the first frame and again after each one, so a condition that already
    // holds costs no frames. With a limit of 3 there are up to four tests and three frames. A quit
    // also returns false, so callers check quit() before they report a timeout.
    const long limit = framesFor(timeout);
    for (long i = 0;; ++i) {
      if (done()) co_return true;
      if (i >= limit || quit()) co_return false;
      co_await frame();
    }
  }

  std::string timedOut(float timeout, const std::string& state) const {
    return "timed out after " + num(timeout) + " s" + (state.empty() ? "" : " (" + state + ")");
  }

  // The current vehicle, its inputs taken over for as long as this lives.
  struct Driving {
    // Held as a Ref because the vehicle can be destroyed while a command drives it; each use asks
    // tryGet() again.
    Ref<DrivingController> c;
    bool before = false;
    Driving() : c(DrivingController::current()) {
      if (DrivingController* d = c.tryGet()) {
        before = d->externalInput;
        d->externalInput = true;
      }
    }
    ~Driving() {
      if (DrivingController* d = c.tryGet()) {
        // Pedals and steering go back to zero before control is returned, so the vehicle does not
        // keep the last throttle. The earlier externalInput value is restored rather than set to
        // false, as something else may have switched it on.
        d->throttleInput = d->brakeInput = d->steerInput = d->handbrakeInput = 0;
        d->externalInput = before;
      }
    }
  };
  static constexpr const char* kNoVehicle = "no vehicle is being driven (no current driving controller)";
  static constexpr const char* kVehicleGone = "the vehicle went away";

  // Runs one command. False means failure with the reason in why; a command cut short by a quit
  // returns true, and play() reports the stop itself. Both references are kept across frames,
  // which works because the script and play()'s local outlive the command.
  Task exec(const Command& c, std::string& why) {
    using K = Command::Kind;
    switch (c.kind) {
      case K::Wait: {
        for (long i = framesFor(c.seconds); i > 0 && !quit(); --i) co_await frame();
        co_return true;
      }
      case K::Tap: co_return co_await tap(c, why);
      case K::Click:
      case K::Slide: co_return post(c, why);
      case K::Pause:
        // Posted like other input rather than called here. The game manager is looked up when the
        // call runs, so one that has been replaced in the meantime is not touched.
        e.postToMainThread([this] {
          if (GameManagerScript* gm = GameManagerScript::of(e)) e.guard(*gm, "PauseKey", [gm] { gm->PauseKey(); });
        });
        co_return true;
      case K::Load: {
        // Checked beforehand so that a wrong name fails with the list of scenes the engine knows.
        if (!e.hasScene(c.path)) {
          std::string known;
          for (auto& n : e.sceneNames()) known += (known.empty() ? "" : ", ") + n;
          why = "no scene named " + q(c.path) + " (scenes: " + (known.empty() ? "none" : known) + ")";
          co_return false;
        }
        e.loadSceneNow(c.path);
        trace.poll();
        co_return true;
      }
      case K::WaitScene: {
        // The same as wait_until scene NAME: the condition is built here and handed to waitFor. It
        // lives in this coroutine, which stays suspended until waitFor has ended, so the reference
        // remains valid.
        Condition cond;
        cond.kind = Condition::Kind::Scene;
        cond.name = c.path;
        co_return co_await waitFor(cond, c.timeout, why);
      }
      case K::WaitUntil: co_return co_await waitFor(c.condition, c.timeout, why);
      case K::Expect: {
        std::string state;
        if (holds(c.condition, state)) co_return true;
        why = state;
        co_return false;
      }
      // Takes no frame of its own: the change is queued and seen in the next frame some later
      // command plays.
      case K::Key: queueKey(c.key, c.down, InputSource::Script); co_return true;
      case K::Pad: queueKey(c.key, c.down, InputSource::Pad); co_return true;
      case K::Hold:
      case K::PadHold: {
        InputSource src = c.kind == K::Hold ? InputSource::Script : InputSource::Pad;
        // The press takes effect in the first frame of the span and the release is queued after
        // the last one, so the key is down for the counted frames and goes up at the start of the
        // frame that follows.
        queueKey(c.key, true, src);
        for (long i = framesFor(c.seconds); i > 0 && !quit(); --i) co_await frame();
        queueKey(c.key, false, src);
        co_return true;
      }
      case K::HoldUntil: {
        queueKey(c.key, true, InputSource::Pad);
        std::string state;
        bool ok = co_await until(c.timeout, [&] { return holds(c.condition, state); });
        // The release is queued whatever the outcome, before success or timeout is judged, so a
        // failed wait does not leave the key down.
        queueKey(c.key, false, InputSource::Pad);
        if (!ok && !quit()) why = timedOut(c.timeout, state);
        co_return ok || quit();
      }
      case K::Drive: {
        Driving d;
        // The comma form sets the reason and then yields false as the result, the pattern used for
        // the early failures below.
        if (!d.c) co_return (why = kNoVehicle), false;
        for (long i = framesFor(c.seconds); i > 0 && !quit(); --i) {
          // The vehicle is fetched and the four inputs are written again before each frame, so a
          // change made to them by the game in between does not last.
          DrivingController* dc = d.c.tryGet();
          if (!dc) co_return (why = kVehicleGone), false;
          dc->throttleInput = c.throttle;
          dc->brakeInput = c.brake;
          dc->steerInput = c.steer;
          dc->handbrakeInput = c.handbrake;
          co_await frame();
        }
        co_return true;
      }
      case K::DriveTo: {
        Driving d;
        if (!d.c) co_return (why = kNoVehicle), false;
        WaypointFollower f({c.x, c.z, c.speed, c.within});
        bool gone = false;
        bool ok = co_await until(c.timeout, [&] {
          DrivingController* dc = d.c.tryGet();
          // Returning true here ends the wait although the goal was not reached. The flag tells
          // the two cases apart and has to be tested before ok.
          if (!dc) return gone = true;
          return f.update(*dc);
        });
        if (gone) co_return (why = kVehicleGone), false;
        if (!ok && !quit())
          why = "did not get within " + num(c.within) + " m of (" + num(c.x) + ", " + num(c.z) + ") in " +
                num(c.timeout) + " s: " + num(f.distance()) + " m away, heading off by " + num(f.heading()) + " deg";
        co_return ok || quit();
      }
      case K::StopVehicle: {
        Driving d;
        if (!d.c) co_return (why = kNoVehicle), false;
        VehicleStopper s;
        bool gone = false;
        bool ok = co_await until(c.timeout, [&] {
          DrivingController* dc = d.c.tryGet();
          if (!dc) return gone = true;
          return s.update(*dc);
        });
        if (gone) co_return (why = kVehicleGone), false;
        if (!ok && !quit()) {
          // The vehicle may have gone since the last test, so the message falls back to a speed of
          // 0.
          DrivingController* dc = d.c.tryGet();
          why = timedOut(c.timeout, "speed is " + num(dc ? kmhOf(*dc) : 0) + " km/h");
        }
        co_return ok || quit();
      }
      case K::ArmTo: co_return co_await armTo(c, why);
      case K::SetPref: {
        Prefs& p = e.prefs();
        if (auto* i = std::get_if<int>(&c.value)) p.setInt(c.path, *i);
        else if (auto* f = std::get_if<float>(&c.value)) p.setFloat(c.path, *f);
        else p.setString(c.path, std::get<std::string>(c.value));
        co_return true;
      }
      case K::Screenshot:
        if (owner.screenshot) {
          owner.screenshot(c.path);
          // The picture is taken by the next frame. If the script ends before one runs, play()
          // sees this flag and adds a frame.
          shotWaiting = true;
        } else e.log().info("screenshot " + c.path + ": no picture in a headless run");
        co_return true;
      case K::Recording:
      case K::End: co_return true;  // what the file is and where it ends, checked when it was read
      case K::LevelStart: {
        // The marker a demo plays from: it must stand where the level has just started.
        std::string now = e.hasActiveScene() ? e.scene().name() : "";
        // Either the level scene or the bonus scene will do, as long as no load is waiting. The
        // command changes nothing: it checks that the marker stands where a run from the level's
        // start would begin.
        if ((now == kLevelScene || now == BonusJobs::kScene) && e.pendingScene().empty()) co_return true;
        why = "the level has not started here (scene is " + q(now) +
              (e.pendingScene().empty() ? "" : ", loading " + q(e.pendingScene())) + ")";
        co_return false;
      }
      case K::Fresh: {
        // A host with a store on disk supplies its own way to start over. Without one, the tracing
        // wrapper is looked through and a store in memory is emptied.
        if (owner.freshData) {
          owner.freshData();
        } else {
          Prefs* p = &e.prefs();
          if (auto* t = dynamic_cast<TracingPrefs*>(p)) p = &t->inner();
          if (auto* m = dynamic_cast<MemoryPrefs*>(p)) m->clear();
        }
        co_return true;
      }
    }
    co_return true;
  }

  Task waitFor(const Condition& cond, float timeout, std::string& why) {
    std::string state;
    // A quit counts as success here so that it is not reported as a timeout; play() then names the
    // real cause.
    if (co_await until(timeout, [&] { return holds(cond, state); }) || quit()) co_return true;
    why = timedOut(timeout, state);
    co_return false;
  }

  Task tap(const Command& c, std::string& why) {
    Ref<GameObject> o = object(c.path);
    // The checks go from the object to its widget, each with its own message, so a script that
    // taps something a player could not use fails and says why. Where both a button and a toggle
    // exist, the button is used.
    if (!o) co_return (why = missing(c.path)), false;
    if (!o->activeInHierarchy()) co_return (why = q(c.path) + " is not active"), false;
    Ref<Button> b = o->getComponent<Button>();
    Ref<Toggle> t = o->getComponent<Toggle>();
    if (!b && !t) co_return (why = q(c.path) + " has no button or toggle"), false;
    if (b ? !b->enabled() : !t->enabled()) co_return (why = "the widget of " + q(c.path) + " is disabled"), false;
    if (b ? !b->interactable : !t->interactable) co_return (why = q(c.path) + " is not interactable"), false;
    // A tap is input: it lands at the start of the next frame, where loads and destruction are safe.
    if (b)
      e.postToMainThread([b] {
        if (Button* p = b.tryGet()) p->click();
      });
    else
      e.postToMainThread([t] {
        if (Toggle* p = t.tryGet()) p->tap();
      });
    // Waits for the frame in which the tap lands, so the next line already sees its effect. This
    // is the one frame lengthOf counts for a tap.
    co_await frame();
    co_return true;
  }

  // A recorded click or slider drag: the widget does what it does with it (a button that is not
  // interactable ignores the click, as it did for the player).
  bool post(const Command& c, std::string& why) {
    // Differs from tap in two ways: it does not test whether the widget is active or enabled, and
    // it takes no frame. A recording has its own wait lines, and an extra frame here would shift
    // everything after it.
    Ref<GameObject> o = object(c.path);
    if (!o) return (why = missing(c.path)), false;
    if (c.kind == Command::Kind::Slide) {
      Ref<Slider> s = o->getComponent<Slider>();
      if (!s) return (why = q(c.path) + " has no slider"), false;
      // The value is copied into the lambda and the slider is checked again when the call runs,
      // since the object may be gone by then.
      e.postToMainThread([s, v = c.amount] {
        if (Slider* p = s.tryGet()) p->setValue(v, true);
      });
      return true;
    }
    Ref<Button> b = o->getComponent<Button>();
    Ref<Toggle> t = o->getComponent<Toggle>();
    if (!b && !t) return (why = q(c.path) + " has no button or toggle"), false;
    e.postToMainThread([b, t] {
      if (Button* p = b.tryGet()) p->click();
      else if (Toggle* p = t.tryGet()) p->tap();
    });
    return true;
  }

  // Moves the arm by pressing the game's own keys. Everything it needs is gathered and checked
  // first: the target and its collider, the game manager's parts and the point to bring there.
  // After that ArmController names a key before each frame until it is done, stuck or out of time.
  Task armTo(const Command& c, std::string& why) {
    Ref<GameObject> target = object(c.path);
    if (!target) co_return (why = missing(c.path)), false;
    if (!target->activeInHierarchy()) co_return (why = "target " + q(c.path) + " is not active"), false;
    // A collider on the target itself is preferred; one from its children is used if it has none.
    Ref<Collider> volume = target->getComponent<Collider>();
    if (!volume) volume = target->getComponentInChildren<Collider>();
    if (!volume) co_return (why = "target " + q(c.path) + " has no collider"), false;
    GameManagerScript* gm = GameManagerScript::of(e);
    if (!gm)
      co_return (why = "no game manager has started in this scene (GameManagerScript.Instance is not set)"), false;
    GameObject* pivot = gm->cockPit.tryGet();
    GameObject* head = gm->pipeHead.tryGet();
    if (!pivot || !head) co_return (why = "the game manager has no cockPit or pipeHead"), false;

    Ref<GameObject> point;
    // Chooses the point to move: the object given by bring, else the one given by jack, else the
    // first object tagged jeck below the pipe head.
    if (!c.bring.empty()) {
      point = object(c.bring);
      if (!point) co_return (why = missing(c.bring)), false;
    } else if (!c.jack.empty()) {
      point = object(c.jack);
      if (!point) co_return (why = missing(c.jack)), false;
    } else {
      point = findTagged(head->transform(), "jeck");
      if (!point) co_return (why = "no object tagged 'jeck' below pipeHead " + q(head->path())), false;
    }
    if (!point->activeInHierarchy()) co_return (why = q(point->path()) + " is not active"), false;

    // The keys come from the game manager's own settings, two per movement, so the command follows
    // whatever bindings the scene uses.
    ArmController::Keys keys;
    auto set = [&](int pair, KeyCode a, KeyCode b) {
      keys.keys[pair][0] = a;
      keys.keys[pair][1] = b;
    };
    set(ArmController::Turn, gm->rotateLeft, gm->rotateRight);
    set(ArmController::Tilt, gm->rotateUp, gm->rotateDown);
    set(ArmController::Slide, gm->forwardpipe, gm->backwardpipe);
    set(ArmController::Head, gm->pipeHeadDown, gm->pipeHeadUp);
    ArmController arm(keys, pivot->transform(), *target, *volume, point->transform());

    // Declared before the clean-up object so that it is still alive when that object runs; locals
    // are destroyed in reverse order.
    KeyCode held = KeyCode::None;
    Finally letGo{[&] {
      if (held != KeyCode::None) queueKey(held, false, InputSource::Pad);
    }};
    ArmController::State state = ArmController::State::Working;
    bool lost = false;
    bool ok = co_await until(c.timeout, [&] {
      if (!target || !volume || !point) return lost = true;
      KeyCode want;
      state = arm.update(want);
      // Keys are queued only when the wish changes, the release ahead of the new press. At most
      // one arm key is thus held at a time, and a key that stays wanted is not pressed again.
      if (want != held) {
        if (held != KeyCode::None) queueKey(held, false, InputSource::Pad);
        if (want != KeyCode::None) queueKey(want, true, InputSource::Pad);
        held = want;
      }
      return state != ArmController::State::Working;
    });
    // The order of these tests matters: a lost object also ends the wait as if it had succeeded,
    // and a quit must not be reported as a timeout or as a stuck arm.
    if (lost) co_return (why = "the target or the arm went away"), false;
    if (quit()) co_return true;
    if (!ok) co_return (why = timedOut(c.timeout, arm.errors())), false;
    if (state == ArmController::State::Stuck) co_return (why = "the arm cannot get any closer: " + arm.errors()), false;
    co_return true;
  }

  // Depth first, in child order, and the root itself is not tested. The first match wins, so with
  // several tagged objects the order of the hierarchy decides.
  static Ref<GameObject> findTagged(Transform& root, const char* tag) {
    for (Transform* ch : root.children()) {
      if (ch->gameObject().compareTag(tag)) return Ref<GameObject>(ch->gameObject());
      if (auto r = findTagged(*ch, tag)) return r;
    }
    return {};
  }

  // The whole script, a command after another; `out` says how it went.
  Task play() {
    // Runs the commands in order and stops at the first that fails, leaving the line and message
    // in out. It suspends whenever a command needs a frame, so run() and ScenarioStepper can both
    // drive it.
    wallStart = std::chrono::steady_clock::now();
    if (script.bonus > 0)
      trace.write("run", Trace::Json{{"script", script.name}, {"level", script.level}, {"bonus", script.bonus}});
    else trace.write("run", Trace::Json{{"script", script.name}, {"level", script.level}});
    const std::size_t marker = script.levelStart >= 0 ? static_cast<std::size_t>(script.levelStart) : 0;
    for (std::size_t k = 0; k < script.commands.size(); ++k) {
      const Command& c = script.commands[k];
      // From the level's start, what comes before the marker is the way there: only the
      // preferences it sets are kept, as the level reads them.
      if (fromLevelStart && k <= marker && c.kind != Command::Kind::SetPref && c.kind != Command::Kind::Fresh) continue;
      // Tested before each command, so a quit while lines are left to play is a failure that names
      // the first unplayed line.
      if (quit()) {
        out.ok = false;
        out.line = c.line;
        out.message = script.name + ":" + std::to_string(c.line) + ": " +
                      (owner.stopped().empty() ? "the game quit before this line" : owner.stopped());
        break;
      }
      trace.write("step", Trace::Json{{"line", c.line}, {"command", c.source}});
      std::string why;
      // ensureScene comes first and fills in the reason if it fails; exec is then not started.
      bool ok = (!needsScene(c) || ensureScene(why)) && co_await exec(c, why);
      trace.poll();
      // A stop by the host overrides the command's own result, because waits that were cut short
      // return true.
      if (!owner.stopped().empty()) ok = false, why = owner.stopped();
      if (!ok) {
        out.ok = false;
        out.line = c.line;
        out.message = script.name + ":" + std::to_string(c.line) + ": " + c.source + ": " + why;
        trace.write("fail", Trace::Json{{"line", c.line}, {"message", why}});
        break;
      }
    }
    // A picture asked for on the last line is taken by one more frame, not lost with the window.
    if (shotWaiting && !quit()) co_await frame();
    co_return out.ok;
  }

  // The end of a run, played to its end or not: no key stays held, and the end line.
  RunOutcome finish() {
    // Key changes still waiting for a frame are made now, so no key stays held after the run.
    for (auto& p : pending) e.input().setKey(p.key, p.down, p.source);
    pending.clear();
    out.frames = frames;
    out.gameTime = e.time().time();
    // Wall time in milliseconds, rounded to a tenth when written: 12.34 becomes 123.4, then 123,
    // then 12.3.
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    trace.write(
        "end",
        Trace::Json{
            {"ok", out.ok}, {"frames", frames}, {"state", sceneStateHash(e)}, {"wall_ms", std::round(wall * 10) / 10}});
    return out;
  }
};

ScenarioRunner::ScenarioRunner(Engine& engine, Trace& trace) : engine_(engine), trace_(trace) {}

// Blocks until the script has ended. The task is declared after the Impl and so destroyed before
// it, which its references to the Impl require. Starting it plays everything up to the first
// frame; a script that needs no frame skips the loop.
RunOutcome ScenarioRunner::run(const Script& script) {
  Impl impl{*this, engine_, trace_, script};
  Task task = impl.play();
  task.start();
  while (!task.done()) {
    impl.runFrame();
    impl.frameDone();
  }
  task.result();  // an exception of the game's goes on to the caller, as it always did
  return impl.finish();
}

// ---- one frame at a time ----

struct ScenarioStepper::State {
  // The order of members matters: the task is destroyed before the Impl that its coroutine points
  // into.
  ScenarioRunner::Impl impl;
  std::optional<Task> task;
  RunOutcome outcome;
  bool finished = false;
};

// Starts the script right away, up to its first wait for a frame, so a short script may already be
// finished when the constructor returns. The host then wraps each frame it draws in beforeFrame()
// and afterFrame().
ScenarioStepper::ScenarioStepper(ScenarioRunner& runner, const Script& script, From from)
    : state_(new State{ScenarioRunner::Impl{runner, runner.engine_, runner.trace_, script}, {}, {}, false}) {
  state_->impl.fromLevelStart = from == From::LevelStart;
  // Without a marker the stepper is finished from the start and no task is made, so the frame
  // calls that follow do nothing.
  if (from == From::LevelStart && script.levelStart < 0) {
    state_->outcome.ok = false;
    state_->outcome.message = script.name + ": there is no level_start line to play from";
    state_->finished = true;
    return;
  }
  state_->task.emplace(state_->impl.play());
  advance([this] { state_->task->start(); });
}

ScenarioStepper::~ScenarioStepper() {
  // A run stopped half-way still lets go of what it held (its commands' frames go first).
  if (state_ && !state_->finished) {
    // Destroying the task first lets the suspended command's clean-up queue its key releases and
    // let go of the vehicle. finish() then applies what was queued; in the reverse order those
    // releases would be lost.
    state_->task.reset();
    state_->impl.finish();
  }
}

// To be called after the host has begun its input frame and before the engine runs, the same place
// where runFrame feeds the keys.
void ScenarioStepper::beforeFrame() {
  if (!state_->finished) state_->impl.applyPending(state_->impl.e.input());
}

// Resumes the script after the host's frame. Returns whether it wants more frames, so a host can
// loop on the result.
bool ScenarioStepper::afterFrame() {
  if (!state_->finished) advance([this] { state_->impl.frameDone(); });
  return !state_->finished;
}

// Runs one step of the script and closes the run if that was its last. Unlike run(), which lets an
// exception go on to its caller, this turns one into a failed outcome, so the host's frame loop
// continues and the end line is still written.
void ScenarioStepper::advance(const std::function<void()>& go) {
  try {
    go();
    if (!state_->task->done()) return;
    state_->task->result();
  } catch (const std::exception& ex) {
    state_->impl.out.ok = false;
    state_->impl.out.message = state_->impl.script.name + ": " + ex.what();
  }
  state_->task.reset();
  state_->outcome = state_->impl.finish();
  state_->finished = true;
}

bool ScenarioStepper::finished() const { return state_->finished; }
const RunOutcome& ScenarioStepper::outcome() const { return state_->outcome; }

// ============================================================================================
// Headless hosts
// ============================================================================================

namespace {

bool readFile(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    why = "it is a folder";
    return false;
  }
  // A device or a pipe (/dev/zero) could be read without end.
  if (!std::filesystem::is_regular_file(status)) {
    why = "it is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  // Read one byte past the limit, so a file that grows meanwhile is still caught.
  text.assign(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reading a file shorter than the buffer sets the end and fail flags, which is the normal case
  // here. Only bad() means a real error, and gcount() tells how many bytes arrived.
  if (in.bad()) {
    why = "read failed";
    return false;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    why = "it is larger than " + std::to_string(kMaxScriptBytes / 1024) + " KiB";
    return false;
  }
  return true;
}

// A folder of its own under the system's temporary folder, removed with everything in it.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "sitecrew-run-XXXXXX").string();
    if (ec) tmpl = "/tmp/sitecrew-run-XXXXXX";
    // mkdtemp replaces the X's in place with a unique ending and creates the folder. On failure
    // the path stays empty, which callers test and the destructor takes as nothing to remove.
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  // A copy would make two destructors remove the same folder, the first of them while the other
  // owner still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// One scenario on a fresh runtime in `dataDir`.
struct Played {
  RunOutcome outcome;
  int traceError = 0;  // the trace file could not be written (an errno)
  std::vector<Trace::SceneVisit> visits;
  double wallSeconds = 0;
};

// Builds a complete game, plays one script on it and takes it down again. The results are copied
// out before the locals are destroyed. The order of declarations is the reverse order of teardown,
// and several of the objects depend on it.
Played play(const Script& script, const Options& options, const std::string& dataDir, std::ostream* traceOut,
            const ScriptHost& host = nullptr, std::function<void(const std::string&)> traceSink = nullptr) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // `fresh` starts the store over: the files go, and a new store takes the writes from then on,
  // to the end of the engine (so it is made before the runtime and goes after it).
  std::unique_ptr<PrefsFile> freshPrefs;
  Runtime rt(options, dataDir, SystemApp::logOnly);
  rt.registerScenes();
  Trace trace(rt.engine());
  trace.setOutput(traceOut);
  trace.setKeepLines(false);
  trace.setLineSink(std::move(traceSink));
  TracedServices traced(rt.engine(), trace);
  rt.storeStartJob();
  ScenarioRunner runner(rt.engine(), trace);
  // A window draws its own frames of 1/60 s; a headless run may take another rate.
  if (!host) runner.frameTime = 1.0f / static_cast<float>(options.fps);
  runner.firstScene = rt.firstScene();
  runner.freshData = [&] {
    std::error_code ec;
    // The backup and temporary files go along with the main one, so that no earlier state remains
    // for the new store to pick up.
    for (const char* suffix : {"", ".bak", ".tmp"})
      std::filesystem::remove(dataDir + "/" + PrefsFile::kFileName + suffix, ec);
    auto next = std::make_unique<PrefsFile>(dataDir, &rt.engine().log(), nullptr, risingPrefs);
    // The new store is handed over before the assignment. On a second fresh command that
    // assignment destroys the store made by the first, which must no longer be in use by then.
    traced.replacePrefs(*next);
    freshPrefs = std::move(next);
  };
  Played p;
  std::string hostError;
  std::shared_ptr<void> shown;  // goes before the runtime
  // A host that returns null has failed to set up its window; its message becomes the outcome and
  // the script is not played.
  if (host && !(shown = host(rt, runner, hostError))) {
    p.outcome.ok = false;
    p.outcome.message = hostError;
    return p;
  }
  p.outcome = runner.run(script);
  p.traceError = trace.outputError();
  p.visits = trace.visits();
  p.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  return p;
}

// The error that kept the trace from being written whole (0: it was, or none was asked for).
int traceFailure(const Options& options, std::ofstream& traceFile, int lineError) {
  if (options.trace.empty()) return 0;
  // An error noted while lines were written comes before one found by the final flush. errno is
  // cleared first so that an old value is not reported, and EIO stands in when the stream fails
  // without setting it.
  if (lineError) return lineError;
  errno = 0;
  traceFile.flush();
  return traceFile ? 0 : (errno ? errno : EIO);
}

// Prints each problem as name:line: message, the form many editors can jump to. The name can
// differ from the path: the bots pass their bare file name.
bool loadScript(const std::string& file, const std::string& name, Script& script, std::ostream& err) {
  std::string text, why;
  if (!readFile(file, text, why)) {
    err << "sitecrew: cannot read script '" << file << "': " << why << "\n";
    return false;
  }
  script.name = name;
  std::vector<ScriptError> errors;
  if (parseScript(text, script, errors)) return true;
  for (auto& e : errors) err << name << ":" << e.line << ": " << e.message << "\n";
  return false;
}

}  // namespace

int runScriptHeadless(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  return runScript(options, dataDir, out, err, nullptr);
}

// Exit codes: 0 when the script passed, 1 when it failed or no temporary folder could be made, 2
// when the script cannot be used or the trace cannot be written.
int runScript(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err,
              const ScriptHost& host) {
  Script script;
  if (!loadScript(options.script, options.script, script, err)) return 2;
  if (std::string text, why; readFile(options.script, text, why) && !runPlaysHere(text, why)) {
    err << "sitecrew: " << options.script << ": " << why << "; not played\n";
    return 2;
  }
  std::ofstream traceFile;
  // Opened before the game starts, so a path that cannot be written is reported without playing
  // the script first.
  if (!options.trace.empty()) {
    traceFile.open(options.trace, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      err << "sitecrew: cannot write trace '" << options.trace << "': " << std::strerror(errno) << "\n";
      return 2;
    }
  }
  // Without a data folder of its own a script plays in a temporary one, so nothing it does
  // (`fresh` above all) touches the player's saved progress.
  TempFolder temp;
  std::string dir = dataDir;
  if (options.dataDir.empty()) {
    if (temp.path.empty()) {
      err << "sitecrew: cannot make a temporary data folder: " << std::strerror(errno) << "\n";
      return 1;
    }
    dir = temp.path;
  }
  Played p = play(script, options, dir, options.trace.empty() ? nullptr : &traceFile, host);
  // Checked before the outcome: a broken trace gives exit code 2 even when the script itself
  // passed.
  if (int e = traceFailure(options, traceFile, p.traceError)) {
    err << "sitecrew: cannot write trace '" << options.trace << "': " << std::strerror(e) << "\n";
    return 2;
  }
  if (!p.outcome.ok) {
    err << "sitecrew: " << p.outcome.message << "\n";
    return 1;
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "sitecrew: %s passed: %ld frames, %.2f s of game time\n", script.name.c_str(),
                p.outcome.frames, p.outcome.gameTime);
  out << buf;
  return 0;
}

// Plays each scenario in the bots folder on a runtime and data folder of its own, then prints a
// table, the failures and, on request, fingerprints. A bot that fails does not stop the others; a
// trace that cannot be written ends the whole run with 2.
int runBots(const Options& options, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(assetsDir()) / "bots";
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder that cannot be opened sets the error code and leaves the list empty, which ends below
  // as nothing to play and not as a failure.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".scn" && !it->is_directory()) files.push_back(it->path());
  // The levels' bots first, then the bonus jobs', then any other, each in name order: a bot's run
  // is the same whichever others run before it.
  auto rank = [](const fs::path& f) {
    const std::string n = f.filename().string();
    return n.rfind("level", 0) == 0 ? 0 : n.rfind("bonus", 0) == 0 ? 1 : 2;
  };
  std::sort(files.begin(), files.end(),
            [&](const fs::path& a, const fs::path& b) { return rank(a) != rank(b) ? rank(a) < rank(b) : a < b; });
  if (files.empty()) {
    out << "sitecrew: no bot scenarios in " << folder.string() << " yet; nothing to play\n";
    return 0;
  }
  std::ofstream traceFile;
  if (!options.trace.empty()) {
    traceFile.open(options.trace, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      err << "sitecrew: cannot write trace '" << options.trace << "': " << std::strerror(errno) << "\n";
      return 2;
    }
  }
  Options botOptions = options;
  botOptions.level = 0;  // each bot sets up its own level

  struct Row {
    std::string file, result, used, fingerprint;
    int level = 0;
    bool ok = false;
    long frames = 0;
    double wall = 0;
    std::string message;
  };
  std::vector<Row> rows;
  for (const fs::path& file : files) {
    Row row;
    row.file = file.filename().string();
    Script script;
    std::ostringstream problems;
    // A scenario that does not parse still gets a row, marked as failed, so it appears in the
    // table and in the count. The last line break is dropped because the summary adds its own.
    if (!loadScript(file.string(), row.file, script, problems)) {
      row.message = problems.str();
      if (!row.message.empty() && row.message.back() == '\n') row.message.pop_back();
      row.result = "-";
      row.used = "-";
      rows.push_back(row);
      continue;
    }
    row.level = scriptJob(script, row.file);
    resetGameStatics();  // every bot starts as a new process would
    TempFolder data;
    if (data.path.empty()) {
      row.message = row.file + ": cannot make a temporary data folder";
      rows.push_back(row);
      continue;
    }
    Fnv64 traceHash;
    // The temporary folder has a different name in each run. It is passed with a fixed word to
    // stand for it, so that the hash can be compared between runs; the same goes for the assets
    // folder.
    const Placeholders names{{data.path, "DATA"}, {assetsDir(), "ASSETS"}};
    auto sink = [&](const std::string& line) {
      traceHash.text(fingerprintLine(line, names));
      // The separator keeps the division into lines part of the hash: ab then c does not hash the
      // same text as a then bc.
      traceHash.text("\n");
    };
    Played p = play(script, botOptions, data.path, options.trace.empty() ? nullptr : &traceFile, nullptr,
                    options.fingerprint ? std::function<void(const std::string&)>(sink) : nullptr);
    row.fingerprint = traceHash.hex();
    if (int e = traceFailure(options, traceFile, p.traceError)) {
      err << "sitecrew: cannot write trace '" << options.trace << "': " << std::strerror(e) << "\n";
      return 2;
    }
    row.ok = p.outcome.ok;
    row.message = p.outcome.message;
    row.frames = p.outcome.frames;
    row.wall = p.wallSeconds;
    // The time the level took against its limit: the scene of the last result, else the last
    // scene with a countdown, up to the end of the run.
    const Trace::SceneVisit* v = nullptr;
    // No break in either loop, so the last match is the one that stays. A scene with a result is
    // preferred over one that merely has a countdown.
    for (auto& s : p.visits)
      if (!s.result.empty()) v = &s;
    if (!v)
      for (auto& s : p.visits)
        if (s.countdown) v = &s;
    row.result = v && !v->result.empty() ? v->result : "-";
    if (v) {
      // Counts from the scene's load to its result, or to the end of the run if there was none.
      // Loaded at 2.0 s with a result at 47.5 s and a limit of 90 s, the row shows 45.5 / 90 s.
      double used = (v->result.empty() ? p.outcome.gameTime : v->resultAt) - v->loadedAt;
      char buf[64];
      if (v->countdown) std::snprintf(buf, sizeof buf, "%.1f / %.0f s", used, *v->countdown);
      else std::snprintf(buf, sizeof buf, "%.1f s", used);
      row.used = buf;
    } else {
      row.used = "-";
    }
    rows.push_back(row);
  }
  resetGameStatics();
  // The twelve levels first, then the bonus jobs, then whatever names no job.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    // Rows without a job number, those of unreadable scripts among them, get 1 << 20 = 1048576 as
    // their rank and so move to the end. The sort is stable, so equal ranks keep the order in
    // which the bots ran.
    auto rank = [](int job) { return job > 0 ? job : 1 << 20; };
    return rank(a.level) < rank(b.level);
  });

  // The column is as wide as the longest file name, and at least 4 to match the indent of short
  // names.
  std::size_t width = 4;
  for (auto& r : rows) width = std::max(width, r.file.size());
  char line[400];
  std::snprintf(line, sizeof line, "%5s  %-*s  %-6s  %-8s  %-15s  %9s  %8s\n", "level", static_cast<int>(width), "bot",
                "status", "result", "time used", "frames", "wall");
  out << line;
  int failed = 0;
  for (auto& r : rows) {
    failed += !r.ok;
    // Bonus jobs are kept as demo ids above a base number; taking the base off again gives the
    // label, so the third bonus job shows as B3.
    std::string level = BonusJobs::isBonusDemo(r.level) ? "B" + std::to_string(r.level - BonusJobs::kDemoBase)
                        : r.level > 0                   ? std::to_string(r.level)
                                                        : "-";
    std::snprintf(line, sizeof line, "%5s  %-*s  %-6s  %-8s  %-15s  %9ld  %6.2f s\n", level.c_str(),
                  static_cast<int>(width), r.file.c_str(), r.ok ? "pass" : "FAIL", r.result.c_str(), r.used.c_str(),
                  r.frames, r.wall);
    out << line;
  }
  // The messages follow the table on the error stream, so the table can be redirected on its own.
  for (auto& r : rows)
    if (!r.ok) err << "sitecrew: " << r.message << "\n";
  out << "sitecrew: " << rows.size() - failed << " of " << rows.size() << " bots passed\n";
  if (options.fingerprint) {
    out << "fingerprint math " << mathFingerprint() << "\n";
    out << "fingerprint physics " << physicsFingerprint().hash << "\n";
    for (auto& r : rows)
      out << "fingerprint " << std::filesystem::path(r.file).stem().string() << " " << r.fingerprint << "\n";
  }
  // One failed bot is enough for exit code 1, which lets a build step depend on the result.
  return failed ? 1 : 0;
}

}  // namespace sc
