#pragma once
// The command line of sitecrew.
#include <string>
#include <vector>

namespace sc {

struct Options {
  bool headless = false;
  std::string dataDir;  // empty: the default data folder
  int level = 0;        // 0: none given; else 1..12, stored as "Level" before the game scene
  int bonus = 0;        // 0: none given; else bonus job 1..6, stored as sc.bonusJob likewise
  bool verbose = false;
  int frames = -1;  // -1: run until quit
  std::string screenshot;
  std::string script;
  std::string trace;
  std::string record;  // a window session written down as a scenario that replays it
  bool ads = true;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  int fps = 60;              // headless scripts and bots: frames of 1/fps s
  int attract = -1;          // seconds before the idle menu's demo; -1: the game settings' value
  bool fingerprint = false;  // headless: the bots, then fingerprints of what this build computes
  bool help = false;
};

struct ParseResult {
  bool ok = true;
  std::string error;  // one line naming the option, when not ok
};

// Parses the arguments after the program name. Values may follow as the next argument or after
// "=" ("--level 3", "--level=3").
ParseResult parseOptions(const std::vector<std::string>& args, Options& out);
// The --help text.
std::string usageText();

}  // namespace sc
