/*
 * Turns the argument list into an Options value through one table, which also supplies the help
 * text. Each row pairs an option's name with a function that checks a value and stores it in a
 * field, so parsing and help cannot disagree about which options exist. parseOptions looks up each
 * argument, fetches a value where the row asks for one, and calls the row's function. The first
 * mistake ends the parse with a one-line message, and the caller's Options are written only once
 * every argument was good.
 */
#include "app/Options.h"

#include <charconv>
#include <functional>

namespace sc {

namespace {

// Takes the whole string or nothing. from_chars skips no spaces and accepts no plus sign, so " 3"
// and "+3" fail; "12x" stops short of the end and fails; a number too large for int sets ec. On
// failure out keeps its value.
bool parseInt(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

struct OptionDef {
  const char* name;
  const char* value;  // null for a flag
  const char* help;
  std::function<bool(Options&, const std::string&, std::string&)> apply;
};

// The reason is only the tail of a message: parseOptions puts it after "expected ", so --level 13
// ends in "expected a whole number from 1 to 12". The range also keeps defaults apart from typed
// values: --level 0 is refused, so 0 still means none given.
std::function<bool(Options&, const std::string&, std::string&)> intIn(int Options::*field, int lo, int hi) {
  return [field, lo, hi](Options& o, const std::string& v, std::string& why) {
    if (parseInt(v, lo, hi, o.*field)) return true;
    why = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  };
}

std::function<bool(Options&, const std::string&, std::string&)> text(std::string Options::*field) {
  return [field](Options& o, const std::string& v, std::string& why) {
    if (v.empty()) {
      why = "a non-empty value";
      return false;
    }
    o.*field = v;
    return true;
  };
}

// The value is ignored, since parseOptions refuses an inline one for a row whose value is null.
std::function<bool(Options&, const std::string&, std::string&)> flag(bool Options::*field) {
  return [field](Options& o, const std::string&, std::string&) {
    o.*field = true;
    return true;
  };
}

// Built on the first call and not changed after, so the row pointer parseOptions holds stays
// valid. To be parsed and listed, a new option needs a row here and a field in Options. A line
// break inside a help text is followed by 24 spaces, the column where usageText starts the help.
const std::vector<OptionDef>& optionDefs() {
  static const std::vector<OptionDef> s = {
      {"--help", nullptr, "show this help and exit", flag(&Options::help)},
      {"--headless", nullptr, "run without a window (tests, bots)", flag(&Options::headless)},
      {"--data-dir", "DIR",
       "folder for saved progress, settings and analytics\n                        (default $XDG_DATA_HOME/sitecrew or "
       "~/.local/share/sitecrew)",
       text(&Options::dataDir)},
      {"--level", "N", "start level N (1 to 12) at once", intIn(&Options::level, 1, 12)},
      {"--bonus", "N", "start bonus job N (1 to 6) at once", intIn(&Options::bonus, 1, 6)},
      {"--verbose", nullptr, "print every log line", flag(&Options::verbose)},
      {"--frames", "N", "stop after N frames (headless runs stop after 600 by default)",
       intIn(&Options::frames, 1, 100000000)},
      {"--screenshot", "FILE", "save the last frame as a PNG image", text(&Options::screenshot)},
      {"--script", "FILE", "play the input script FILE", text(&Options::script)},
      {"--fingerprint", nullptr,
       "with --headless: play the bots, then print fingerprints of what this\n"
       "                        build computes (math, physics, each bot's trace), to compare builds",
       flag(&Options::fingerprint)},
      {"--trace", "FILE", "write a trace of the run to FILE", text(&Options::trace)},
      {"--record", "FILE",
       "write what the player does in the window to FILE, a script that\n"
       "                        replays it frame for frame (frames of a fixed 1/60 s)",
       text(&Options::record)},
      {"--ads", "on|off", "show the house adverts (default on)",
       [](Options& o, const std::string& v, std::string& why) {
         if (v == "on" || v == "off") {
           o.ads = v == "on";
           return true;
         }
         why = "on or off";
         return false;
       }},
      {"--fps", "N", "headless scripts and bots run frames of 1/N s (3 to 1000; default 60)",
       intIn(&Options::fps, 3, 1000)},
      {"--width", "W", "window width in pixels (default 1280)", intIn(&Options::width, 64, 16384)},
      {"--height", "H", "window height in pixels (default 720)", intIn(&Options::height, 64, 16384)},
      {"--fullscreen", nullptr, "fill the screen", flag(&Options::fullscreen)},
      {"--attract", "SECONDS",
       "seconds an untouched main menu waits before it plays a demo\n                        (0: never; default from "
       "the game settings)",
       intIn(&Options::attract, 0, 86400)},
  };
  return s;
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args, Options& out) {
  // Starts from the defaults, not from what out holds. When an option is repeated, the last one
  // wins.
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg, value;
    bool inlineValue = false;
    // Only an argument starting with two dashes is split, at its first equals sign: "--trace=a=b"
    // gives the name --trace and the value a=b, while "-h=1" stays whole and is unknown.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    if (name == "-h") name = "--help";
    const OptionDef* def = nullptr;
    for (auto& s : optionDefs())
      if (name == s.name) def = &s;
    if (!def) {
      if (arg.rfind("-", 0) == 0) return {false, "unknown option '" + name + "' (see --help)"};
      return {false, "unexpected argument '" + arg + "' (see --help)"};
    }
    if (def->value) {
      // The next argument is taken as the value whatever it looks like, and ++i keeps the loop
      // from reading it again as an option. "--level=" counts as an inline value that is empty,
      // which the row's check then refuses.
      if (!inlineValue) {
        if (i + 1 >= args.size()) return {false, "option '" + name + "' needs a value " + def->value};
        value = args[++i];
      }
      std::string why;
      if (!def->apply(o, value, why))
        return {false, "bad value '" + value + "' for option '" + name + "': expected " + why};
    } else {
      if (inlineValue) return {false, "option '" + name + "' takes no value"};
      std::string why;
      def->apply(o, value, why);
    }
  }
  out = o;
  return {};
}

std::string usageText() {
  std::string t = "Usage: sitecrew [options]\n\nSite Crew, a construction-vehicle mission game.\n\nOptions:\n";
  for (auto& s : optionDefs()) {
    std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : std::string());
    // Pads the name column to 24 characters: "  --frames N" is 12 long and gets 12 spaces. A name
    // that fills the column gets two spaces instead, so it never touches its help.
    if (left.size() < 24) left.resize(24, ' ');
    else left += "  ";
    t += left + s.help + "\n";
  }
  t += "\nExit status: 0 on success, 1 when the data folder cannot be used or a script or bot fails,\n"
       "2 for a bad command line or a script that does not parse, 3 when a scene or asset file\n"
       "has problems (each is listed).\n";
  return t;
}

}  // namespace sc
