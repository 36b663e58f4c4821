#pragma once
// A run a player shares: a recording of the game (app/Recorder.h, app/LevelRecorder.h), which
// names the version of the game's scenes it was played on in a line of its own,
//   # scenes 3f2a9c0d1e4b5a67
// (a hash of every scene, prefab, model and setting file the game reads). The same inputs play
// the same frames only on the same scenes, so a run of other scenes is refused before it plays
// (`sitecrew --script`, the browser's dropped file or link, a kept ghost) with a message that
// says so. A script without the line (a bot, a hand-written scenario) is not checked.
#include <optional>
#include <string>
#include <string_view>

namespace sc {

// The version of the scenes of the assets folder now (computed once per folder).
const std::string& scenesVersion();
// The line a recording carries, "# scenes VERSION".
std::string scenesLine();
// The version a run names, if it names one.
std::optional<std::string> runScenesVersion(std::string_view text);
// True when the run may play here; else `why` says what is wrong, in a sentence for the player.
bool runPlaysHere(std::string_view text, std::string& why);

}  // namespace sc
