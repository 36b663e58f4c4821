/*
 * Exercises the engine's services through what they leave behind: lines in a Log, files in a
 * temporary folder, and frames run by an Engine. A typical test builds an Engine, turns its echo
 * off, hands it to a service, and then reads back engine.log() or the file the service wrote.
 * Hooks such as the analytics clock, writeStep and maxBytes, and the launcher given to SystemApp,
 * make time, a full disk and a started process repeatable. The Engine is declared before the
 * services that use it, so it is destroyed after them. Environment variables belong to the whole
 * process, so the tests change them through ScopedEnv.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/JsonLinesAnalytics.h"
#include "engine/NullAdverts.h"
#include "engine/Paths.h"
#include "engine/SystemApp.h"
#include "platform/Engine.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

using test::TempDir;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may no longer be
  // valid afterwards. A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Scopes on the same variable may nest: they end in reverse order, so each one puts back what
  // the one outside it had set.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals. The
  // value may be a temporary, since setenv copies it.
  const char* name_;
  // Empty optional means the variable was not set at all, which is restored with unsetenv and
  // differs from being set to "".
  std::optional<std::string> old_;
};

// The comparison adds 1 for a warning and 0 for any other level.
int warnings(const Log& log) {
  int n = 0;
  for (auto& l : log.lines()) n += l.level == LogLevel::Warning;
  return n;
}

// A value a line quotes comes trimmed and escaped; and whatever a line holds, the terminal gets
// no control character from it.
TEST(Log, QuotedValuesAreTrimmedAndEscapedAndNoLineWorksTheTerminal) {
  struct Case {
    std::string value, quoted;
  };
  // The limit is 64 bytes, not characters: 63 x's and a two-byte é make 65, and a cut at 64 would
  // split the é, so both its bytes are dropped and counted. The nul case gives its length, 3 + 1 +
  // 3 = 7, because a plain literal would end at the nul.
  const std::vector<Case> cases = {
      {"Banana", "'Banana'"},
      {"", "''"},
      {"it's a\\b", "'it\\'s a\\\\b'"},
      {"\x1b[2Jtwo\nlines\t\r", "'\\x1b[2Jtwo\\nlines\\t\\r'"},
      {std::string("nul\0end", 7), "'nul\\x00end'"},
      {std::string(100, 'x'), "'" + std::string(64, 'x') + "' (and 36 bytes more)"},
      {std::string(63, 'x') + "\xc3\xa9", "'" + std::string(63, 'x') + "' (and 2 bytes more)"},  // not half an é
  };
  for (const Case& c : cases) EXPECT_EQ(Log::quote(c.value), c.quoted);
  EXPECT_EQ(Log::quote("abcdef", 3), "'abc' (and 3 bytes more)");

  Log log;
  log.setEcho(true, false);
  testing::internal::CaptureStderr();
  log.warn("stored \x1b[31mred\nsecond line\x07");
  const std::string err = testing::internal::GetCapturedStderr();
  // The line break inside the message is escaped like the other control characters; the only real
  // one is the newline that ends the line.
  EXPECT_EQ(err, "warning: stored \\x1b[31mred\\nsecond line\\x07\n");
  EXPECT_TRUE(log.contains("stored \x1b[31mred\nsecond line\x07"));  // listeners get the line as written
}

TEST(Paths, DataDirFollowsXdgThenHome) {
  // HOME stays set for the whole test, so both fallbacks below, a relative XDG path and an unset
  // one, have a known result.
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(defaultDataDir(), "/data/xdg/sitecrew");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");  // not absolute: ignored
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/sitecrew");
  }
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/sitecrew");
}

TEST(Paths, AssetsFromEnvironmentElseNearestFolderAboveTheExecutable) {
  {
    ScopedEnv env("SC_ASSETS", "/somewhere/assets");
    EXPECT_EQ(assetsDir(), "/somewhere/assets");
  }
  ScopedEnv env("SC_ASSETS", nullptr);
  std::string found = assetsDir();
  EXPECT_TRUE(std::filesystem::is_directory(found)) << found;
  EXPECT_EQ(std::filesystem::path(found).filename(), "assets");
  // rfind with position 0 can only match at the start, so this is a prefix test: the folder
  // holding "assets" must be an ancestor of the executable's folder, or that folder itself.
  EXPECT_EQ(executableDir().rfind(std::filesystem::path(found).parent_path().string(), 0), 0u);
}

TEST(Paths, PrepareDataDirCreatesNestedFoldersAndTheProbeTellsUnwritableOnes) {
  TempDir dir;
  std::string why;
  EXPECT_TRUE(prepareDataDir(dir / "a/b/c", why)) << why;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(dataDirWritable(dir / "a/b/c", why)) << why;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a/b/c"));  // the probe is gone

  // A plain file where a folder is wanted fails both as the target itself and as the parent of
  // "file/sub".
  test::writeText(dir / "file", "x");
  EXPECT_FALSE(prepareDataDir(dir / "file", why));
  EXPECT_NE(why.find("cannot be created"), std::string::npos) << why;
  EXPECT_FALSE(prepareDataDir(dir / "file/sub", why));
  EXPECT_FALSE(prepareDataDir("", why));
  // A probe that cannot be written (root may write anywhere, but not over a folder).
  // The game still starts on a folder it cannot write in; the probe says so.
  std::filesystem::create_directories(dir / "blocked/.write-probe");
  EXPECT_TRUE(prepareDataDir(dir / "blocked", why));
  EXPECT_FALSE(dataDirWritable(dir / "blocked", why));
  EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
}

TEST(NullAdverts, LogsEveryCallAtInfoLevel) {
  Engine engine;
  engine.log().setEcho(false, false);
  NullAdverts ads(engine.log());
  BannerView banner;
  ads.initialize(true);
  ads.showBanner(2, banner);
  ads.hideBanner(banner);
  ads.showInterstitial(5);
  // One line for each of the four calls, so a call that logged nothing or twice would show here.
  ASSERT_EQ(engine.log().lines().size(), 4u);
  for (auto& l : engine.log().lines()) EXPECT_EQ(l.level, LogLevel::Info);
  EXPECT_TRUE(engine.log().contains("initialize, consent true"));
  EXPECT_TRUE(engine.log().contains("banner at placement 2, banner " + std::to_string(banner.id())));
  EXPECT_TRUE(engine.log().contains("interstitial at placement 5"));
}

TEST(JsonLinesAnalytics, AppendsOneJsonLinePerEvent) {
  TempDir dir;
  Engine engine;
  engine.log().setEcho(false, false);
  {
    JsonLinesAnalytics a(dir.path, engine);
    // Fixes the time so that a whole line can be compared. The second writer below keeps the
    // default clock, whose 24-character stamp is checked at the end.
    a.clock = [] { return std::string("T"); };
    a.logEvent(Analytics::kEventLevelStart, {{Analytics::kParameterLevel, 2}});
    a.logEvent("GameOver", "Level", "12");
    // The quotes and the newline in the name must be escaped in the file; a raw newline would
    // split the event over two lines and upset the count of four.
    a.logEvent("odd \"name\"\n", {{"big", INT64_MIN}, {"x", 1}});
  }
  JsonLinesAnalytics again(dir.path, engine);  // a later run appends
  // A lone 0xff byte is not valid UTF-8, which the JSON library refuses to serialize by default,
  // yet the event must still give a line that parses.
  again.logEvent("GameOver", "Level", "\xff");
  std::vector<nlohmann::json> lines;
  std::string text = test::readText(dir / "analytics.jsonl");
  std::size_t pos = 0;
  for (std::size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
    lines.push_back(nlohmann::json::parse(text.substr(pos, nl - pos)));
  // pos stands just after the last newline, so equality proves that no unfinished text follows it.
  EXPECT_EQ(pos, text.size());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"time":"T","event":"level_start","params":{"level":2}})"));
  EXPECT_EQ(lines[1]["params"]["Level"], "12");
  EXPECT_EQ(lines[2]["event"], "odd \"name\"\n");
  EXPECT_EQ(lines[2]["params"]["big"].get<std::int64_t>(), INT64_MIN);
  EXPECT_EQ(lines[3]["time"].get<std::string>().size(), 24u);  // 2024-05-01T12:00:00.123Z
  EXPECT_EQ(warnings(engine.log()), 0);
}

// A long life of events keeps the file to its size: the oldest whole lines go, the newest stay in
// order, and what is left always reads as whole lines (a torn one left by a crash goes too).
TEST(JsonLinesAnalytics, TheFileIsKeptToItsSizeByDroppingTheOldestWholeLines) {
  TempDir dir;
  Engine engine;
  engine.log().setEcho(false, false);
  JsonLinesAnalytics a(dir.path, engine);
  a.clock = [] { return std::string("T"); };
  // Even in compact form the 300 events take about 13,000 bytes, so the file has to be trimmed
  // repeatedly to stay under 2000.
  a.maxBytes = 2000;
  // Written after the analytics object was constructed, so the torn tail can only be found by a
  // later logEvent. The temporary stream closes at the end of the statement, before the first
  // event is logged.
  std::ofstream(dir / "analytics.jsonl") << R"({"time":"T","event":"old","params":{}})"
                                            "\n"
                                            R"({"torn)";
  for (int i = 0; i < 300; ++i) {
    a.logEvent("e", {{"n", i}});
    ASSERT_LE(std::filesystem::file_size(dir / "analytics.jsonl"), 2000u) << i;
  }
  std::vector<std::string> problems;
  auto lines = JsonLinesAnalytics::read(dir / "analytics.jsonl", &problems);
  // problems[0] is evaluated only when the expectation fails, and then the vector is not empty.
  EXPECT_TRUE(problems.empty()) << problems[0];
  // A lower bound as well: trimming must not empty the file. At about 44 bytes a line, 2000 bytes
  // hold some 45 events. It also guards the back() call below.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines.back()["params"]["n"], 299);
  // Steps of exactly one mean that nothing is missing from the middle. The "old" line has no n, so
  // it would fail here if it were still in the file.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const int n = lines[k]["params"]["n"], before = lines[k - 1]["params"]["n"];
    EXPECT_EQ(n, before + 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl.tmp"));
  EXPECT_EQ(warnings(engine.log()), 1);  // the torn line's, as ever
  EXPECT_TRUE(engine.log().contains("cut off a torn last line"));
}

TEST(JsonLinesAnalytics, FailedAppendWarnsOnceAndGoesOn) {
  TempDir dir;
  std::filesystem::create_directory(dir / "analytics.jsonl");  // cannot be opened for writing
  Engine engine;
  engine.log().setEcho(false, false);
  JsonLinesAnalytics a(dir.path, engine);
  a.logEvent("GameOver", "Level", "1");
  a.logEvent("GameOver", "Level", "2");
  EXPECT_EQ(warnings(engine.log()), 1);
  std::filesystem::remove(dir / "analytics.jsonl");
  // This append succeeds and so ends the run of failures. Event 4 fails again and warns, which
  // makes two warnings for three failed events.
  a.logEvent("GameOver", "Level", "3");
  std::filesystem::remove(dir / "analytics.jsonl");
  std::filesystem::create_directory(dir / "analytics.jsonl");
  a.logEvent("GameOver", "Level", "4");
  EXPECT_EQ(warnings(engine.log()), 2);  // a new run of failures
}

TEST(JsonLinesAnalytics, AFullDiskLeavesWholeLinesAndNoLineIsGluedOntoATornOne) {
  TempDir dir;
  Engine engine;
  engine.log().setEcho(false, false);
  const std::string file = dir / "analytics.jsonl";
  auto events = [&](std::vector<std::string>* w = nullptr) {
    std::vector<std::string> names;
    for (auto& j : JsonLinesAnalytics::read(file, w)) names.push_back(j["event"]);
    return names;
  };
  {
    JsonLinesAnalytics a(dir.path, engine);
    a.logEvent("level_start", {{"level", 1}});
    // The disk fills: half a line goes out, then nothing at all.
    a.writeStep = [](int fd, const char* d, std::size_t n) { return static_cast<long>(::write(fd, d, n / 2)); };
    a.logEvent("level_up", {{"level", 1}});
    // Fails the way write does, with -1 and errno set.
    a.writeStep = [](int, const char*, std::size_t) -> long {
      errno = ENOSPC;
      return -1;
    };
    a.logEvent("GameOver", "Level", "1");
    EXPECT_EQ(warnings(engine.log()), 1);
    // Checked while the same object is still in use: the half line is already gone, without
    // waiting for a later run to remove it.
    EXPECT_EQ(test::readText(file).back(), '\n');
    a.writeStep = [](int fd, const char* d, std::size_t n) { return static_cast<long>(::write(fd, d, n)); };
    a.logEvent("GameOver", "Level", "2");
  }
  // The GameOver here is the one with level 2; level_up and the first GameOver were lost to the
  // full disk.
  EXPECT_EQ(events(), (std::vector<std::string>{"level_start", "GameOver"}));

  // A torn line left by a power cut (or an older build): readers skip it with a warning, and the
  // next run cuts it off before its first line.
  { std::ofstream(file, std::ios::app) << R"({"time":"T","event":"level_up","params":{)"; }
  std::vector<std::string> w;
  EXPECT_EQ(events(&w).size(), 2u);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("torn last line"), std::string::npos) << w[0];
  JsonLinesAnalytics next(dir.path, engine);
  next.logEvent("level_start", {{"level", 2}});
  EXPECT_TRUE(engine.log().contains("cut off a torn last line"));
  // Cleared so that the empty check below speaks only for the second read.
  w.clear();
  EXPECT_EQ(events(&w), (std::vector<std::string>{"level_start", "GameOver", "level_start"}));
  EXPECT_TRUE(w.empty());
}

TEST(JsonLinesAnalytics, DependencyCheckCompletesOnTheMainThreadWithStatusZero) {
  TempDir dir;
  Engine engine;
  engine.log().setEcho(false, false);
  engine.registerScene("S", [](Scene&) {});
  engine.loadSceneNow("S");
  int status = -1, calls = 0;
  std::thread::id ranOn;
  {
    JsonLinesAnalytics a(dir.path, engine);
    a.checkDependencies([&](int s) {
      status = s;
      ++calls;
      ranOn = std::this_thread::get_id();
    });
  }  // joins the worker; its completion waits for the next frame
  // The worker has finished by now, but its completion is only queued. It runs inside runFrames,
  // after the analytics object is gone, and so cannot rely on that object.
  EXPECT_EQ(calls, 0);
  engine.runFrames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  engine.runFrames(1);
  EXPECT_EQ(calls, 1);

  // A check on every visit to the menu keeps only the latest worker, and each still completes.
  {
    JsonLinesAnalytics a(dir.path, engine);
    for (int i = 0; i < 5; ++i) a.checkDependencies([&](int) { ++calls; });
    EXPECT_EQ(a.workersHeld(), 1u);
  }
  engine.runFrames(1);
  // One call from the first part plus five from the loop.
  EXPECT_EQ(calls, 6);
}

TEST(SystemApp, AcceptsOnlyPlainHttpLinks) {
  struct Case {
    std::string url;
    bool ok;
  };
  // Shell characters are accepted, since no shell sees the link. A scheme needs something after it
  // and is matched in lower case from the first byte; spaces and control characters are refused
  // anywhere. The length 21 is 19 for the address, then the nul and the x, so the nul really is in
  // the string.
  const std::vector<Case> cases = {
      {"https://example.org/app?id=1&x=$(rm${IFS}-rf${IFS}~);`id`|cat", true},
      {"http://a", true},
      {"https://", false},
      {"http://", false},
      {"ftp://example.org", false},
      {"HTTPS://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://example.org", false},
      {" https://example.org", false},
      {"https://exa mple.org", false},
      {"https://example.org\n--help", false},
      {"https://example.org\t", false},
      {std::string("https://example.org\0x", 21), false},
      {"https://example.org/\x7f", false},
      {"", false},
  };
  Engine engine;
  engine.log().setEcho(false, false);
  std::vector<std::vector<std::string>> started;
  // Records the arguments instead of starting a process, and reports success.
  SystemApp app(engine, [&](const std::vector<std::string>& argv, std::string&) {
    started.push_back(argv);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    started.clear();
    EXPECT_EQ(SystemApp::acceptableUrl(c.url), c.ok);
    EXPECT_EQ(app.openUrl(c.url), c.ok);
    if (c.ok) {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(started.empty());
    }
  }
  // acceptableUrl is static and has no log to write to, so the count comes from openUrl alone: one
  // warning per refused link.
  EXPECT_EQ(warnings(engine.log()),
            static_cast<int>(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.ok; })));
}

TEST(SystemApp, HandsTheLinkToXdgOpenAsOneArgumentWithoutAShell) {
  TempDir dir;
  // A stand-in xdg-open that writes its arguments, one per line.
  const std::string script = dir / "xdg-open";
  // The script writes got.tmp and then renames it, so the wait loop below never sees a
  // half-written "got".
  test::writeText(script,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/got.tmp\"\n"
                  "mv \"$(dirname \"$0\")/got.tmp\" \"$(dirname \"$0\")/got\"\n");
  chmod(script.c_str(), 0755);
  ScopedEnv path("PATH", (dir.path + ":/usr/bin:/bin").c_str());
  Engine engine;
  engine.log().setEcho(false, false);
  SystemApp app(engine);
  // If a shell expanded this link, touch would create "pwned"; ${IFS} stands in for the space that
  // a link may not contain.
  const std::string url = "https://example.org/a?b=1&c=$(touch${IFS}" + dir.path + "/pwned);d`id`";
  ASSERT_TRUE(app.openUrl(url));
  // Waits up to 500 × 10 ms = 5 s for the script, which runs in its own process.
  for (int i = 0; i < 500 && !test::exists(dir / "got"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A link split into several arguments would give several lines here.
  EXPECT_EQ(test::readText(dir / "got"), url + "\n");
  EXPECT_FALSE(test::exists(dir / "pwned"));

  // With only the test folder in PATH and the script removed, there is no xdg-open to be found, so
  // opening has to fail and be logged.
  ScopedEnv nowhere("PATH", dir.path.c_str());
  std::filesystem::remove(script);
  EXPECT_FALSE(app.openUrl("https://example.org"));
  EXPECT_TRUE(engine.log().contains("could not open"));
}

TEST(SystemApp, QuitSetsTheEngineQuitFlag) {
  Engine engine;
  engine.log().setEcho(false, false);
  SystemApp app(engine, SystemApp::logOnly);
  // Registers the app with the engine, so that a quit can go either way: app to engine here,
  // engine to app below.
  engine.services().app = &app;
  app.quit();
  EXPECT_TRUE(engine.quitRequested());
  Engine other;
  other.log().setEcho(false, false);
  SystemApp app2(other, SystemApp::logOnly);
  other.services().app = &app2;
  other.quit();  // through the engine: no loop back and forth
  EXPECT_TRUE(other.quitRequested());
  // A single line shows that the two quit calls did not set each other off again.
  EXPECT_EQ(other.log().count("quit requested"), 1);
}

}  // namespace
}  // namespace sc
