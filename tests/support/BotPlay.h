#pragma once
// A level's bot played in pieces on a rig that has opened its level: the bot's commands from its
// `level_start` line on, cut round each `arm_to`, so a test can look at the game at the moments
// that matter: the crane has just stood (before the first arm_to), has just picked a load up (after
// an arm_to to a pickup) or has just brought it into its place (after one that brings the load).
//
//   Trace trace(rig.engine);                // before the level opens: it sees the scene load
//   rig.open();
//   for (auto& piece : BotPlay(level).pieces) {
//     RunOutcome r = BotPlay::run(rig.engine, trace, piece.text);
//     if (piece.moment == BotPlay::Moment::Drop) ...
//   }
#include <string>
#include <vector>

#include "app/Scenario.h"

namespace sc {
class Engine;
class Trace;
}  // namespace sc

namespace sc::test {

struct BotPlay {
  // What has just happened when a piece ends.
  enum class Moment { None, Stand, Pick, Drop };
  struct Piece {
    std::string text;  // the commands, one a line
    Moment moment = Moment::None;
  };
  explicit BotPlay(int level);               // reads assets/bots/levelNN.scn
  explicit BotPlay(const std::string& bot);  // reads assets/bots/<bot>, e.g. "bonus06.scn"
  std::vector<Piece> pieces;
  // The whole bot from its level's start.
  std::string all() const;
  // Plays commands at `frameTime` a frame; their outcome.
  static RunOutcome run(Engine& engine, Trace& trace, const std::string& text,
                        float frameTime = ScenarioRunner::kFrameTime);
};

const char* momentName(BotPlay::Moment m);

}  // namespace sc::test
