#pragma once
// A level's bot played in pieces on a rig that has opened its level: the bot's commands from its
// `level_start` line on, cut before each `arm_to`, so a test can look at the game between them
// (where the crane stands, has just picked a load up, has just brought it to its place).
//
//   Trace trace(rig.engine);                // before the level opens: it sees the scene load
//   rig.open();
//   BotPlay bot(level);                     // reads assets/bots/levelNN.scn
//   for (auto& piece : bot.pieces) { RunOutcome r = BotPlay::run(rig.engine, trace, piece.text); ... }
#include <string>
#include <vector>

#include "app/Scenario.h"

namespace sc {
class Engine;
class Trace;
}  // namespace sc

namespace sc::test {

struct BotPlay {
  struct Piece {
    std::string text;   // the commands, one a line
    std::string armTo;  // the arm_to line it ends with ("" for the last piece)
    bool drop = false;  // that arm_to brings the load to its place (else it is a pickup)
  };
  explicit BotPlay(int level);
  std::vector<Piece> pieces;
  // Plays one piece at `frameTime` a frame; its outcome.
  static RunOutcome run(Engine& engine, Trace& trace, const std::string& text,
                        float frameTime = ScenarioRunner::kFrameTime);
};

}  // namespace sc::test
