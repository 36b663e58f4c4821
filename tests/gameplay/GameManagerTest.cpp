// The game manager: start, music, results, pause, navigation, progress and the advert and
// analytics hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/MainMenuScript.h"
#include "gameplay/GameSettings.h"
#include "tests/support/RigTest.h"

namespace sc {
namespace {

using test::RigTest;
using Kind = RecordingAdverts::Call::Kind;

// Adds readers for the recorded advert and analytics calls. The recorders belong to the harness
// and keep their entries across scene loads, so a test notes the list's size or clears the list
// before the step it wants to check.
class GameManager : public RigTest {
 protected:
  // Kinds of the advert calls since `from`, in order.
  std::vector<Kind> advertKinds(std::size_t from = 0) {
    std::vector<Kind> out;
    for (std::size_t k = from; k < h.adverts.calls.size(); ++k) out.push_back(h.adverts.calls[k].kind);
    return out;
  }
  const RecordingAnalytics::Event* lastEvent(const std::string& name) {
    // Searches from the newest entry back and gives null when the name was never sent. The result
    // points into the recorder's list, so read it before more events are added or the list is
    // cleared.
    for (auto it = h.analytics.events.rbegin(); it != h.analytics.events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
};

TEST_F(GameManager, StartClearsFlagsRegistersAndReportsTheLevel) {
  // Both flags start out true so that finding them false proves that start cleared them.
  GameManagerScript::checkBool = true;
  GameManagerScript::nextPressed = true;
  h.prefs.setInt("Level", 4);
  h.prefs.setInt("jeepLevelCompleted", 6);
  // The checks sit in a callback, and without this flag the test would pass even if the callback
  // never ran.
  bool seen = false;
  afterStart = [&] {
    seen = true;
    EXPECT_FALSE(GameManagerScript::checkBool);
    EXPECT_FALSE(GameManagerScript::nextPressed);
    EXPECT_FALSE(active("HUD/Result"));
    EXPECT_EQ(GameManagerScript::Instance.tryGet(), &gm());
    EXPECT_EQ(gm().i, 4);
    EXPECT_EQ(gm().n, 6);
    // The jack list counts from zero, so anim3 belongs to entry 2.
    EXPECT_EQ(gm().anim3.tryGet(), &jack(2));
    EXPECT_EQ(gm().jeckAudioSource.tryGet(), &gmAudio());
  };
  play();
  EXPECT_TRUE(seen);
  // Exactly one event after a whole frame: the level start is reported by start and not again by
  // the frame step.
  ASSERT_EQ(h.analytics.events.size(), 1u);
  const auto& e = h.analytics.events[0];
  EXPECT_EQ(e.name, Analytics::kEventLevelStart);
  ASSERT_EQ(e.ints.size(), 1u);
  EXPECT_EQ(e.ints[0].first, Analytics::kParameterLevel);
  EXPECT_EQ(e.ints[0].second, 4);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(GameManager, FreshInstallPlaysLevelOneAtHalfVolume) {
  // No preference has been written here, so these values are the manager's defaults for missing
  // keys: level 1, one level unlocked, volume 0.5.
  afterStart = [&] {
    EXPECT_EQ(gm().i, 1);
    EXPECT_EQ(gm().n, 1);
    EXPECT_FLOAT_EQ(h.engine.listenerVolume(), 0.5f);
    EXPECT_FLOAT_EQ(musicVolume(), 0.5f);
    EXPECT_EQ(musicImage(), sprite("music_on"));
  };
  play();
  EXPECT_EQ(h.analytics.events.at(0).ints.at(0).second, 1);
}

// At or below 0.01 the start mutes everything and shows the off image; the first frame step then
// plays the music at the stored value with the on image, while the listener stays muted.
TEST_F(GameManager, VolumeAtTheMuteThreshold) {
  struct Case {
    float stored;
    bool muted;
  };
  // The threshold itself counts as muted and 0.011 does not. With 0.005 stored, start leaves the
  // listener at 0 and the music at 0.77; after the first frame step the music is at 0.005 and the
  // listener still at 0.
  for (Case c : {Case{0.0f, true}, Case{0.005f, true}, Case{0.01f, true}, Case{0.011f, false}, Case{0.9f, false}}) {
    SCOPED_TRACE(c.stored);
    h.prefs.setFloat("Volume", c.stored);
    // The listener volume belongs to the engine and outlives a load, so the 0 left by a muted case
    // is overwritten before the next case is judged.
    h.engine.setListenerVolume(1);
    afterStart = [&] {
      EXPECT_EQ(musicImage(), sprite(c.muted ? "music_off" : "music_on"));
      EXPECT_FLOAT_EQ(h.engine.listenerVolume(), c.muted ? 0.0f : c.stored);
      EXPECT_FLOAT_EQ(musicVolume(), c.muted ? 0.77f : c.stored);  // untouched when muted
    };
    play();
    EXPECT_EQ(musicImage(), sprite("music_on"));
    EXPECT_FLOAT_EQ(musicVolume(), c.stored);
    EXPECT_FLOAT_EQ(h.engine.listenerVolume(), c.muted ? 0.0f : c.stored);
  }
}

TEST_F(GameManager, MusicButtonAlternatesWithAFoldingFrame) {
  h.prefs.setFloat("Volume", 0.6f);
  play();
  gm().Music();  // 0 -> 1: off on the next frame
  // The frame step turns the counter into volume and image, so each press is checked a frame
  // later.
  h.frames(1);
  EXPECT_FLOAT_EQ(musicVolume(), 0.0f);
  EXPECT_EQ(musicImage(), sprite("music_off"));
  gm().Music();  // 1 -> 2: the next frame only folds the counter
  h.frames(1);
  EXPECT_EQ(gm().MusicCounter, 0);
  EXPECT_FLOAT_EQ(musicVolume(), 0.0f);
  EXPECT_EQ(musicImage(), sprite("music_off"));
  // Switching back on takes two frames: the first brings the counter from 2 to 0 and leaves the
  // music silent, the second finds 0 and restores the stored 0.6.
  h.frames(1);
  EXPECT_FLOAT_EQ(musicVolume(), 0.6f);
  EXPECT_EQ(musicImage(), sprite("music_on"));
  // While on, the music follows the stored volume and overrides other settings of the source.
  h.prefs.setFloat("Volume", 0.3f);
  obj("Music").getComponent<AudioSource>()->volume = 1;
  h.frames(1);
  EXPECT_FLOAT_EQ(musicVolume(), 0.3f);
}

TEST_F(GameManager, CompletingTheHighestLevelUnlocksTheNextOnce) {
  h.prefs.setInt("Level", 3);
  h.prefs.setInt("jeepLevelCompleted", 3);
  play();
  // Taken after play() so that advert calls made while the scene started are left out.
  std::size_t before = h.adverts.calls.size();
  gm().LevelCompleteFunc();
  EXPECT_EQ(timeScale(), 0.0f);
  EXPECT_TRUE(active("HUD/Drive/LevelComplete"));
  EXPECT_FALSE(active("HUD/Operator/LevelComplete"));
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 4);
  // The manager's own level moves on to 4 while the stored Level stays 3, and the event below
  // carries 3, the level just finished.
  EXPECT_EQ(gm().i, 4);
  EXPECT_EQ(h.prefs.getInt("Level"), 3);
  const auto* up = lastEvent(Analytics::kEventLevelUp);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->ints.at(0), (std::pair<std::string, std::int64_t>{Analytics::kParameterLevel, 3}));
  EXPECT_EQ(advertKinds(before), (std::vector<Kind>{Kind::ShowBanner, Kind::Interstitial}));
  // This 3 is the advert index for a completion, not the level: completing level 2 or level 1 in
  // the tests below asks for 3 as well.
  EXPECT_EQ(h.adverts.banners(), std::vector<int>{3});
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{3});
  EXPECT_EQ(h.adverts.calls[before].bannerId, gm().bannerView.id());

  // Second call: frozen and shown again, nothing recorded, sent or requested.
  h.engine.time().setTimeScale(1);
  // The freeze and the panel are undone by hand so that the second call has to bring both back
  // itself.
  obj("HUD/Drive/LevelComplete").setActive(false);
  std::size_t events = h.analytics.events.size();
  before = h.adverts.calls.size();
  gm().LevelCompleteFunc();
  EXPECT_EQ(timeScale(), 0.0f);
  EXPECT_TRUE(active("HUD/Drive/LevelComplete"));
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 4);
  EXPECT_EQ(h.analytics.events.size(), events);
  EXPECT_EQ(h.adverts.calls.size(), before);
}

TEST_F(GameManager, ProgressRules) {
  struct Case {
    int level, unlocked, expectStored;
    bool levelUp;
  };
  // A level at or above the unlocked one stores its own number plus one and sends a level-up; a
  // lower one changes nothing. So 7 of 4 stores 8, not 5, 2 of 5 keeps 5, and 12 of 12 goes on to
  // 13.
  for (Case c : {Case{2, 5, 5, false}, Case{12, 12, 13, true}, Case{7, 4, 8, true}, Case{1, 1, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.level) + " of " + std::to_string(c.unlocked));
    h.prefs.setInt("Level", c.level);
    h.prefs.setInt("jeepLevelCompleted", c.unlocked);
    h.analytics.events.clear();
    h.adverts.calls.clear();
    play();
    gm().LevelCompleteFunc();
    EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), c.expectStored);
    EXPECT_EQ(h.analytics.count(Analytics::kEventLevelUp), c.levelUp ? 1 : 0);
    EXPECT_TRUE(active("HUD/Drive/LevelComplete"));
    // An advert is requested even when nothing was unlocked. Only the number of requests is
    // checked, because the completion counter runs on through the cases and the third one gets a
    // different index.
    EXPECT_EQ(h.adverts.interstitials().size(), 1u);
    // Lifts the freeze that the completion left, so the next case starts with time running.
    gm().Restart();
  }
}

TEST_F(GameManager, GameOverTwiceShowsAgainAdvertisesOnceReportsTwice) {
  h.prefs.setInt("Level", 7);
  play();
  gm().GameOverFunc();
  EXPECT_EQ(timeScale(), 0.0f);
  EXPECT_TRUE(active("HUD/Drive/GameOver"));
  obj("HUD/Drive/GameOver").setActive(false);
  gm().GameOverFunc();
  EXPECT_TRUE(active("HUD/Drive/GameOver"));
  EXPECT_EQ(h.adverts.banners(), std::vector<int>{4});
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{4});
  // The advert has a once-per-scene guard but the report has none, so two calls give one request
  // and two events.
  EXPECT_EQ(h.analytics.count("GameOver"), 2);
  const auto* e = lastEvent("GameOver");
  ASSERT_NE(e, nullptr);
  // The level travels as text here, while the level start and level-up events carry it as an
  // integer.
  EXPECT_EQ(e->text, (std::vector<std::pair<std::string, std::string>>{{"Level", "7"}}));
  // Nothing keeps the two results apart.
  gm().LevelCompleteFunc();
  EXPECT_TRUE(active("HUD/Drive/LevelComplete"));
  EXPECT_TRUE(active("HUD/Drive/GameOver"));
}

// checkBool picks the HUD whose panel shows; Resume hides the one chosen at its own call.
TEST_F(GameManager, PanelsFollowTheActiveHud) {
  struct Case {
    const char* what;
    void (GameManagerScript::*op)();
    const char* panel;
  };
  for (bool operating : {false, true}) {
    for (Case c : {Case{"complete", &GameManagerScript::LevelCompleteFunc, "LevelComplete"},
                   Case{"over", &GameManagerScript::GameOverFunc, "GameOver"},
                   Case{"pause", &GameManagerScript::Pause, "PausePanel"}}) {
      SCOPED_TRACE(std::string(c.what) + (operating ? " operating" : " driving"));
      play();
      // Has to follow play(), because start clears the flag.
      GameManagerScript::checkBool = operating;
      (gm().*c.op)();
      EXPECT_EQ(active(std::string("HUD/Operator/") + c.panel), operating);
      EXPECT_EQ(active(std::string("HUD/Drive/") + c.panel), !operating);
      EXPECT_EQ(timeScale(), 0.0f);
      gm().Restart();
    }
  }
  play();
  GameManagerScript::checkBool = true;
  gm().Pause();
  GameManagerScript::checkBool = false;  // the mode changed while paused
  // Opened by hand so that Resume has a driving panel to close. The operator panel, opened by the
  // earlier Pause, stays open because Resume reads the flag afresh.
  obj("HUD/Drive/PausePanel").setActive(true);
  std::size_t before = h.adverts.calls.size();
  gm().Resume();
  EXPECT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(active("HUD/Drive/PausePanel"));
  EXPECT_TRUE(active("HUD/Operator/PausePanel"));
  EXPECT_EQ(advertKinds(before), std::vector<Kind>{Kind::HideBanner});
}

TEST_F(GameManager, EveryThirdRequestOfAMomentGoesToFive) {
  play();
  for (int k = 0; k < 6; ++k) {
    gm().Pause();
    gm().Resume();
  }
  // The third and sixth pauses go to 5 and the others to the pause index 2. The banner index stays
  // 2 throughout.
  EXPECT_EQ(h.adverts.interstitials(), (std::vector<int>{2, 2, 5, 2, 2, 5}));
  EXPECT_EQ(h.adverts.banners(), (std::vector<int>(6, 2)));
  EXPECT_EQ(h.adverts.count(Kind::HideBanner), 6);
  h.adverts.calls.clear();
  // Counters are per moment: the first completion of the run uses its own index.
  gm().LevelCompleteFunc();
  // Six pauses have not moved the completion counter, so this still counts as its first request.
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{3});
}

// The counters are class-wide and outlive scene loads; the once-per-scene guards do not.
TEST_F(GameManager, CountersCarryAcrossRestartAndMenuVisits) {
  h.prefs.setInt("Level", 5);
  play();
  gm().GameOverFunc();
  gm().Restart();
  EXPECT_EQ(timeScale(), 1.0f);
  h.frames(2);  // the load ends the first frame, the new manager starts in the second
  EXPECT_EQ(gameLoads, 2);
  EXPECT_EQ(GameManagerScript::Instance.tryGet(), &gm());
  EXPECT_EQ(h.prefs.getInt("Level"), 5);
  gm().GameOverFunc();
  gm().MainMenu();
  h.frames(1);
  EXPECT_EQ(h.engine.scene().name(), "MainMenu");
  play();
  gm().GameOverFunc();
  // The guard is already set in this scene, so this call adds an event but no advert.
  gm().GameOverFunc();
  // One request from each of three scenes: the first two use 4, and the third reaches 5 because
  // the counter survived both the restart and the menu visit.
  EXPECT_EQ(h.adverts.interstitials(), (std::vector<int>{4, 4, 5}));
  EXPECT_EQ(h.analytics.count(Analytics::kEventLevelStart), 3);
  EXPECT_EQ(h.analytics.count("GameOver"), 4);
}

TEST_F(GameManager, SceneChangesUnfreezeHideTheBannerAndSetTheMenuFlags) {
  struct Case {
    const char* what;
    void (GameManagerScript::*op)();
    const char* scene;
    bool levelPanel, nextPressed;
  };
  h.prefs.setInt("Level", 9);
  for (Case c : {Case{"next", &GameManagerScript::Next, "MainMenu", true, true},
                 Case{"menu", &GameManagerScript::MainMenu, "MainMenu", false, false},
                 Case{"restart", &GameManagerScript::Restart, "City_Scene", false, false}}) {
    SCOPED_TRACE(c.what);
    // Set to the opposite of the expected value, so the check passes only if the call really
    // writes the flag.
    MainMenuScript::LevelPanelOn = !c.levelPanel;
    play();
    gm().Pause();
    std::size_t before = h.adverts.calls.size();
    (gm().*c.op)();
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(advertKinds(before), std::vector<Kind>{Kind::HideBanner});
    EXPECT_EQ(h.adverts.calls.back().bannerId, gm().bannerView.id());
    // The call only queues the scene. The old manager is still alive here, which is why its banner
    // id can be read just above; the load happens in the next frame.
    EXPECT_EQ(h.engine.pendingScene(), c.scene);
    // The flags are checked only for the two ways into the menu; the restart row's values for them
    // are not used.
    if (c.scene == std::string("MainMenu")) {
      EXPECT_EQ(MainMenuScript::LevelPanelOn, c.levelPanel);
      EXPECT_EQ(GameManagerScript::nextPressed, c.nextPressed);
    }
    h.frames(1);
    EXPECT_EQ(h.engine.scene().name(), c.scene);
    // Next does not advance the stored level either.
    EXPECT_EQ(h.prefs.getInt("Level"), 9);
  }
  // The next gameplay scene clears nextPressed; LevelPanelOn is left for the menu.
  MainMenuScript::LevelPanelOn = false;
  // LevelPanelOn was set to false above, so finding it true at the end shows that Next set it and
  // that the following gameplay start left it alone.
  play();
  gm().Next();
  h.frames(1);
  play();
  EXPECT_FALSE(GameManagerScript::nextPressed);
  EXPECT_TRUE(MainMenuScript::LevelPanelOn);
}

TEST_F(GameManager, RateUsOpensTheStoreLinkWithoutUnfreezing) {
  GameSettings s;
  s.storeUrl = "https://store.test/site-crew";
  GameSettings::setCurrent(s);
  play();
  gm().Pause();
  std::size_t before = h.adverts.calls.size();
  gm().RateUs();
  EXPECT_EQ(advertKinds(before), std::vector<Kind>{Kind::HideBanner});
  EXPECT_EQ(h.app.urls, std::vector<std::string>{"https://store.test/site-crew"});
  // Opening the store leaves the pause in force, unlike Resume and the scene changes, which set
  // the time scale back to 1.
  EXPECT_EQ(timeScale(), 0.0f);
  // A link that is not http(s) never reaches the system.
  s.storeUrl = "file:///etc/passwd";
  GameSettings::setCurrent(s);
  gm().RateUs();
  // Still the one address from the first call, so the refused link added nothing.
  EXPECT_EQ(h.app.urls.size(), 1u);
  EXPECT_TRUE(h.engine.log().contains("refused to open a link"));
}

// A broken reference ends that call where it broke; what was already done stays.
TEST_F(GameManager, MissingPanelIsLoggedAndProgressStays) {
  // Runs after the standard wiring and before start, so the manager never sees the panel.
  customize = [](Scene&, GameManagerScript& g) { g.LevelComplete.reset(); };
  h.prefs.setInt("Level", 2);
  h.prefs.setInt("jeepLevelCompleted", 2);
  play();
  // Called through the engine, so the failure ends up in the log, where errors() counts it.
  h.engine.callHandler(Ref<Behaviour>(&gm()), "LevelCompleteFunc", {});
  EXPECT_EQ(h.errors(), 1);
  EXPECT_TRUE(h.engine.log().contains("unassigned GameObject 'LevelComplete'"));
  // Progress, the freeze and the advert request all survive, so they must stay ahead of the panel
  // step in LevelCompleteFunc.
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 3);
  EXPECT_EQ(timeScale(), 0.0f);
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{3});
}

// Without advert or analytics services the game plays on; the counters still advance.
TEST_F(GameManager, RunsWithoutServices) {
  // Removed before play() because start already reports to analytics.
  h.engine.services().adverts = nullptr;
  h.engine.services().analytics = nullptr;
  play();
  gm().Pause();
  gm().Resume();
  gm().LevelCompleteFunc();
  gm().GameOverFunc();
  // Each moment happened once, and its counter moved although no request could be sent.
  EXPECT_EQ(GameManagerScript::ad_pause, 1);
  EXPECT_EQ(GameManagerScript::ad_complete, 1);
  EXPECT_EQ(GameManagerScript::ad_gameOver, 1);
  EXPECT_TRUE(active("HUD/Drive/GameOver"));
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(GameManager, ScenesWithoutAnArmRunCleanly) {
  customize = [](Scene&, GameManagerScript& g) {
    g.cockPit.reset();
    g.mainPipe.reset();
    g.innerPipe.reset();
    g.pipeHead.reset();
  };
  // Runs many frames because the arm controls are handled in each frame step. No key is pressed,
  // so this covers an idle pad.
  play(30);
  EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace sc
