#pragma once
// The program: command line, data folder, then one call into a backend.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"

namespace sc {

struct CompiledSceneFiles;

namespace client {
// The window backend (client/); returns the exit status.
int runWindow(const Options& options, const std::string& dataDir);
}  // namespace client

using WindowRunner = int (*)(const Options& options, const std::string& dataDir);

// Headless: no window, fixed frame time; returns the exit status.
int runHeadless(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err);

// Everything main() does. `window` is null when the build has no window backend; headless runs
// are used then. Exit status: 0 done, 1 the data folder cannot be used (or a script or bot failed),
// 2 a bad command line (or a script that does not parse), 3 a scene or asset file with problems.
// Every problem of the game's scene and asset files (empty when they are good). Good files stay
// compiled for the run that follows (takeCheckedGameFiles), so start-up compiles them once.
std::vector<std::string> checkGameFiles();
// The same check on a worker; gameFileProblems() waits for its verdict. Where there are no
// threads (the browser) the check runs when its verdict is first asked for, so start-up can
// show something first. With scenesWhenLoaded it checks the asset file and leaves each scene file
// to its first load (the run's Runtime::registerScenes), where its problems stop the game.
void startGameFileCheck(bool scenesWhenLoaded = false);
// Where the check waits to be asked for (no threads), does a part of it (the asset file's
// entries, a model, a scene), so a caller can yield between parts; true while parts are left.
// False at once where a worker runs it.
bool stepGameFileCheck();
std::vector<std::string> gameFileProblems();
// Waits for a check running on a worker, leaving one that waits to be asked for (the browser's
// start-up runs it after main has returned).
void waitForCheckWorker();
// Waits for the check; on problems lists each on `err` and returns false (exit status 3).
bool gameFilesUsable(std::ostream& err);
// What the last good check compiled, once (waiting for a check still running); null when there
// is none (or it was taken).
std::shared_ptr<CompiledSceneFiles> takeCheckedGameFiles();

int runMain(const std::vector<std::string>& args, WindowRunner window, std::ostream& out, std::ostream& err);

}  // namespace sc
