#pragma once
// Settings of the game that are not the player's: read from assets/settings.json. A missing or
// damaged file is not fatal; the built-in values stay and the log says why.
#include <string>

namespace sc {

class Log;

struct GameSettings {
  static constexpr const char* kDefaultStoreUrl = "https://sitecrew.example/store";

  // The store page that RateUs opens; only http(s) links are accepted.
  std::string storeUrl = kDefaultStoreUrl;
  // Seconds the main menu sits untouched before it plays a demo behind the title; 0: never.
  double attractSeconds = 40;

  // Parses the settings text into `out`; on failure `out` is untouched and `error` says why.
  static bool parse(const std::string& text, GameSettings& out, std::string& error);
  static bool loadFile(const std::string& path, GameSettings& out, std::string& error);
  // The file current() loads: the wiring of a run names settings.json of its assets folder.
  // Without one, current() keeps the built-in settings.
  static void setPath(std::string path);
  static const std::string& path();

  // The settings of this run, loaded from path() on first use; problems go to `log`.
  static GameSettings& current(Log* log = nullptr);
  // Replaces the settings of this run (tests, or a path given on the command line).
  static void setCurrent(const GameSettings& s);
  // Forgets the settings of this run (not the path); the next current() loads the file again.
  static void reset();
};

}  // namespace sc
