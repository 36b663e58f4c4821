#include "tests/support/BotPlay.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/Trace.h"
#include "engine/Paths.h"
#include "platform/Engine.h"

namespace sc::test {

BotPlay::BotPlay(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/bots/level%02d.scn", level);
  std::ifstream in(assetsDir() + name);
  if (!in) throw std::runtime_error(std::string("no bot ") + name);
  bool started = false;
  Piece piece;
  for (std::string line; std::getline(in, line);) {
    std::string bare = line.substr(0, line.find('#'));
    bare.erase(0, bare.find_first_not_of(" \t"));
    if (!started) {
      started = bare.rfind("level_start", 0) == 0;
      continue;
    }
    piece.text += line + "\n";
    if (bare.rfind("arm_to", 0) == 0) {
      piece.armTo = bare;
      piece.drop = bare.find(" bring ") != std::string::npos;
      pieces.push_back(piece);
      piece = {};
    }
  }
  if (!piece.text.empty()) pieces.push_back(piece);
}

RunOutcome BotPlay::run(Engine& engine, Trace& trace, const std::string& text, float frameTime) {
  Script script;
  script.name = "bot piece";
  std::vector<ScriptError> errors;
  if (!parseScript(text, script, errors)) throw std::runtime_error(errors.front().message);
  ScenarioRunner runner(engine, trace);
  runner.frameTime = frameTime;
  return runner.run(script);
}

}  // namespace sc::test
