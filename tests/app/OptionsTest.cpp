#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Options.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

using Args = std::vector<std::string>;

TEST(Options, GoodArgumentLists) {
  struct Case {
    Args args;
    void (*check)(const Options&);
  };
  // A row checks just the fields it is about. Only the first '=' splits an argument, so
  // --data-dir=--odd=name gives the value --odd=name, dashes and all.
  const std::vector<Case> cases = {
      {{},
       [](const Options& o) {
         EXPECT_FALSE(o.headless);
         // 0 means no level was given: --level takes 1 to 12, so no argument can produce it.
         EXPECT_EQ(o.level, 0);
         EXPECT_EQ(o.frames, -1);
         EXPECT_TRUE(o.ads);
         EXPECT_EQ(o.width, 1280);
         EXPECT_EQ(o.height, 720);
         EXPECT_EQ(o.fps, 60);
         EXPECT_TRUE(o.dataDir.empty());
       }},
      {{"--headless", "--level", "3"},
       [](const Options& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_EQ(o.level, 3);
       }},
      {{"--level=12", "--level", "1"}, [](const Options& o) { EXPECT_EQ(o.level, 1); }},  // the last wins
      {{"--bonus", "6"},
       [](const Options& o) {
         EXPECT_EQ(o.bonus, 6);
         // A bonus number is kept in its own field and leaves the level unset.
         EXPECT_EQ(o.level, 0);
       }},
      {{"--data-dir", "/tmp/a b", "--ads", "off"},
       [](const Options& o) {
         EXPECT_EQ(o.dataDir, "/tmp/a b");
         EXPECT_FALSE(o.ads);
       }},
      {{"--data-dir=--odd=name"}, [](const Options& o) { EXPECT_EQ(o.dataDir, "--odd=name"); }},
      {{"--width", "800", "--height=600", "--fullscreen", "--ads=on"},
       [](const Options& o) {
         EXPECT_EQ(o.width, 800);
         EXPECT_EQ(o.height, 600);
         EXPECT_TRUE(o.fullscreen);
         EXPECT_TRUE(o.ads);
       }},
      {{"--frames", "10", "--verbose", "--screenshot", "a.png", "--script", "s.txt", "--trace", "t.jsonl"},
       [](const Options& o) {
         EXPECT_EQ(o.frames, 10);
         EXPECT_TRUE(o.verbose);
         EXPECT_EQ(o.screenshot, "a.png");
         EXPECT_EQ(o.script, "s.txt");
         EXPECT_EQ(o.trace, "t.jsonl");
       }},
      {{"-h"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {{"--headless", "--fps", "15"}, [](const Options& o) { EXPECT_EQ(o.fps, 15); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Options o;
    ParseResult r = parseOptions(c.args, o);
    // Stops at the first row refused, as the options of a failed parse have nothing to check.
    ASSERT_TRUE(r.ok) << r.error;
    c.check(o);
  }
}

TEST(Options, BadArgumentListsNameTheOptionOnOneLine) {
  struct Case {
    // Kept with its quotes, so '--bogus' must be named without the =1 that came with it. For 3x
    // the row looks for the value instead of the option.
    Args args;
    std::string named;  // must appear in the error
  };
  // Numbers sit just outside their ranges: 0 and 13 for a level of 1 to 12, 0 and 7 for a bonus
  // where 6 is good. A number must be digits from end to end, so " 3", "3x", "1e3" and "12.5"
  // fail, and the twenty nines are more than 64 bits hold.
  const std::vector<Case> cases = {
      {{"--bogus"}, "'--bogus'"},
      {{"--bogus=1"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"stray"}, "'stray'"},
      {{"--level"}, "'--level'"},
      {{"--headless", "--data-dir"}, "'--data-dir'"},
      {{"--level", "0"}, "'--level'"},
      {{"--level", "13"}, "'--level'"},
      {{"--level", "3x"}, "'3x'"},
      {{"--level", " 3"}, "'--level'"},
      {{"--level", ""}, "'--level'"},
      {{"--level="}, "'--level'"},
      {{"--level", "-1"}, "'--level'"},
      {{"--bonus", "0"}, "'--bonus'"},
      {{"--bonus", "7"}, "'--bonus'"},
      {{"--level", "99999999999999999999"}, "'--level'"},
      {{"--frames", "0"}, "'--frames'"},
      {{"--ads", "maybe"}, "'--ads'"},
      {{"--ads", "ON"}, "'--ads'"},
      {{"--width", "0"}, "'--width'"},
      {{"--height", "1e3"}, "'--height'"},
      {{"--fps", "0"}, "'--fps'"},
      {{"--fps", "2"}, "'--fps'"},
      {{"--fps", "12.5"}, "'--fps'"},
      {{"--headless=yes"}, "'--headless'"},
      {{"--data-dir", ""}, "'--data-dir'"},
      {{"--screenshot="}, "'--screenshot'"},
      {{"--level", "2", "--oops"}, "'--oops'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Options o;
    // A level no argument can give. In the row --level 2 --oops the first option is good, so a
    // parser writing straight into o would leave 2 here.
    o.level = 77;
    ParseResult r = parseOptions(c.args, o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
    EXPECT_EQ(o.level, 77);  // nothing is half applied
  }
}

TEST(Options, HelpListsEveryOption) {
  const std::string help = usageText();
  // Options that take a value are searched together with its placeholder, so renaming either one
  // fails here.
  for (const char* name :
       {"--help", "--headless", "--data-dir DIR", "--level N", "--verbose", "--frames N", "--screenshot FILE",
        "--script FILE", "--trace FILE", "--ads on|off", "--width W", "--height H", "--fullscreen", "--fps N"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

// Points the game at an assets folder of the test's own for one scope.
class AssetsAt {
 public:
  explicit AssetsAt(const std::string& dir) {
    // Copied before setenv, which may overwrite the text getenv points to.
    if (const char* old = std::getenv("SC_ASSETS")) old_ = old;
    setenv("SC_ASSETS", dir.c_str(), 1);
  }
  // Runs before the test's TempDir goes when declared after it, so SC_ASSETS does not name a
  // deleted folder.
  ~AssetsAt() {
    if (old_) setenv("SC_ASSETS", old_->c_str(), 1);
    else unsetenv("SC_ASSETS");
  }

 private:
  // Empty when the variable was not set, which differs from set to an empty string: the first is
  // unset again, the second put back.
  std::optional<std::string> old_;
};

struct Outcome {
  int status;
  std::string out, err;
};
// The streams are new for each call, so an outcome holds the text of one run only.
Outcome run(const Args& args, WindowRunner window = nullptr) {
  std::ostringstream out, err;
  int s = runMain(args, window, out, err);
  return {s, out.str(), err.str()};
}

int gWindowCalls = 0;
// Returns the level as its status, which shows both that the options reached the backend and that
// its status became the exit status.
int fakeWindow(const Options& o, const std::string&) {
  ++gWindowCalls;
  return o.level;
}

// A backend as the real one is: it opens its window while the files are checked, and shows
// nothing until the check says they are good.
int gShown = 0;
std::ostringstream gWindowErr;
int checkingWindow(const Options&, const std::string&) {
  ++gWindowCalls;
  // The call is counted above and the showing below, so bad files leave gWindowCalls at 1 and
  // gShown at 0.
  if (!gameFilesUsable(gWindowErr)) return 3;
  ++gShown;
  return 0;
}

TEST(Main, ExitStatusesAndMessages) {
  test::TempDir dir;
  Outcome bad = run({"--level", "13"});
  EXPECT_EQ(bad.status, 2);
  // Compared whole, line end included: the message must stay exactly this.
  EXPECT_EQ(bad.err, "sitecrew: bad value '13' for option '--level': expected a whole number from 1 to 12\n");
  EXPECT_TRUE(bad.out.empty());

  Outcome help = run({"--help", "--data-dir", dir / "never-made"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--fullscreen"), std::string::npos);
  // Help answers before the data folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir / "never-made"));

  test::writeText(dir / "file", "x");
  // The parent is a plain file, so the folder cannot be made whatever rights the test runs with.
  Outcome unwritable = run({"--headless", "--data-dir", dir / "file/sub"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1) << unwritable.err;
  EXPECT_NE(unwritable.err.find(dir / "file/sub"), std::string::npos);

  std::filesystem::create_directories(dir / "assets/scenes");
  test::writeText(dir / "assets/assets.json", "{}");
  AssetsAt assets(dir / "assets");
  Outcome headless = run({"--headless", "--data-dir", dir / "data", "--frames", "1", "--trace", "t"});
  // Neither an empty scenes folder nor a --trace without a script fails the run; both are only
  // mentioned.
  EXPECT_EQ(headless.status, 0) << headless.err;
  EXPECT_NE(headless.out.find("no scenes"), std::string::npos);
  EXPECT_NE(headless.err.find("--trace"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
}

TEST(Main, HeadlessRunLoadsTheRegisteredScenesAndStoresTheLevelGiven) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "assets/scenes");
  test::writeText(dir / "assets/assets.json", "{}");
  test::writeText(dir / "assets/scenes/MainMenu.json", R"({"objects": [{"name": "Menu"}]})");
  test::writeText(dir / "assets/scenes/City_Scene.json", R"({"objects": [{"name": "City"}]})");
  AssetsAt assets(dir / "assets");
  Outcome menu = run({"--headless", "--data-dir", dir / "data", "--frames", "5"});
  EXPECT_EQ(menu.status, 0) << menu.err;
  EXPECT_EQ(menu.out, "sitecrew: ran 5 frames of 'MainMenu'\n");
  Outcome level = run({"--headless", "--data-dir", dir / "data", "--frames", "3", "--level", "7"});
  EXPECT_EQ(level.status, 0) << level.err;
  EXPECT_EQ(level.out, "sitecrew: ran 3 frames of 'City_Scene'\n");
  // Matches the raw text, so the order of the keys and the spacing of the preferences file count
  // too.
  EXPECT_NE(test::readText(dir / "data/prefs.json").find(R"({"k":"Level","t":"int","v":7})"), std::string::npos);
}

TEST(Main, BadSceneFileStopsTheGameWithItsProblemsBeforeAnythingIsShown) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "assets/scenes");
  test::writeText(dir / "assets/assets.json", "{}");
  test::writeText(dir / "assets/scenes/MainMenu.json",
                  R"({"objects": [{"name": "Menu", "components": [{"type": "NoSuchThing"}]}]})");
  AssetsAt assets(dir / "assets");
  gWindowCalls = gShown = 0;
  // Text from an earlier test would otherwise be searched as well.
  gWindowErr.str("");
  Outcome o = run({"--data-dir", dir / "data"}, &checkingWindow);
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(gWindowCalls, 1);
  EXPECT_EQ(gShown, 0);
  const std::string err = gWindowErr.str();
  EXPECT_NE(err.find("MainMenu.json:/objects/0/components/0/type"), std::string::npos) << err;
  EXPECT_NE(err.find("not starting"), std::string::npos);
  // With no window the problems go to runMain's own error stream, under the same status 3.
  Outcome headless = run({"--headless", "--data-dir", dir / "data", "--frames", "1"});
  EXPECT_EQ(headless.status, 3);
  EXPECT_NE(headless.err.find("not starting"), std::string::npos);
  // Good files: the same backend shows its window, and gets the files the check compiled.
  test::writeText(dir / "assets/scenes/MainMenu.json", R"({"objects": [{"name": "Menu"}]})");
  EXPECT_EQ(run({"--data-dir", dir / "data"}, &checkingWindow).status, 0);
  EXPECT_EQ(gShown, 1);
  // checkingWindow registers no scenes, so what the check compiled is still there to be taken.
  EXPECT_NE(takeCheckedGameFiles(), nullptr);
}

TEST(Main, WindowBackendIsOneCallAndHeadlessBypassesIt) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "assets/scenes");
  test::writeText(dir / "assets/assets.json", "{}");
  AssetsAt assets(dir / "assets");
  gWindowCalls = 0;
  EXPECT_EQ(run({"--level", "4", "--data-dir", dir.path}, fakeWindow).status, 4);
  EXPECT_EQ(gWindowCalls, 1);
  // Status 0 instead of 4, and a count still at 1, show that fakeWindow was not called.
  EXPECT_EQ(run({"--headless", "--level", "4", "--data-dir", dir.path}, fakeWindow).status, 0);
  EXPECT_EQ(gWindowCalls, 1);
  // Without a window backend every run is headless.
  EXPECT_EQ(run({"--level", "4", "--data-dir", dir.path}).status, 0);
}

}  // namespace
}  // namespace sc
