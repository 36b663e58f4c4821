// The ghost of a best run, from end to end without a window: every level attempt is written down
// from its scene's load, a best run is kept (whole or not at all), and the next attempt has it
// played beside the player, in step with the player's clock, without touching the player's run.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Fingerprint.h"
#include "app/Ghost.h"
#include "app/GhostStore.h"
#include "app/LevelRecorder.h"
#include "app/Main.h"
#include "app/RunFile.h"
#include "app/Runtime.h"
#include "app/Scenario.h"
#include "app/Trace.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/PrefsFile.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Services.h"
#include "tests/engine/TempDir.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

Script bot(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/bots/level%02d.scn", level);
  Script s;
  std::vector<ScriptError> errors;
  const std::string file = assetsDir() + name;
  EXPECT_TRUE(parseScript(test::readText(file), s, errors)) << file;
  s.name = file;
  return s;
}

// A player's run of a script in a runtime of the game's own (its preferences on disk, as the
// window's), each frame handed to `around` to run.
struct PlayerRun {
  test::TempDir dir;
  Runtime rt{Options{}, dir.path, SystemApp::logOnly};
  Trace trace{rt.engine()};
  ScenarioRunner runner{rt.engine(), trace};
  PlayerRun() {
    resetGameStatics();
    BannerView::setNextId(1);  // the banners' ids, which log lines show, as a new process has them
    rt.engine().log().setEcho(false, false);
    rt.registerScenes();
    runner.firstScene = rt.firstScene();
    runner.freshData = [this] { dynamic_cast<MemoryPrefs&>(rt.prefs()).clear(); };
  }
  ~PlayerRun() { resetGameStatics(); }
  RunOutcome play(const Script& s, const std::function<void()>& frame) {
    runner.frameDriver = [this, frame](const std::function<void()>& feed) {
      rt.engine().input().beginFrame();
      feed();
      frame();
      rt.engine().audioEvents().clear();
    };
    return runner.run(s);
  }
  void frame() { rt.engine().frame(ScenarioRunner::kFrameTime); }
  // The trace as two runs of it compare: no wall clock, no data folder.
  std::vector<std::string> comparable() const {
    std::vector<std::string> out;
    for (auto& l : trace.lines()) out.push_back(fingerprintLine(l, {{dir.path, "DATA"}}));
    return out;
  }
};

TEST(LevelRecorder, ABestRunIsKeptAndReplaysToTheSameState) {
  std::string kept, stateThen;
  int keptLevel = 0, calls = 0;
  {
    PlayerRun p;
    LevelRecorder levels(p.rt.engine(), p.rt.prefs());
    levels.onBest = [&](int level, const std::string& text) {
      ++calls;
      keptLevel = level;
      kept = text;
      stateThen = sceneStateHash(p.rt.engine());
    };
    // Through the menu into level 1 and on to its end; the recording starts at the level's load.
    RunOutcome r = p.play(bot(1), [&] {
      levels.beforeFrame();
      p.frame();
      levels.afterFrame();
    });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(levels.level(), 1);
  }
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(keptLevel, 1);
  EXPECT_NE(kept.find("load City_Scene"), std::string::npos);
  EXPECT_EQ(kept.find("MainMenu"), std::string::npos) << "the menu is not part of the level's run";
  EXPECT_NE(kept.find(scenesLine()), std::string::npos) << "it names the scenes it was played on";

  // The kept run on its own, as a new process plays it: to the same end, object for object.
  test::TempDir out;
  std::ofstream(out / "run.scn") << kept;
  std::ostringstream so, se;
  resetGameStatics();
  ASSERT_EQ(
      runMain({"--headless", "--script", out / "run.scn", "--trace", out / "trace.jsonl", "--data-dir", out / "data"},
              nullptr, so, se),
      0)
      << se.str();
  resetGameStatics();
  std::istringstream lines(test::readText(out / "trace.jsonl"));
  std::string last;
  for (std::string l; std::getline(lines, l);) last = l;
  EXPECT_EQ(nlohmann::json::parse(last)["state"], stateThen);
}

// The level's own bot, kept as its best run, raced by the same bot: at the same time since the
// level loaded the ghost's vehicle is where the player's is, bit for bit.
TEST(Ghost, RacesInStepWithThePlayerAndChangesNoTrace) {
  std::vector<std::string> without;
  {
    PlayerRun p;
    ASSERT_TRUE(p.play(bot(1), [&] { p.frame(); }).ok);
    without = p.comparable();
  }
  PlayerRun p;
  GhostStore store(p.dir.path, nullptr);
  ASSERT_TRUE(store.save(1, test::readText(assetsDir() + "/bots/level01.scn")));
  store.flush();
  GhostRunner ghost(p.rt, Options{}, store);
  int same = 0, apart = 0, shown = 0;
  RunOutcome r = p.play(bot(1), [&] {
    p.frame();
    ghost.afterPlayerFrame();
    if (!ghost.showing()) return;
    ++shown;
    Ref<DrivingController> mine = DrivingController::current();
    GameObject* theirs = ghost.vehicle();
    const auto& visits = p.trace.visits();
    const double levelTime = p.rt.engine().time().time() - visits.back().loadedAt;
    if (!mine.valid() || !theirs || ghost.time() < 0 || std::abs(ghost.time() - levelTime) > 1e-6) return;
    (mine->gameObject().name() == theirs->name() && mine->transform().position() == theirs->transform().position()
         ? same
         : apart)++;
  });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(same, 3000) << "the ghost should be in step for most of the level (" << shown << " frames shown)";
  EXPECT_EQ(apart, 0);
  const std::vector<std::string> with = p.comparable();
  for (std::size_t i = 0; i < std::min(with.size(), without.size()); ++i)
    ASSERT_EQ(with[i], without[i]) << "the ghost changed the player's run at line " << i + 1;
  EXPECT_EQ(with.size(), without.size());
}

TEST(Ghost, TheSettingAndAMissingRunLeaveItOut) {
  for (auto [setting, keep, shows] :
       {std::tuple{1, true, true}, std::tuple{0, true, false}, std::tuple{1, false, false}}) {
    SCOPED_TRACE("sc.ghost " + std::to_string(setting) + (keep ? ", a run kept" : ", none kept"));
    PlayerRun p;
    GhostStore store(p.dir.path, &p.rt.engine().log());
    if (keep) store.save(2, test::readText(assetsDir() + "/bots/level02.scn"));
    GhostRunner ghost(p.rt, Options{}, store);
    p.rt.prefs().setInt(PrefKeys::Level, 2);
    p.rt.prefs().setInt(PrefKeys::Ghost, setting);
    p.rt.engine().loadSceneNow("City_Scene");
    for (int i = 0; i < 5; ++i) {
      p.frame();
      ghost.afterPlayerFrame();
    }
    EXPECT_EQ(ghost.showing(), shows);
    // Back to the menu: the ghost goes with the level.
    p.rt.engine().loadSceneNow("MainMenu");
    p.frame();
    ghost.afterPlayerFrame();
    EXPECT_FALSE(ghost.showing());
  }
}

// A run names the scenes it was played on; on the command line one of other scenes is refused
// before it plays, with a word that says why.
TEST(RunFile, ARunOfOtherScenesIsRefusedBeforeItPlays) {
  EXPECT_EQ(scenesVersion().size(), 16u);
  test::TempDir dir;
  struct Case {
    std::string head;
    int status;
  };
  for (const Case& c : {Case{"", 0}, Case{scenesLine() + "\n", 0}, Case{"# scenes 0123456789abcdef\n", 2}}) {
    SCOPED_TRACE(c.head);
    std::ofstream(dir / "run.scn") << c.head << "wait 0.1\n";
    std::ostringstream out, err;
    resetGameStatics();
    EXPECT_EQ(runMain({"--headless", "--script", dir / "run.scn", "--data-dir", dir / "data"}, nullptr, out, err),
              c.status);
    if (c.status) {
      EXPECT_NE(err.str().find("another version of the game's scenes"), std::string::npos) << err.str();
    }
  }
  resetGameStatics();
}

// File steps that fail on request.
struct FailingOps : PosixFileOps {
  int failRename = 0, failWrite = 0;
  int rename(const std::string& from, const std::string& to) override {
    return failRename ? failRename : PosixFileOps::rename(from, to);
  }
  int write(int fd, const char* data, std::size_t size) override {
    return failWrite ? failWrite : PosixFileOps::write(fd, data, size);
  }
};

TEST(GhostStore, ARunIsKeptWholeOrNotAtAll) {
  test::TempDir dir;
  Log log;
  log.setEcho(false, false);
  auto ops = std::make_shared<FailingOps>();
  GhostStore store(dir.path, &log, ops);
  EXPECT_FALSE(store.load(3)) << "none kept yet";
  ASSERT_TRUE(store.save(3, "wait 1\n"));
  EXPECT_EQ(store.load(3), "wait 1\n");
  // A write or a rename that fails leaves the run kept before, and no temporary file.
  for (int* fail : {&ops->failWrite, &ops->failRename}) {
    *fail = ENOSPC;
    store.save(3, "wait 2\n");
    store.flush();
    *fail = 0;
    EXPECT_EQ(store.load(3), "wait 1\n");
    EXPECT_FALSE(std::filesystem::exists(store.path(3) + ".tmp"));
  }
  // A run too long to keep is refused; the old one stays.
  EXPECT_FALSE(store.save(3, std::string(GhostStore::kMaxBytes + 1, '#')));
  EXPECT_EQ(store.load(3), "wait 1\n");
  int warnings = 0;
  for (auto& l : log.lines()) warnings += l.level == LogLevel::Warning;
  EXPECT_EQ(warnings, 3);
}

}  // namespace
}  // namespace sc
