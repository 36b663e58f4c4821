// The result cards: a game over names its reason, a completion gives the time left, the best
// time left kept under its own key, stars by the share of time left, and says the next job is
// open only when it opened. The win moment: stars one by one, a burst of confetti, a camera that
// turns round the job while the game stands still.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/Confetti.h"
#include "gameplay/ResultCard.h"
#include "gameplay/Timer.h"
#include "gameplay/WinCamera.h"
#include "tests/support/RigTest.h"

namespace sc {
namespace {

// The driving HUD's countdown (118 s of play) and its two result cards.
struct Cards {
  Timer* timer = nullptr;
  ResultCard* over = nullptr;
  ResultCard* done = nullptr;

  void add(Scene& s) {
    GameObject& t = s.createObject("Timer", &s.find("HUD/Drive")->transform());
    t.addComponent<Text>();
    timer = &t.addComponent<Timer>();
    timer->minutes = 2;
    auto card = [&](const char* panel, bool complete) {
      GameObject& p = *s.find(std::string("HUD/Drive/") + panel);
      ResultCard& c = p.addComponent<ResultCard>();
      c.complete = complete;
      c.timer = Ref<Timer>(timer);
      c.message = Ref<Text>(&s.createObject("Message", &p.transform()).addComponent<Text>());
      c.times = Ref<Text>(&s.createObject("Times", &p.transform()).addComponent<Text>());
      for (int k = 0; k < 3; ++k) {
        GameObject& star = s.createObject("Star", &p.transform());
        star.setActive(false);
        c.stars.push_back(Ref<GameObject>(&star));
      }
      return &c;
    };
    over = card("GameOver", false);
    done = card("LevelComplete", true);
  }
};

class Results : public test::RigTest, public Cards {
 protected:
  float minutes = 1, seconds = 30;  // the countdown when the level ends

  void SetUp() override {
    RigTest::SetUp();
    customize = [this](Scene& s, GameManagerScript&) { add(s); };
  }
  void finish() {
    timer->minutes = minutes;
    timer->seconds = seconds;
    gm().LevelCompleteFunc();
  }
  int starsShown() {
    int k = 0;
    for (auto& s : done->stars) k += s->activeSelf();
    return k;
  }
};

TEST_F(Results, AGameOverSaysWhyAndTheFirstReasonStands) {
  struct Case {
    const char* reason;
    std::string shown;
  };
  for (const Case& c : {Case{"", "The job is not done. Try again!"},
                        Case{"You hit the road works!", "You hit the road works! Try again!"}}) {
    play();
    if (*c.reason) gm().GameOverFunc(c.reason);
    else gm().GameOverFunc();
    gm().GameOverFunc("The truck went into the water!");  // too late: the card already said why
    EXPECT_EQ(over->message->text, c.shown);
    h.engine.time().setTimeScale(1);
  }
  // The countdown running out is a reason of its own.
  h.engine.time().setTimeScale(1);  // as Restart leaves it
  play();
  timer->minutes = 0;
  timer->seconds = 0.01f;
  h.frames(3);
  EXPECT_EQ(over->message->text, "Time is up! Try again!");
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Results, ACompletionShowsTimeLeftBestAndStarsAndKeepsTheBest) {
  h.prefs.setInt("Level", 3);
  h.prefs.setInt("jeepLevelCompleted", 3);
  play();
  finish();  // 89 of 118 s left: three stars, the first best, the next job opened
  EXPECT_EQ(done->message->text, "Well done! The next job is open.");
  EXPECT_EQ(done->times->text, "Time left 01:30");
  // The stars come one by one while the game stands still: none at once, one after half a
  // second, all three after a second and a half.
  EXPECT_EQ(starsShown(), 0);
  EXPECT_EQ(h.engine.time().timeScale(), 0);
  h.frames(36);
  EXPECT_EQ(starsShown(), 1);
  h.frames(24);
  EXPECT_EQ(starsShown(), 2);
  h.frames(60);
  EXPECT_EQ(starsShown(), 3);
  EXPECT_EQ(done->starsShown(), 3);
  EXPECT_FLOAT_EQ(h.prefs.getFloat(ResultCard::bestTimeKey(3), -1), 89);
  EXPECT_EQ(h.prefs.getInt(ResultCard::starsKey(3), 0), 3);

  // Again, slower: nothing opened, the best stands, fewer stars but the kept stars stay.
  minutes = 0;
  seconds = 40;
  play();
  finish();
  EXPECT_EQ(done->message->text, "Well done!");
  EXPECT_EQ(done->times->text, "Time left 00:40   Best 01:30");
  h.frames(120);
  EXPECT_EQ(starsShown(), 2);
  gm().LevelCompleteFunc();  // shown again: the stars stay as they came
  h.frames(120);
  EXPECT_EQ(starsShown(), 2);
  EXPECT_EQ(h.prefs.getInt(ResultCard::starsKey(3), 0), 3);

  // Faster than ever: a new best.
  minutes = 1;
  seconds = 45;
  play();
  finish();
  EXPECT_EQ(done->times->text, "Time left 01:45   New best!");
  EXPECT_FLOAT_EQ(h.prefs.getFloat(ResultCard::bestTimeKey(3), -1), 104);
  EXPECT_EQ(h.errors(), 0);
}

TEST(ResultCardRules, StarsByShareAndTheLastLevelOpensNothing) {
  EXPECT_EQ(ResultCard::starsFor(60, 118), 3);
  EXPECT_EQ(ResultCard::starsFor(58, 118), 2);
  EXPECT_EQ(ResultCard::starsFor(29.5f, 118), 2);
  EXPECT_EQ(ResultCard::starsFor(29, 118), 1);
  EXPECT_EQ(ResultCard::starsFor(10, 0), 1);  // a level without a countdown
  EXPECT_NE(ResultCard::bestTimeKey(1), ResultCard::bestTimeKey(11));
  EXPECT_EQ(Timer::clockText(89), "01:30");
  EXPECT_EQ(Timer::clockText(-3), "00:00");
}

TEST_F(Results, TheLastLevelSaysSo) {
  h.prefs.setInt("Level", 12);
  h.prefs.setInt("jeepLevelCompleted", 12);
  play();
  finish();
  EXPECT_EQ(done->message->text, "Well done! That was the last job.");
}

// A bonus job (in the bonus jobs' own scene) keeps its results under keys of its own and leaves
// the levels' progress, stars and best times as they were, even when the level stored under
// "Level" is the highest open one.
TEST(BonusResults, ABonusJobKeepsItsOwnResultsAndOpensNothing) {
  test::RigOptions o;
  o.gameScene = "Bonus_Scene";
  test::GameRig h(o);
  Cards cards;
  h.customize = [&](Scene& s, GameManagerScript&) { cards.add(s); };
  h.prefs.setInt("Level", 4);
  h.prefs.setInt("jeepLevelCompleted", 4);
  h.prefs.setInt("sc.bonusJob", 2);
  h.play();
  cards.timer->minutes = 1;
  cards.timer->seconds = 30;
  h.gm().LevelCompleteFunc();
  EXPECT_TRUE(h.gm().LevelComplete->activeSelf());
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 4);
  EXPECT_EQ(h.prefs.getInt("Level"), 4);
  EXPECT_FALSE(h.gm().openedNextLevel);
  EXPECT_EQ(cards.done->message->text, "Well done! One more for the books.");
  EXPECT_FLOAT_EQ(h.prefs.getFloat("sc.bonusBestTimeLeft.2", -1), 89);
  EXPECT_EQ(h.prefs.getInt("sc.bonusStars.2", 0), 3);
  for (const char* levelKey : {"sc.stars.4", "sc.bestTimeLeft.4", "sc.stars.2", "sc.bestTimeLeft.2"})
    EXPECT_FALSE(h.prefs.hasKey(levelKey)) << levelKey;
  // The start names the bonus job and no level-up follows.
  bool start = false, levelUp = false;
  for (const auto& e : h.analytics.events) {
    start |= e.name == "level_start" && e.ints == std::vector<std::pair<std::string, std::int64_t>>{{"bonus", 2}};
    levelUp |= e.name == "level_up";
  }
  EXPECT_TRUE(start);
  EXPECT_FALSE(levelUp);
  EXPECT_EQ(h.errors(), 0);
}

// In the levels' scene a stored bonus job is no bonus job: the level plays and opens the next.
TEST_F(Results, TheLevelsSceneIgnoresAStoredBonusJob) {
  h.prefs.setInt("Level", 4);
  h.prefs.setInt("jeepLevelCompleted", 4);
  h.prefs.setInt("sc.bonusJob", 2);
  play();
  finish();
  EXPECT_EQ(h.prefs.getInt("jeepLevelCompleted"), 5);
  EXPECT_EQ(h.prefs.getInt(ResultCard::starsKey(4), 0), 3);
  EXPECT_FALSE(h.prefs.hasKey("sc.bonusStars.2"));
}

TEST_F(Results, AWinTurnsItsOwnCameraRoundTheJobAndMovesNothingElse) {
  WinCamera* win = nullptr;
  content = [&](Scene& s) {
    GameObject& o = s.createObject("Win Camera");
    o.addComponent<Camera>();
    win = &o.addComponent<WinCamera>();
    win->centres = {Vec3(0), Vec3(0), Vec3(40, 0, -20)};
    o.setActive(false);
  };
  h.prefs.setInt("Level", 3);
  play();
  done->showcase = Ref<GameObject>(win->gameObject());
  auto poses = [&] {
    std::vector<Vec3> out;
    for (auto& o : h.scene().objects())
      if (o.get() != &win->gameObject()) out.push_back(o->transform().position());
    return out;
  };
  const auto before = poses();
  const double gameTime = h.engine.time().time();
  finish();
  ASSERT_TRUE(win->gameObject().activeSelf());
  h.frames(120);  // past the blend from the camera that was drawing
  auto from = [&] {
    Vec3 p = win->transform().position() - Vec3(40, 0, -20);
    return std::atan2(p.x, p.z) * kRad2Deg;
  };
  Vec3 off = win->transform().position() - Vec3(40, 0, -20);
  EXPECT_NEAR(std::hypot(off.x, off.z), win->distance, 0.01f);
  EXPECT_NEAR(off.y, win->height, 0.01f);
  // It looks past the job, turned right so the job shows beside the card.
  Vec3 fwd = win->transform().forward(), back = -off;
  fwd.y = back.y = 0;
  const float aim = std::atan2(glm::cross(glm::normalize(back), glm::normalize(fwd)).y,
                               glm::dot(glm::normalize(back), glm::normalize(fwd))) *
                    kRad2Deg;
  EXPECT_NEAR(aim, win->aimDegrees, 0.5f);  // a turn right, as +Y turns
  const float a0 = from();
  h.frames(60);
  EXPECT_NEAR(wrapDegrees(from() - a0), win->degreesPerSecond, 0.5f);
  // It slows to a stop, and then nothing moves.
  h.seconds(win->turnSeconds + win->stopSeconds);
  const Vec3 still = win->transform().position();
  h.frames(30);
  EXPECT_EQ(win->transform().position(), still);
  EXPECT_FLOAT_EQ(win->turnedAfter(100), win->turnedAfter(win->turnSeconds + win->stopSeconds));
  // The game stood still the whole time, and no other object moved.
  EXPECT_EQ(h.engine.time().time(), gameTime);
  EXPECT_EQ(poses(), before);
  EXPECT_EQ(h.errors(), 0);
}

TEST(ConfettiBurst, ComesAfterItsDelayFallsFadesAndGoes) {
  test::GameRig h;
  Confetti* c = nullptr;
  h.load("Card", [&](Scene& s) {
    GameObject& o = s.createObject("Confetti");
    c = &o.addComponent<Confetti>();
    for (int i = 0; i < 6; ++i) {
      GameObject& p = s.createObject("Piece", &o.transform());
      Image& img = p.addComponent<Image>();
      img.rect.size = {12, 20};
      c->pieces.push_back(Ref<Image>(&img));
    }
  });
  auto shown = [&] {
    int n = 0;
    for (auto& p : c->pieces) n += p->gameObject().activeSelf();
    return n;
  };
  h.engine.time().setTimeScale(0);  // as a result leaves it
  h.frames(2);
  EXPECT_EQ(shown(), 0);
  h.seconds(c->delay + 0.3f);
  EXPECT_EQ(shown(), 6);
  Image& first = *c->pieces[0];
  EXPECT_GT(first.rect.position.y, c->origin.y);  // thrown up
  EXPECT_NE(c->offsetAt(0, 0.5f), c->offsetAt(1, 0.5f));
  EXPECT_LT(c->offsetAt(0, 3.0f).y, c->offsetAt(0, 0.3f).y);  // and falling back
  h.seconds(c->seconds - 0.4f);
  EXPECT_LT(first.color.a, 1.0f);
  h.seconds(0.5f);
  EXPECT_EQ(shown(), 0);
  // Shown again, it bursts again from the start.
  c->gameObject().setActive(false);
  c->gameObject().setActive(true);
  h.seconds(c->delay + 0.2f);
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace sc
