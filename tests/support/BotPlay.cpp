/*
 * Splits a bot script into pieces that end at moments worth checking, and plays such text on an
 * engine. The `level_start` line itself is dropped with all before it, so the level must be open
 * before the first piece runs. Pieces are played in order, each going on from the state the last
 * one left in the engine.
 */
#include "tests/support/BotPlay.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/Trace.h"
#include "engine/Paths.h"
#include "platform/Engine.h"

namespace sc::test {

namespace {
std::string levelBot(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d.scn", level);
  return name;
}
}  // namespace

BotPlay::BotPlay(int level) : BotPlay(levelBot(level)) {}

BotPlay::BotPlay(const std::string& bot) {
  std::ifstream in(assetsDir() + "/bots/" + bot);
  if (!in) throw std::runtime_error("no bot " + bot);
  bool started = false, anyArm = false;
  Piece piece;
  // Closes the current piece and starts an empty one; with no text gathered, as between two
  // adjacent `arm_to` lines, nothing is pushed.
  auto cut = [&](Moment m) {
    piece.moment = m;
    if (!piece.text.empty()) pieces.push_back(piece);
    piece = {};
  };
  for (std::string line; std::getline(in, line);) {
    std::string bare = line.substr(0, line.find('#'));
    // On a blank or comment-only line the search gives npos, and erase then empties the string.
    bare.erase(0, bare.find_first_not_of(" \t"));
    if (!started) {
      started = bare.rfind("level_start", 0) == 0;
      continue;
    }
    if (bare.rfind("arm_to", 0) == 0) {
      // Only the text before the first `arm_to` ends in Stand; later stretches between arm moves
      // get None.
      cut(anyArm ? Moment::None : Moment::Stand);
      anyArm = true;
      piece.text = line + "\n";
      cut(bare.find(" bring ") != std::string::npos ? Moment::Drop : Moment::Pick);
      continue;
    }
    piece.text += line + "\n";
  }
  cut(Moment::None);
}

std::string BotPlay::all() const {
  std::string out;
  for (const Piece& p : pieces) out += p.text;
  return out;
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

const char* momentName(BotPlay::Moment m) {
  switch (m) {
    case BotPlay::Moment::Stand: return "stand";
    case BotPlay::Moment::Pick: return "pick-up";
    case BotPlay::Moment::Drop: return "drop";
    case BotPlay::Moment::None: break;
  }
  return "-";
}

}  // namespace sc::test
