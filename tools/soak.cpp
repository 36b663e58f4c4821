// soak: plays the game headless on random input for hours of game time and reports memory.
//
//   soak [--hours N] [--seed S] [--data-dir DIR] [--verbose]
//   (defaults: 1 hour, seed 1, a temporary folder; --verbose prints every tap and key)
//
// In spells of a minute, busy or calm, every frame of 1/60 s may tap a random active button or
// toggle of the scene (menus, level select, settings, pause and result panels: every button path
// in time), move a slider, hold or let go of pedals, arrows, operator pad buttons and keys. About
// one spell in three plays a level's bot instead (assets/bots, in turn, from its level start, on
// the soak's own store), so levels are won too and the writes a win makes are soaked; random play
// goes on from where the bot left the game.
// Buttons that quit the game are left alone; the game quitting anyway fails the run. A scene
// left with nothing to tap for a minute is a dead end: counted, named, and played on from the
// first scene. After each game hour it prints the frames, scene loads, taps and results so far,
// the bots played and won, the resident memory now and its peak. The same seed gives the same run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runtime.h"
#include "app/Scenario.h"
#include "app/Trace.h"
#include "engine/Paths.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "vehicle/DriveControls.h"
#include "vehicle/OperatorPad.h"

namespace {

using namespace sc;

// Resident and peak resident memory of this process, in MiB.
void memory(double& rss, double& peak) {
  rss = peak = 0;
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    auto kib = [&line] { return std::atof(line.c_str() + line.find(':') + 1) / 1024.0; };
    if (line.rfind("VmRSS:", 0) == 0) rss = kib();
    if (line.rfind("VmHWM:", 0) == 0) peak = kib();
  }
}

bool quits(const Button& b) {
  for (auto& binding : b.onClick)
    if (binding.handler == "Quit") return true;
  return false;
}

struct Widgets {
  std::vector<Ref<Button>> buttons;
  std::vector<Ref<Toggle>> toggles;
  std::vector<Ref<Slider>> sliders;
  std::vector<Ref<DriveButton>> drive;
  std::vector<Ref<PadButton>> pad;
};

void collect(GameObject& o, Widgets& w) {
  if (!o.activeSelf()) return;
  for (auto& b : o.getComponents<Button>())
    if (b->enabled() && b->interactable && !quits(*b)) w.buttons.push_back(b);
  for (auto& t : o.getComponents<Toggle>())
    if (t->enabled() && t->interactable) w.toggles.push_back(t);
  for (auto& s : o.getComponents<Slider>())
    if (s->enabled() && s->interactable) w.sliders.push_back(s);
  for (auto& d : o.getComponents<DriveButton>()) w.drive.push_back(d);
  for (auto& p : o.getComponents<PadButton>()) w.pad.push_back(p);
  Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i) collect(t.child(i).gameObject(), w);
}

struct Bot {
  Script script;
  int level = 0;
};

// The bots that can play from their level's start, in file name order; the level from the
// script's "# level N" line, else the number in its file name.
std::vector<Bot> loadBots() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(fs::path(assetsDir()) / "bots", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->path().extension() == ".scn") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<Bot> bots;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bot b;
    b.script.name = f.filename().string();
    std::vector<ScriptError> errors;
    if (!parseScript(text, b.script, errors) || b.script.levelStart < 0) continue;
    b.level = b.script.level;
    if (b.level <= 0) b.level = std::atoi(b.script.name.c_str() + b.script.name.find_first_of("0123456789"));
    if (b.level > 0) bots.push_back(std::move(b));
  }
  return bots;
}

constexpr KeyCode kKeys[] = {KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::LeftArrow, KeyCode::RightArrow,
                             KeyCode::W,       KeyCode::S,         KeyCode::A,         KeyCode::D,
                             KeyCode::Space,   KeyCode::Escape,    KeyCode::Tab,       KeyCode::Return};

}  // namespace

int main(int argc, char** argv) {
  double hours = 1;
  unsigned seed = 1;
  std::string dataDir;
  bool verbose = false;  // every tap and key, by frame
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--hours" && i + 1 < argc) hours = std::atof(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--data-dir" && i + 1 < argc) dataDir = argv[++i];
    else if (a == "--verbose") verbose = true;
    else {
      std::fprintf(stderr, "usage: soak [--hours N] [--seed S] [--data-dir DIR] [--verbose]\n");
      return 2;
    }
  }
  if (hours <= 0) {
    std::fprintf(stderr, "soak: --hours must be above 0\n");
    return 2;
  }
  // Saves fsync; a memory-backed folder keeps hours of taps from waiting on a disk.
  std::string temp;
  if (dataDir.empty()) {
    std::string base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    temp = base + "/sitecrew-soak-XXXXXX";
    if (!mkdtemp(temp.data())) {
      std::fprintf(stderr, "soak: cannot make a temporary folder: %s\n", std::strerror(errno));
      return 1;
    }
    dataDir = temp;
  }

  std::mt19937 rng(seed);
  auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };

  Options options;
  options.headless = true;
  Runtime rt(options, dataDir, SystemApp::logOnly);
  Engine& e = rt.engine();
  e.log().setEcho(false, false);
  long errors = 0, warnings = 0;
  e.log().addListener([&](const LogLine& l) {
    errors += l.level == LogLevel::Error;
    if (l.level == LogLevel::Error && errors <= 3) std::printf("soak: log error: %s\n", l.text.c_str());
    warnings += l.level == LogLevel::Warning;
  });
  long loads = 0;
  std::map<std::string, long> loadsOf;
  e.onSceneLoaded = [&](const std::string& name) {
    ++loads;
    ++loadsOf[name];
  };
  if (rt.registerScenes() == 0) {
    std::fprintf(stderr, "soak: no scenes\n");
    return 1;
  }
  e.loadSceneNow(rt.firstScene());

  // The bots play on the soak's engine and store: their `fresh` forgets nothing here.
  const std::vector<Bot> bots = loadBots();
  Trace trace(e);
  trace.setKeepLines(false);
  ScenarioRunner runner(e, trace);
  runner.firstScene = kLevelScene;
  runner.freshData = [] {};
  std::unique_ptr<ScenarioStepper> bot;
  std::size_t nextBot = 0;
  bool botDue = false;
  long botRuns = 0, botWins = 0, botFailures = 0;

  const long framesPerHour = 3600L * 60;
  const long total = static_cast<long>(hours * static_cast<double>(framesPerHour));
  long taps = 0, complete = 0, gameover = 0, deadEnds = 0, lastWidgets = 0;
  bool hadResult = false, busy = true;
  const auto start = std::chrono::steady_clock::now();
  std::printf("%5s  %9s  %7s  %7s  %9s  %8s  %6s  %6s  %8s  %8s  %7s\n", "hour", "frames", "loads", "taps", "complete",
              "gameover", "bots", "won", "rss MiB", "peak MiB", "wall s");
  for (long f = 1; f <= total; ++f) {
    Input& in = e.input();
    in.beginFrame();
    // Busy spells of quick taps, calm ones long enough for a countdown to run out, and bots.
    if (f % 3600 == 1 && !bot) {
      botDue = !bots.empty() && chance(1.0 / 3);
      busy = !botDue && chance(0.5);
      if (botDue) {
        // The bot will have the controls: nothing the random play held stays held.
        for (KeyCode k : kKeys) in.setKey(k, false, InputSource::Keyboard);
        OperatorPad::releaseAll(in);
      }
    }
    if (bot) {
      if (!bot->finished()) bot->beforeFrame();
    } else if (e.hasActiveScene() && !botDue) {
      Widgets w;
      if (chance(busy ? 1.0 / 20 : 1.0 / 900)) {  // look for widgets a few times a second, as a player's eye would
        for (GameObject* r : e.scene().roots()) collect(*r, w);
        const std::size_t n = w.buttons.size() + w.toggles.size() + w.sliders.size();
        // A scene with nothing left to tap is a dead end a player could only leave by closing
        // the game: count it, say where, and start again from the first scene.
        if (n > 0) lastWidgets = f;
        else if (f - lastWidgets > 60 * 60) {
          if (++deadEnds <= 3)
            std::printf("soak: dead end at frame %ld: nothing to tap in %s for a minute; starting again\n", f,
                        e.scene().name().c_str());
          e.loadScene(rt.firstScene());
          lastWidgets = f;
        }
        if (n > 0 && chance(0.5)) {
          std::size_t k = pick(n);
          ++taps;
          if (k < w.buttons.size()) {
            Ref<Button> b = w.buttons[k];
            if (verbose) std::printf("frame %ld tap %s\n", f, b->gameObject().path().c_str());
            e.postToMainThread([b] {
              if (Button* p = b.tryGet()) p->click();
            });
          } else if ((k -= w.buttons.size()) < w.toggles.size()) {
            Ref<Toggle> t = w.toggles[k];
            if (verbose) std::printf("frame %ld toggle %s\n", f, t->gameObject().path().c_str());
            e.postToMainThread([t] {
              if (Toggle* p = t.tryGet()) p->tap();
            });
          } else {
            Slider& s = *w.sliders[k - w.toggles.size()];
            s.setValue(std::uniform_real_distribution<float>(s.minValue(), s.maxValue())(rng), true);
          }
        }
        for (auto& d : w.drive)
          if (chance(0.3)) d->setHeld(!d->held());
        for (auto& p : w.pad)
          if (chance(0.2)) OperatorPad::setHeld(in, *p, !OperatorPad::held(in, p->key));
      }
      if (chance(1.0 / 30)) {
        KeyCode k = kKeys[pick(std::size(kKeys))];
        // Esc in the menu quits the game; a player who does that is not soaking it.
        bool menu = e.scene().name() == "MainMenu";
        if (!(menu && k == KeyCode::Escape)) {
          in.setKey(k, !in.getKey(k), InputSource::Keyboard);
          if (verbose) std::printf("frame %ld key %d %d\n", f, static_cast<int>(k), in.getKey(k));
        }
      }
    }
    e.frame(1.0f / 60);
    e.audioEvents().clear();
    // A bot starts once a frame without random input has run what that input asked for (taps
    // posted, a scene load), on its level as a player who picked it from the list.
    if (botDue && !bot) {
      botDue = false;
      const Bot& b = bots[nextBot++ % bots.size()];
      if (verbose) std::printf("frame %ld bot %s\n", f, b.script.name.c_str());
      ++botRuns;
      // As the level list leaves it: the level chosen, the game running, the level loaded.
      e.prefs().setInt(PrefKeys::Level, b.level);
      e.time().setTimeScale(1);
      e.loadSceneNow(kLevelScene);
      bot = std::make_unique<ScenarioStepper>(runner, b.script, ScenarioStepper::From::LevelStart);
      lastWidgets = f;
    } else if (bot) {
      if (!bot->finished()) bot->afterFrame();
      if (bot->finished()) {
        // Won is the level's result; a bot's last checks may differ on a store the soak has
        // played on for hours (its progress already higher, say).
        if (trace.result() == "complete") ++botWins;
        else if (++botFailures <= 3) std::printf("soak: bot failed: %s\n", bot->outcome().message.c_str());
        bot.reset();
      }
    }
    if (GameManagerScript* gm = GameManagerScript::Instance.tryGet(); gm && e.hasActiveScene()) {
      bool result = (gm->LevelComplete.tryGet() && gm->LevelComplete->activeInHierarchy()) ||
                    (gm->LevelComplete_Operator.tryGet() && gm->LevelComplete_Operator->activeInHierarchy());
      bool over = (gm->GameOver.tryGet() && gm->GameOver->activeInHierarchy()) ||
                  (gm->GameOver_Operator.tryGet() && gm->GameOver_Operator->activeInHierarchy());
      if ((result || over) && !hadResult) (result ? complete : gameover) += 1;
      hadResult = result || over;
    }
    if (e.quitRequested()) {  // no quit button is tapped; a quit here is a fault of the game
      std::printf("soak: the game quit at frame %ld\n", f);
      return 1;
    }
    if (f % framesPerHour == 0 || f == total) {
      double rss, peak;
      memory(rss, peak);
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%5.1f  %9ld  %7ld  %7ld  %9ld  %8ld  %6ld  %6ld  %8.1f  %8.1f  %7.0f\n",
                  static_cast<double>(f) / framesPerHour, f, loads, taps, complete, gameover, botRuns, botWins, rss,
                  peak, wall);
      std::fflush(stdout);
    }
  }
  for (auto& [name, n] : loadsOf) std::printf("soak: %s loaded %ld times\n", name.c_str(), n);
  std::printf("soak: %.1f game hours, seed %u: %ld log errors, %ld warnings, %ld dead ends\n", hours, seed, errors,
              warnings, deadEnds);
  std::printf("soak: %ld levels completed, %ld of them by the %ld bots played (%ld did not win)\n", complete, botWins,
              botRuns, botFailures);
  if (!temp.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
  }
  return 0;
}
