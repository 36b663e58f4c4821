/*
 * Turns a JSON settings file into one process-wide settings object, loaded on first use. current()
 * calls loadFile(), which reads the text and hands it to parse(); the outcome, good or bad, is
 * cached until reset() or setCurrent(). Call setPath() before the first current(), because a
 * cached object is not reloaded when the path changes.
 */
#include "gameplay/GameSettings.h"

#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace sc {

namespace {
std::optional<GameSettings> gCurrent;

bool isHttpLink(const std::string& s) {
  return (s.rfind("http://", 0) == 0 && s.size() > 7) || (s.rfind("https://", 0) == 0 && s.size() > 8);
}
}  // namespace

bool GameSettings::parse(const std::string& text, GameSettings& out, std::string& error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    error = "expected a JSON object at the top";
    return false;
  }
  // Work on a copy, so a bad second key cannot leave the first one applied; absent keys keep the
  // values `out` came with.
  GameSettings s = out;
  if (auto it = j.find("storeUrl"); it != j.end()) {
    if (!it->is_string()) {
      error = "/storeUrl: expected a string";
      return false;
    }
    std::string url = it->get<std::string>();
    if (!isHttpLink(url)) {
      error = "/storeUrl: expected an http:// or https:// link, got '" + url + "'";
      return false;
    }
    s.storeUrl = std::move(url);
  }
  if (auto it = j.find("attractSeconds"); it != j.end()) {
    if (!it->is_number() || it->get<double>() < 0) {
      error = "/attractSeconds: expected a number of seconds, 0 or more";
      return false;
    }
    s.attractSeconds = it->get<double>();
  }
  out = std::move(s);
  return true;
}

bool GameSettings::loadFile(const std::string& path, GameSettings& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!parse(ss.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

namespace {
std::string& settingsPath() {
  static std::string p;
  return p;
}
}  // namespace

void GameSettings::setPath(std::string path) { settingsPath() = std::move(path); }
const std::string& GameSettings::path() { return settingsPath(); }

GameSettings& GameSettings::current(Log* log) {
  if (!gCurrent) {
    GameSettings s;
    std::string error;
    if (!path().empty() && !loadFile(path(), s, error) && log)
      log->warn("game settings: " + error + "; using the built-in settings");
    // Stored even after a failed load, so the file is tried once, not on each call.
    gCurrent = s;
  }
  return *gCurrent;
}

void GameSettings::setCurrent(const GameSettings& s) { gCurrent = s; }

void GameSettings::reset() { gCurrent.reset(); }

}  // namespace sc
