#include "app/Main.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/Runtime.h"
#include "app/Scenario.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "engine/Threads.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/PrefKeys.h"

namespace sc {

int runHeadless(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  if (!options.record.empty()) {
    err << "sitecrew: --record writes down a player's session in a window; a headless run has no player\n";
    return 2;
  }
  if (options.fingerprint && (!options.script.empty() || options.level > 0 || options.frames > 0)) {
    err << "sitecrew: --fingerprint plays the bots; it takes no --script, --level or --frames\n";
    return 2;
  }
  if (!options.script.empty()) return runScriptHeadless(options, dataDir, out, err);
  // Nothing asked for but a headless run: play the bots.
  if (options.level == 0 && options.bonus == 0 && options.frames < 0) return runBots(options, out, err);
  // Nothing here may open a browser window on a build machine.
  Runtime rt(options, dataDir, SystemApp::logOnly);
  for (const auto& [flag, given] :
       {std::pair{"--screenshot", !options.screenshot.empty()}, std::pair{"--trace", !options.trace.empty()}})
    if (given) err << "sitecrew: " << flag << " is not supported in headless runs yet; ignored\n";
  if (rt.registerScenes() == 0) {
    out << "sitecrew: no scenes are registered yet; nothing to run\n";
    return 0;
  }
  rt.storeStartJob();
  const std::string first = rt.firstScene();
  rt.engine().loadSceneNow(first);
  const int frames = options.frames > 0 ? options.frames : 600;
  for (int i = 0; i < frames && !rt.engine().quitRequested(); ++i) rt.engine().runFrames(1);
  out << "sitecrew: ran " << rt.engine().time().frameCount() << " frames of '" << first << "'\n";
  return 0;
}

int runMain(const std::vector<std::string>& args, WindowRunner window, std::ostream& out, std::ostream& err) {
  Options options;
  ParseResult parsed = parseOptions(args, options);
  if (!parsed.ok) {
    err << "sitecrew: " << parsed.error << "\n";
    return 2;
  }
  if (options.help) {
    out << usageText();
    return 0;
  }
  if (options.fingerprint && !options.headless) {
    err << "sitecrew: --fingerprint is for headless runs (add --headless)\n";
    return 2;
  }
  const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  std::string why;
  if (!prepareDataDir(dataDir, why)) {
    err << "sitecrew: data folder '" << dataDir << "' " << why << "\n";
    return 1;
  }
  // A bad scene or asset file stops the game before anything runs, with every problem listed. A
  // window opens while the files are checked (each takes tens of milliseconds, and neither needs
  // the other); the window backend asks for the verdict before it shows anything.
  if (!options.headless && window) {
    // Without a worker to check them beside the window, each scene file is checked as it loads.
    startGameFileCheck(!workersAreThreads());
    const int status = window(options, dataDir);
    waitForCheckWorker();  // the check is over before its files go, whichever way the window went
    return status;
  }
  startGameFileCheck();
  if (!gameFilesUsable(err)) return 3;
  return runHeadless(options, dataDir, out, err);
}

namespace {
// The last check: its verdict and the files it compiled, kept for the run it lets start.
struct FileCheck {
  std::mutex mutex;
  std::thread worker;
  std::function<bool()> deferred;  // the check where no worker runs it, a part a call (true: more)
  std::vector<std::string> problems;
  std::shared_ptr<CompiledSceneFiles> files;
};
FileCheck& fileCheck() {
  static FileCheck check;
  return check;
}

// Waits for a check still running, or runs one left for now; the caller holds the lock.
void joinCheck(FileCheck& c) {
  if (c.worker.joinable()) c.worker.join();
  if (auto part = std::move(c.deferred)) {
    c.deferred = nullptr;
    while (part()) {}
  }
}
}  // namespace

void startGameFileCheck(bool scenesWhenLoaded) {
  FileCheck& c = fileCheck();
  std::lock_guard lock(c.mutex);
  joinCheck(c);
  c.problems.clear();
  c.files = nullptr;
  // The check a part a call; the worker writes only what the lock's holders read after joining it.
  struct State {
    BehaviourRegistry registry;  // the assets alone need none: the scenes are compiled with the run's
    std::unique_ptr<SceneFilesCompile> compile;
  };
  auto part = [&c, scenesWhenLoaded, state = std::make_shared<State>()] {
    if (!state->compile) {
      if (!scenesWhenLoaded) registerGameBehaviours(state->registry);
      state->compile = std::make_unique<SceneFilesCompile>(state->registry, assetsDir(), scenesWhenLoaded);
      return true;
    }
    if (state->compile->step()) return true;
    auto files = state->compile->take();
    c.problems = files->problems;
    c.files = c.problems.empty() ? std::move(files) : nullptr;
    state->compile.reset();
    return false;
  };
  if (workersAreThreads()) {
    c.worker = startWorker([part] {
      while (part()) {}
    });
  } else {
    c.deferred = std::move(part);
  }
}

bool stepGameFileCheck() {
  FileCheck& c = fileCheck();
  std::lock_guard lock(c.mutex);
  if (!c.deferred) return false;
  if (c.deferred()) return true;
  c.deferred = nullptr;
  return false;
}

void waitForCheckWorker() {
  FileCheck& c = fileCheck();
  std::lock_guard lock(c.mutex);
  if (c.worker.joinable()) c.worker.join();
}

std::vector<std::string> gameFileProblems() {
  FileCheck& c = fileCheck();
  std::lock_guard lock(c.mutex);
  joinCheck(c);
  return c.problems;
}

std::vector<std::string> checkGameFiles() {
  startGameFileCheck();
  return gameFileProblems();
}

bool gameFilesUsable(std::ostream& err) {
  const std::vector<std::string> problems = gameFileProblems();
  if (problems.empty()) return true;
  for (auto& p : problems) err << "sitecrew: " << p << "\n";
  err << "sitecrew: the game's files have " << problems.size() << " problem(s); not starting\n";
  return false;
}

std::shared_ptr<CompiledSceneFiles> takeCheckedGameFiles() {
  FileCheck& c = fileCheck();
  std::lock_guard lock(c.mutex);
  joinCheck(c);
  auto files = std::move(c.files);
  c.files = nullptr;
  if (files && files->assetsDir != std::filesystem::path(assetsDir())) return nullptr;
  return files;
}

}  // namespace sc
