// Demos: a level's bot played as a guest from where the player is (a game-over card, the level
// list, an idle main menu), and the player's game as it was afterwards: the same scene, the same
// saved file byte for byte, and nothing sent to the adverts or the analytics meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Demo.h"
#include "app/RunFile.h"
#include "app/Runtime.h"
#include "app/Trace.h"
#include "engine/Paths.h"
#include "engine/PrefsFile.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

using test::TempDir;

class Demo : public ::testing::Test {
 protected:
  TempDir dir;
  Options options;
  std::unique_ptr<Runtime> home;
  std::unique_ptr<Trace> trace;
  std::unique_ptr<TracedServices> traced;
  std::unique_ptr<DemoDirector> demos;

  void SetUp() override {
    resetGameStatics();
    home = std::make_unique<Runtime>(options, dir.path, SystemApp::logOnly);
    ASSERT_GT(home->registerScenes(), 0);
    trace = std::make_unique<Trace>(e());
    traced = std::make_unique<TracedServices>(e(), *trace);
    demos = std::make_unique<DemoDirector>(*home, options);
  }
  void TearDown() override {
    demos.reset();
    traced.reset();
    trace.reset();
    home.reset();
    resetGameStatics();
  }

  Engine& e() { return home->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      e().input().beginFrame();
      e().frame(1.0f / 60);
      trace->poll();
    }
  }
  GameObject& object(const std::string& path) {
    Ref<GameObject> o = e().scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  void click(const std::string& path) {
    GameObject& o = object(path);
    ASSERT_TRUE(o.activeInHierarchy()) << path;
    o.getComponent<Button>()->click();
    frames(1);
  }
  // The player's game: level `level` open and lost, its game-over card showing.
  void loseLevel(int level) {
    e().prefs().setInt("jeepLevelCompleted", level);
    e().prefs().setInt("Level", level);
    e().loadSceneNow("City_Scene");
    frames(30);
    GameManagerScript::Instance->GameOverFunc();
    frames(2);
    ASSERT_TRUE(object("HUD/Drive/GameOver").activeSelf());
  }
  // The loop of a window without one: what is due starts, then demo frames until it ends.
  long playDemo(long limit) {
    demos->tick(1.0 / 60);
    long n = 0;
    while (demos->playing() && n < limit) {
      demos->runFrame();
      ++n;
    }
    return n;
  }
  std::string prefsFile() { return test::readText(dir / PrefsFile::kFileName); }
  // Trace lines from `from` on that went to a service of the player's.
  std::vector<std::string> serviceLines(std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < trace->lines().size(); ++i) {
      const std::string& l = trace->lines()[i];
      for (const char* kind : {"\"kind\":\"advert\"", "\"kind\":\"analytics\"", "\"kind\":\"pref\""})
        if (l.find(kind) != std::string::npos) out.push_back(l);
    }
    return out;
  }
};

TEST_F(Demo, FromTheGameOverCardItPlaysToItsEndAndLeavesThePlayersGameAsItWas) {
  loseLevel(12);
  Scene* scene = &e().scene();
  GameManagerScript* gm = GameManagerScript::Instance.tryGet();
  const int adGameOver = GameManagerScript::ad_gameOver;
  const std::string saved = prefsFile();
  ASSERT_FALSE(saved.empty());
  const std::size_t before = trace->lines().size();

  click("HUD/Drive/GameOver/WatchHow");
  const long played = playDemo(20000);
  EXPECT_FALSE(demos->playing()) << "still playing after " << played << " frames";
  EXPECT_EQ(demos->lastEnd(), "complete");
  EXPECT_GT(played, 1000);

  // Nothing of the player's was read into the demo or written out of it.
  EXPECT_EQ(prefsFile(), saved);
  EXPECT_EQ(serviceLines(before), std::vector<std::string>{});
  EXPECT_EQ(e().prefs().getInt("jeepLevelCompleted"), 12);  // the demo's win unlocks nothing
  // Back on the same card of the same scene, frozen, with the game's shared state as it was.
  EXPECT_EQ(&e().scene(), scene);
  EXPECT_TRUE(object("HUD/Drive/GameOver").activeSelf());
  EXPECT_EQ(e().time().timeScale(), 0.0f);
  EXPECT_EQ(GameManagerScript::Instance.tryGet(), gm);
  EXPECT_EQ(GameManagerScript::ad_gameOver, adGameOver);

  // The same level is ready to play again, in a scene built anew (the new one may well be
  // allocated where the old one was, so the old one's objects tell).
  Ref<GameObject> card(&object("HUD/Drive/GameOver"));
  click("HUD/Drive/GameOver/Restart");
  frames(2);
  EXPECT_FALSE(card) << "the scene was not rebuilt";
  EXPECT_EQ(e().scene().name(), "City_Scene");
  EXPECT_EQ(e().time().timeScale(), 1.0f);
  EXPECT_EQ(e().prefs().getInt("Level"), 12);
  EXPECT_TRUE(object("Levels/Level 12").activeSelf());
}

TEST_F(Demo, StoppedHalfWayItReturnsToTheCard) {
  loseLevel(2);
  Scene* scene = &e().scene();
  const std::string saved = prefsFile();
  click("HUD/Drive/GameOver/WatchHow");
  demos->tick(1.0 / 60);
  ASSERT_TRUE(demos->playing());
  EXPECT_EQ(demos->kind(), DemoDirector::Kind::Watch);
  EXPECT_NE(&demos->engine(), &e());
  for (int i = 0; i < 900; ++i) demos->runFrame();
  ASSERT_TRUE(demos->playing());
  // Half-way the guest is really playing its own level 2, on its own store.
  EXPECT_EQ(demos->engine().scene().name(), "City_Scene");
  EXPECT_EQ(demos->engine().prefs().getInt("Level"), 2);
  demos->stop();
  EXPECT_FALSE(demos->playing());
  EXPECT_EQ(demos->lastEnd(), "stopped");
  EXPECT_EQ(&demos->engine(), &e());
  EXPECT_EQ(&e().scene(), scene);
  EXPECT_TRUE(object("HUD/Drive/GameOver").activeSelf());
  EXPECT_EQ(prefsFile(), saved);
  // The card goes on working: a second demo, then the menu.
  click("HUD/Drive/GameOver/WatchHow");
  demos->tick(1.0 / 60);
  EXPECT_TRUE(demos->playing());
  demos->stop();
  click("HUD/Drive/GameOver/MainMenu");
  frames(2);
  EXPECT_EQ(e().scene().name(), "MainMenu");
}

TEST_F(Demo, TheLevelListOffersOpenLevelsOnlyAndIsThereAgainAfterwards) {
  e().prefs().setInt("jeepLevelCompleted", 3);
  e().loadSceneNow("MainMenu");
  frames(2);
  click("Menu Canvas/Main Menu/Buttons/Play");
  const std::string levels = "Menu Canvas/Level Selection/Card/Levels/";
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(object(levels + "Watch " + std::to_string(n)).activeSelf(), n <= 3) << "level " << n;
  click(levels + "Watch 3");
  demos->tick(1.0 / 60);
  ASSERT_TRUE(demos->playing());
  EXPECT_EQ(demos->level(), 3);
  for (int i = 0; i < 120; ++i) demos->runFrame();
  demos->stop();
  EXPECT_TRUE(object("Menu Canvas/Level Selection").activeInHierarchy());
  EXPECT_EQ(e().prefs().getInt("Level", -1), -1);  // nothing chosen

  // On the BONUS page, level 2 done opens bonus 1 and its demo only.
  click("Menu Canvas/Level Selection/Card/Tabs/Bonus");
  frames(1);
  const std::string bonus = "Menu Canvas/Level Selection/Card/Bonus Jobs/";
  for (int n = 1; n <= BonusJobs::kCount; ++n)
    EXPECT_EQ(object(bonus + "Watch Bonus " + std::to_string(n)).activeSelf(), n == 1) << "bonus " << n;
  click(bonus + "Watch Bonus 1");
  demos->tick(1.0 / 60);
  ASSERT_TRUE(demos->playing());
  EXPECT_EQ(demos->level(), BonusJobs::demoId(1));
  for (int i = 0; i < 120; ++i) demos->runFrame();
  EXPECT_TRUE(demos->engine().scene().find("Vehicles/Forklift")->activeSelf());
  demos->stop();
  EXPECT_TRUE(object(bonus + "Bonus 1").activeInHierarchy());
  EXPECT_FALSE(e().prefs().hasKey("sc.bonusJob"));
}

TEST_F(Demo, TheAttractModeStartsOnAnIdleMenuAndStopsOnATap) {
  demos->attractAfter = 0.5;
  e().loadSceneNow("MainMenu");
  Scene* menu = &e().scene();
  const std::size_t before = trace->lines().size();
  for (int i = 0; i < 29; ++i) demos->tick(1.0 / 60);
  EXPECT_FALSE(demos->playing());
  demos->noteInput();  // a touch: the wait starts over
  for (int i = 0; i < 29; ++i) demos->tick(1.0 / 60);
  EXPECT_FALSE(demos->playing());
  for (int i = 0; i < 2; ++i) demos->tick(1.0 / 60);
  ASSERT_TRUE(demos->playing());
  EXPECT_EQ(demos->kind(), DemoDirector::Kind::Attract);
  for (int i = 0; i < 240; ++i) demos->runFrame();
  EXPECT_EQ(demos->engine().scene().name(), "City_Scene");
  demos->noteInput();
  EXPECT_FALSE(demos->playing());
  EXPECT_EQ(&e().scene(), menu);
  EXPECT_EQ(serviceLines(before), std::vector<std::string>{});
  demos->tick(1.0 / 60);
  EXPECT_FALSE(demos->playing());  // the menu waits its whole time again
}

// Every bot wins its level or bonus job from its level_start line, as a demo plays it.
TEST_F(Demo, EveryLevelsDemoWinsItsLevel) {
  e().loadSceneNow("MainMenu");
  std::vector<int> jobs;
  for (int level = 1; level <= 12; ++level) jobs.push_back(level);
  for (int n = 1; n <= BonusJobs::kCount; ++n) jobs.push_back(BonusJobs::demoId(n));
  for (int job : jobs) {
    ASSERT_TRUE(demos->has(job)) << "job " << job;
    demos->watch(job);
    playDemo(20000);
    EXPECT_EQ(demos->lastEnd(), "complete") << "job " << job;
  }
  // A demo is a guest's: nothing of the player's progress came from the bonus jobs either.
  EXPECT_FALSE(e().prefs().hasKey("sc.bonusStars.1"));
}

// A run a player shares (a recording; here the level's bot, which is one too) plays as a watched
// demo from its start; one of other scenes, or a file that is no run, is refused with a reason.
TEST_F(Demo, ASharedRunPlaysAsADemoAndOneOfOtherScenesIsRefused) {
  e().loadSceneNow("MainMenu");
  const std::string bot = test::readText(assetsDir() + "/bots/level02.scn");
  std::string why;
  EXPECT_FALSE(demos->watchRun("# scenes 0000000000000000\n" + bot, "old.scn", why));
  EXPECT_NE(why.find("another version of the game's scenes"), std::string::npos) << why;
  EXPECT_FALSE(demos->watchRun("drive banana\n", "junk.scn", why));
  EXPECT_NE(why.find("not a run of the game"), std::string::npos) << why;
  ASSERT_TRUE(demos->watchRun(scenesLine() + "\n" + bot, "mine.scn", why)) << why;
  playDemo(20000);
  EXPECT_EQ(demos->lastEnd(), "complete");
  EXPECT_EQ(e().scene().name(), "MainMenu") << "the player is back where they were";
}

}  // namespace
}  // namespace sc
