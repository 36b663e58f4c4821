// sitecrew --headless with a script or with the bots, run as main() runs it; and determinism:
// the same script twice gives the same trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "engine/BulletWorld.h"
#include "engine/PrefsFile.h"
#include "tests/engine/TempDir.h"
#include "tests/scenario/ScenarioFixture.h"
#include "tests/support/PrefabVehicles.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

using namespace test;
using Args = std::vector<std::string>;

// Sets an environment variable for one scope.
class EnvAt {
 public:
  // The old value is copied into old_ before setenv runs, because the pointer getenv returns may
  // no longer hold afterwards. A variable that was not set leaves old_ empty, which the destructor
  // tells apart from one that was set to an empty text.
  EnvAt(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that did not exist before is removed rather than set to an empty text, so later
  // tests in this process find the environment as it was.
  ~EnvAt() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must live as long as the object; the uses here pass
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct Outcome {
  int status;
  std::string out, err;
};
// The run happens inside the test's own process, so it sees the variables set through EnvAt, and
// its exit status comes back as a value.
Outcome sitecrew(const Args& args) {
  std::ostringstream out, err;
  int s = runMain(args, nullptr, out, err);
  return {s, out.str(), err.str()};
}

// The parser throws on a line that is blank or not JSON, so a malformed trace fails the test that
// reads it without a check of its own.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// An assets folder with a menu scene holding a countdown of 2:30 (148 s of its 59-second minutes).
class Headless : public ::testing::Test {
 protected:
  TempDir dir;
  // Optional because the folder must be filled before the variable points to it. Declared after
  // dir, it is destroyed first, so SC_ASSETS has its old value back before the folder object goes.
  std::optional<EnvAt> assets;
  void SetUp() override {
    resetGameStatics();
    std::filesystem::create_directories(dir / "assets/scenes");
    writeText(dir / "assets/assets.json", "{}");
    writeText(dir / "assets/scenes/MainMenu.json", R"({"objects": [{"name": "Menu", "children": [
      {"name": "Countdown", "components": [{"type": "Text"}, {"type": "Timer", "minutes": 2, "seconds": 30}]}]}]})");
    assets.emplace("SC_ASSETS", dir / "assets");
  }
  void TearDown() override { resetGameStatics(); }
  // Returns the full path, which is also what the program prints in front of the line number when
  // a script given with --script fails.
  std::string script(const std::string& name, const std::string& text) {
    writeText(dir / name, text);
    return dir / name;
  }
};

TEST_F(Headless, AScriptThatPassesWritesItsTraceAndItsPrefs) {
  std::string s = script("ok.scn", "set pref Volume 0.5\nwait 0.5\nexpect scene MainMenu\n");
  Outcome o = sitecrew({"--headless", "--script", s, "--trace", dir / "t.jsonl", "--data-dir", dir / "data"});
  EXPECT_EQ(o.status, 0) << o.err;
  // Waiting 0.5 s at 60 frames a second makes 30 frames; the set and expect lines take none, or
  // the count here would be higher.
  EXPECT_EQ(o.out, "sitecrew: " + s + " passed: 30 frames, 0.50 s of game time\n");
  auto lines = jsonLines(readText(dir / "t.jsonl"));
  // Stops the test on a short trace, since front() and back() below may not be called on an empty
  // vector.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front()["kind"], "run");
  EXPECT_EQ(lines.back()["kind"], "end");
  EXPECT_EQ(lines.back()["frames"], 30);
  // The checks in the loop run only for scene lines; without this flag a trace with no such line
  // would pass.
  bool sawScene = false;
  for (auto& j : lines)
    if (j["kind"] == "scene") {
      sawScene = true;
      EXPECT_EQ(j["name"], "MainMenu");
      // Two minutes of 59 seconds and 30 more: 2 * 59 + 30 = 148.
      EXPECT_EQ(j["countdown"], 148.0);
    }
  EXPECT_TRUE(sawScene);
  EXPECT_NE(readText(dir / "data/prefs.json").find(R"("k":"Volume")"), std::string::npos);
}

TEST_F(Headless, FailuresAndBadScriptsHaveTheirExitStatus) {
  // Status 1 means that the script ran and an expectation failed; status 2, in the cases after it,
  // means that the run could not be carried out as asked.
  Outcome failed = sitecrew({"--headless", "--script", script("f.scn", "wait 0.1\nexpect active Nope\nwait 1\n"),
                             "--data-dir", dir / "data"});
  EXPECT_EQ(failed.status, 1);
  // The whole text is compared, so the line after the failed one may add nothing to it.
  EXPECT_EQ(failed.err,
            "sitecrew: " + (dir / "f.scn") + ":2: expect active Nope: no object 'Nope' in scene 'MainMenu'\n");

  Outcome bad =
      sitecrew({"--headless", "--script", script("b.scn", "bogus\nwait 1\nwait x\n"), "--data-dir", dir / "data"});
  EXPECT_EQ(bad.status, 2);
  // Both bad lines are reported in one go, and without the "sitecrew: " that stands before a
  // failure while running.
  EXPECT_EQ(bad.err,
            (dir / "b.scn") + ":1: unknown command 'bogus'\n" + (dir / "b.scn") + ":3: bad number 'x' for seconds\n");

  Outcome missing = sitecrew({"--headless", "--script", dir / "none.scn", "--data-dir", dir / "data"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read script '" + (dir / "none.scn") + "'"), std::string::npos) << missing.err;

  // The folder no/such is not there, so the trace cannot be opened. The script itself is good,
  // which leaves the trace as the only cause of the status.
  Outcome noTrace = sitecrew({"--headless", "--script", script("w.scn", "wait 1\n"), "--trace", dir / "no/such/t.jsonl",
                              "--data-dir", dir / "data"});
  EXPECT_EQ(noTrace.status, 2);
  EXPECT_NE(noTrace.err.find("cannot write trace"), std::string::npos) << noTrace.err;
}

// Files the run cannot use end it with one line and exit status 2: a script that is a device or
// too large, a trace that cannot be written (a full disk).
TEST_F(Headless, ScriptsAndTracesThatCannotBeUsedAreOneLineAndStatusTwo) {
  // One byte over the limit is the smallest size that must be refused. Made of '#', the text would
  // otherwise be one long comment, so no parse error can stand in for the one about size.
  writeText(dir / "huge.scn", std::string(kMaxScriptBytes + 1, '#'));
  struct Case {
    Args args;
    std::string said;
  };
  // A good script, so that the last case can fail only on its trace: Linux lets /dev/full be
  // opened and answers writes to it with "No space left on device".
  const std::string ok = script("ok.scn", "wait 0.1\n");
  const std::vector<Case> cases = {
      {{"--script", "/dev/zero"}, "cannot read script '/dev/zero': it is not a regular file"},
      {{"--script", dir / "huge.scn"}, "cannot read script '" + (dir / "huge.scn") + "': it is larger than 1024 KiB"},
      {{"--script", ok, "--trace", "/dev/full"}, "cannot write trace '/dev/full': No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Args args{"--headless", "--data-dir", dir / "data"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = sitecrew(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "sitecrew: " + c.said + "\n");
  }
}

TEST_F(Headless, AScriptSavedWithAByteOrderMarkRuns) {
  // EF BB BF is the byte order mark of UTF-8; taken as part of the first word it would make "wait"
  // an unknown command. The escape \xBF ends before the w only because w is no hex digit, so a
  // command starting with a letter from a to f would need the literal split.
  Outcome o = sitecrew({"--headless", "--script", script("bom.scn", "\xEF\xBB\xBFwait 0.1\nexpect scene MainMenu\n"),
                        "--data-dir", dir / "data"});
  EXPECT_EQ(o.status, 0) << o.err;
}

// A folder that takes no writes still plays what is stored, and says once that nothing is saved.
// (The probe is blocked here; tests/reliability plays a real full and read-only disk.)
TEST_F(Headless, AnUnwritableDataFolderStillPlaysWhatIsStored) {
  {
    std::filesystem::create_directories(dir / "data");
    // The inner scope destroys this store before the run opens the same folder.
    PrefsFile stored(dir / "data");
    stored.setInt("jeepLevelCompleted", 9);
  }
  // A folder stands where the probe file would go, so it cannot be opened for writing, even by a
  // user whom file permissions do not hold back.
  std::filesystem::create_directories(dir / "data/.write-probe");
  ::testing::internal::CaptureStderr();  // the engine's log goes there
  Outcome o = sitecrew({"--headless", "--script",
                        script("r.scn", "expect pref jeepLevelCompleted == 9\nset pref Level 2\nwait 0.1\n"),
                        "--data-dir", dir / "data"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.status, 0) << o.err;
  // One line break is one message, although the script also changes a pref after the start.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("progress cannot be saved"), std::string::npos) << log;
}

// A script with no data folder of its own plays in a temporary one, never in the player's.
TEST_F(Headless, WithoutADataFolderTheSavedProgressIsLeftAlone) {
  // Moves the default data folder into the temporary one, so the check below knows where to look
  // and a stray write cannot reach real progress.
  EnvAt xdg("XDG_DATA_HOME", dir / "xdg");
  Outcome o = sitecrew({"--headless", "--script", script("p.scn", "set pref Level 5\nfresh\nwait 0.1\n")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(exists(dir / "xdg/sitecrew/prefs.json"));
}

TEST_F(Headless, FreshEmptiesTheStoreOnDisk) {
  // Two writes on each side of fresh give the backup something to hold: at the end it must exist
  // and carry nothing from before.
  std::string s = script("fresh.scn",
                         "set pref Level 3\nset pref Level 4\nfresh\nset pref Volume 0.5\nset pref Volume 0.75\n"
                         "expect pref Level == 4\n");
  Outcome o = sitecrew({"--headless", "--script", s, "--data-dir", dir / "data"});
  // The last script line is meant to fail; its message shows that Level is gone from the running
  // store too, not just from the files.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(":6: expect pref Level == 4: pref 'Level' is not set"), std::string::npos) << o.err;
  // What was written after it is on disk; nothing from before, not even in the backup.
  EXPECT_NE(readText(dir / "data/prefs.json").find("0.75"), std::string::npos);
  for (const char* f : {"data/prefs.json", "data/prefs.json.bak"})
    EXPECT_EQ(readText(dir / f).find("Level"), std::string::npos) << f;
  // A backup has to be there, or finding no Level in it would prove nothing.
  EXPECT_TRUE(exists(dir / "data/prefs.json.bak"));
}

TEST_F(Headless, BotsPlayInTurnAndMakeATable) {
  // Without --script the bots are played; having none is not a failure.
  Outcome none = sitecrew({"--headless", "--data-dir", dir / "data"});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("no bot scenarios in " + (dir / "assets/bots") + " yet"), std::string::npos) << none.out;

  std::filesystem::create_directories(dir / "assets/bots");
  writeText(dir / "assets/bots/a_menu.scn", "# level 3\nset pref Level 9\nwait 1.5\nexpect scene MainMenu\n");
  // Each bot starts from an empty data folder: the pref the first one set is not there.
  writeText(dir / "assets/bots/level07.scn", "wait 0.5\nexpect pref Level == 9\n");
  writeText(dir / "assets/bots/notes.txt", "not a bot\n");
  Outcome o = sitecrew({"--headless", "--data-dir", dir / "data", "--trace", dir / "bots.jsonl"});
  // One failed bot is enough for status 1, though the other passed.
  EXPECT_EQ(o.status, 1);
  std::istringstream rows(o.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(rows, l);) lines.push_back(l);
  // A heading, one row for each of the two bots and a closing count; notes.txt gets no row.
  ASSERT_EQ(lines.size(), 4u) << o.out;
  EXPECT_NE(lines[0].find("level"), std::string::npos);
  EXPECT_NE(lines[0].find("time used"), std::string::npos);
  // The level is set right in five columns. This 3 comes from the script's "# level 3" line.
  EXPECT_EQ(lines[1].substr(0, 5), "    3");
  EXPECT_NE(lines[1].find("a_menu.scn"), std::string::npos);
  EXPECT_NE(lines[1].find("pass"), std::string::npos);
  EXPECT_NE(lines[1].find("1.5 / 148 s"), std::string::npos) << lines[1];
  // 1.5 s at 60 frames a second is 90 frames.
  EXPECT_NE(lines[1].find("90"), std::string::npos);
  // This script has no level line, so its 7 comes from the file name, level07.scn.
  EXPECT_EQ(lines[2].substr(0, 5), "    7");
  EXPECT_NE(lines[2].find("FAIL"), std::string::npos);
  EXPECT_EQ(lines[3], "sitecrew: 1 of 2 bots passed");
  EXPECT_EQ(o.err, "sitecrew: level07.scn:2: expect pref Level == 9: pref 'Level' is not set\n");
  int runs = 0;
  // Adds 1 for each line of kind "run". Two of them show that the bots share one trace file and
  // the second did not overwrite the first.
  for (auto& j : jsonLines(readText(dir / "bots.jsonl"))) runs += j["kind"] == "run";
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(readText(dir / "bots.jsonl").find("notes"), std::string::npos);
}

// ---- determinism ----

// A yard with flat ground, a Bullet truck to drive and the crane rig with a target.
std::vector<std::string> playYard(const std::string& text, Vec3& carAt) {
  // Rig, physics, trace and runner are all built within the call, so the second run starts with
  // none of the first one's objects.
  GameRig h(scenarioRig("Yard"));
  installBulletPhysics(h.engine);
  h.content = [](Scene& s) {
    buildProbeCanvas(s);
    auto& ground = s.createObject("Ground");
    // The box is 1 high with its centre at -0.5, so its top lies at y = 0, and the truck's height
    // below is counted from there.
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {2000, 1, 2000};
    buildVehicle(s, VehicleKind::RoadTruck, "Car", {-20, restHeight(VehicleKind::RoadTruck) + 0.05f, 0});
    GameObject& target = s.createObject("Target");
    target.transform().setPosition({14, 5, 2});
    target.addComponent<BoxCollider>().size = Vec3(1.5f);
  };
  Trace trace(h.engine);
  // Declared after the trace it is built on, so it is destroyed before it.
  TracedServices traced(h.engine, trace);
  Script s;
  s.name = "yard.scn";
  std::vector<ScriptError> errors;
  EXPECT_TRUE(parseScript(text, s, errors));
  ScenarioRunner runner(h.engine, trace);
  RunOutcome r = runner.run(s);
  EXPECT_TRUE(r.ok) << r.message;
  carAt = h.engine.scene().find("Car")->transform().position();
  std::vector<std::string> out;
  for (auto& l : trace.lines()) {
    auto j = nlohmann::json::parse(l);
    // Real time differs from run to run and is the one field taken out; all the others have to
    // match.
    j.erase("wall_ms");
    out.push_back(j.dump());
  }
  return out;
}

TEST(Determinism, TheSameScriptGivesTheSameTrace) {
  const std::string script = R"(load Yard
wait 0.3
tap Canvas/Main/Play
key down UpArrow
wait 1
key up UpArrow
drive_to -5 30 speed 25 timeout 30
stop_vehicle
arm_to Target timeout 30
tap Canvas/Main/Win
wait 0.5
)";
  Vec3 first, second;
  auto a = playYard(script, first);
  auto b = playYard(script, second);
  // Two nearly empty traces would be equal as well, so the script must have left a fair number of
  // lines.
  EXPECT_GT(a.size(), 20u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first, second);  // bit for bit
  // The truck starts at z = 0 and is sent to z = 30; this shows that it really drove, so the equal
  // positions mean something.
  EXPECT_GT(first.z, 20);
}

}  // namespace
}  // namespace sc
