// The analytics start-up and the game's settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/InitializeAnalytics.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

// SetUp clears the game's statics before loading, so nothing carries over from an earlier test. It
// runs no frame, which leaves each test to decide when the check begins.
class AnalyticsStartup : public ::testing::Test {
 protected:
  test::Harness h;
  void SetUp() override {
    resetGameStatics();
    h.load("Menu", [](Scene& s) { s.createObject("Analytics").addComponent<InitializeAnalytics>(); });
  }
  // Looks the object up by name in the scene of the moment, so it works only while the Menu scene
  // is loaded.
  InitializeAnalytics& component() { return *h.engine.scene().find("Analytics")->getComponent<InitializeAnalytics>(); }
};

TEST_F(AnalyticsStartup, KeepsTheAppHandleWhenTheCheckPassesOnAWorkerThread) {
  // Loading alone starts no check; the first frame does.
  EXPECT_EQ(h.analytics.checks, 0);
  h.frames(1);
  EXPECT_EQ(h.analytics.checks, 1);
  EXPECT_FALSE(component().app.valid());
  // Joining the worker before the next look means that the completion has been delivered by then.
  // A handle that is still invalid shows that the result waits for the main thread.
  std::thread worker([&] { h.analytics.complete(0); });
  worker.join();
  EXPECT_FALSE(component().app.valid());  // only on the main thread, at the next frame
  h.frames(1);
  EXPECT_EQ(component().app.name, "default");
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(AnalyticsStartup, LogsAFailedCheckWithItsStatus) {
  h.frames(1);
  // Any status but 0 counts as a failure here. The status must close the log line, which is why
  // the last character is compared with '3'.
  h.analytics.complete(3);
  h.frames(1);
  EXPECT_FALSE(component().app.valid());
  ASSERT_EQ(h.errors(), 1);
  const std::string& line = h.engine.log().lines().back().text;
  EXPECT_NE(line.find("analytics dependencies"), std::string::npos) << line;
  EXPECT_EQ(line.back(), '3') << line;
}

TEST_F(AnalyticsStartup, LateCompletionAfterTheSceneIsGoneIsDropped) {
  h.frames(1);
  // Replaces the scene while the check is still pending, so the component is gone when the answer
  // arrives. The two frames afterwards give a queued completion the chance to run, and it must not
  // log an error.
  h.load("Other", [](Scene& s) { s.createObject("Nothing"); });
  std::thread worker([&] { h.analytics.complete(0); });
  worker.join();
  h.frames(2);
  EXPECT_EQ(h.errors(), 0);
}

TEST(GameSettingsFile, ShippedSettingsHoldAnHttpsStoreLink) {
  // Climbs from this source file to tests/gameplay, then tests, then the source root, so the
  // result does not depend on the working directory as long as __FILE__ is an absolute path.
  auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets/settings.json";
  GameSettings s;
  // Emptied so that the built-in link cannot pass for the one in the file.
  s.storeUrl.clear();
  std::string error;
  ASSERT_TRUE(GameSettings::loadFile(path.string(), s, error)) << error;
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(s.storeUrl.rfind("https://", 0), 0u) << s.storeUrl;
}

TEST(GameSettingsFile, BadFilesKeepTheBuiltInValuesAndSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (Case c : {Case{"{\"storeUrl\": ", "not valid JSON"}, Case{"[1]", "expected a JSON object"},
                 Case{"{\"storeUrl\": 5}", "/storeUrl: expected a string"},
                 Case{"{\"storeUrl\": \"javascript:alert(1)\"}", "expected an http:// or https:// link"},
                 Case{"{\"storeUrl\": \"https://\"}", "expected an http:// or https:// link"},
                 Case{"{\"attractSeconds\": -1}", "/attractSeconds: expected a number"},
                 Case{"{\"attractSeconds\": \"40\"}", "/attractSeconds: expected a number"}}) {
    SCOPED_TRACE(c.text);
    GameSettings s;
    std::string error;
    EXPECT_FALSE(GameSettings::parse(c.text, s, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(s.storeUrl, GameSettings::kDefaultStoreUrl);
  }
  GameSettings s;
  std::string error;
  // Unknown keys are ignored and a missing key keeps its built-in value, so this parse succeeds.
  EXPECT_TRUE(GameSettings::parse("{\"other\": 1}", s, error));
  EXPECT_EQ(s.storeUrl, GameSettings::kDefaultStoreUrl);
  // Zero is the lowest value accepted; -1 was refused above.
  EXPECT_TRUE(GameSettings::parse("{\"attractSeconds\": 0}", s, error));  // never
  EXPECT_EQ(s.attractSeconds, 0);
  EXPECT_FALSE(GameSettings::loadFile("/nonexistent/settings.json", s, error));
  EXPECT_NE(error.find("/nonexistent/settings.json"), std::string::npos);
}

TEST(GameSettingsFile, CurrentFallsBackWithAWarning) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("sc_settings_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "settings.json") << "{\"storeUrl\": \"ftp://x\"}";
  const std::string saved = GameSettings::path();
  GameSettings::setPath((dir / "settings.json").string());
  // The settings are shared by the whole process. reset() has to follow every change of path or
  // content, so that the next current() reads the file anew.
  GameSettings::reset();
  Log log;
  log.setEcho(false, false);
  EXPECT_EQ(GameSettings::current(&log).storeUrl, GameSettings::kDefaultStoreUrl);
  EXPECT_TRUE(log.contains("settings.json: /storeUrl"));
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // current() reads it.
  std::ofstream(dir / "settings.json") << "{\"storeUrl\": \"https://other.example/app\"}";
  GameSettings::reset();
  EXPECT_EQ(GameSettings::current(&log).storeUrl, "https://other.example/app");
  // Puts the shared path back and drops what was loaded from it; later tests in this process would
  // otherwise look into the removed folder.
  GameSettings::setPath(saved);
  GameSettings::reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sc
