// The countdown: its label format, the 59-second minute and the single game-over report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gameplay/Timer.h"
#include "tests/support/RigTest.h"

namespace sc {
namespace {

// Halves move away from zero, so 2.5 gives "03" and -2.5 gives "-03", where rounding to even would
// give 2. The minus sign is not counted in the two digits, a value that rounds to zero loses it,
// and longer numbers are not cut.
TEST(TimerFormat, TwoDigitsRoundingHalvesAwayFromZero) {
  struct Case {
    float v;
    const char* s;
  };
  for (Case c :
       {Case{7, "07"}, Case{58.6f, "59"}, Case{0.4f, "00"}, Case{-1, "-01"}, Case{125, "125"}, Case{2.5f, "03"},
        Case{0.5f, "01"}, Case{-2.5f, "-03"}, Case{-0.4f, "00"}, Case{59, "59"}, Case{0, "00"}, Case{1e6f, "1000000"}})
    EXPECT_EQ(Timer::format00(c.v), c.s) << c.v;
  EXPECT_EQ(Timer::format00(std::numeric_limits<float>::quiet_NaN()), "NaN");
  // Only asks for some text, since the largest float has far more digits than a label would
  // normally hold.
  EXPECT_FALSE(Timer::format00(std::numeric_limits<float>::max()).empty());
}

// The start values are copied into the timer when the scene is built, so a test has to change them
// before play().
class Countdown : public test::RigTest {
 protected:
  float startMinutes = 1, startSeconds = 30;
  void SetUp() override {
    RigTest::SetUp();
    customize = [this](Scene& s, GameManagerScript&) {
      GameObject& o = s.createObject("Timer");
      o.addComponent<Text>();
      Timer& t = o.addComponent<Timer>();
      t.minutes = startMinutes;
      t.seconds = startSeconds;
    };
  }
  Timer& timer() { return *obj("Timer").getComponent<Timer>(); }
  std::string label() { return obj("Timer").getComponent<Text>()->text; }
};

// Quarter-second frames are exact in binary, so the frame counts below are exact too.
TEST_F(Countdown, OneThirtyRunsOutAfterEightyNineSecondsAndReportsOnTheNextFrame) {
  const float dt = 0.25f;
  // play(0) runs no frames of its own, so the quarter seconds counted below are all the time that
  // passes.
  play(0);
  h.frames(1, dt);
  EXPECT_EQ(label(), "01:30");  // 29.75 rounds up
  // 118 frames are 29.5 s; the 0.5 s left rounds up to 01. One frame later 0.25 s is left and
  // rounds to 00.
  h.frames(117, dt);
  EXPECT_EQ(label(), "01:01");
  h.frames(1, dt);
  EXPECT_EQ(label(), "01:00");
  h.frames(1, dt);  // 30 s: the seconds reach 0 and a 59-second minute begins
  EXPECT_EQ(label(), "00:59");
  // 354 frames are 88.5 s, which leaves 0.5 s of the 59-second minute.
  h.frames(234, dt);
  EXPECT_EQ(label(), "00:01");
  h.frames(1, dt);
  EXPECT_EQ(label(), "00:00");
  EXPECT_FALSE(timer().timeOver);
  h.frames(1, dt);  // 89 s
  EXPECT_TRUE(timer().timeOver);
  // The clock borrows a minute even when none is left: minutes go from 0 to -1 and seconds to 59.
  // The label shows this for one frame, and the next frame zeroes the clock and reports the game
  // over.
  EXPECT_EQ(label(), "-01:59");
  EXPECT_FALSE(active("HUD/Drive/GameOver"));
  EXPECT_EQ(h.engine.log().count("Game Over"), 0);
  h.frames(1, dt);
  EXPECT_EQ(label(), "00:00");
  EXPECT_TRUE(active("HUD/Drive/GameOver"));
  EXPECT_EQ(h.analytics.count("GameOver"), 1);
  EXPECT_EQ(h.engine.log().count("Game Over"), 1);
}

TEST_F(Countdown, ZeroStartRunsOutOnTheFirstFrameAndReportsOnce) {
  startMinutes = 0;
  startSeconds = 0;
  play();
  EXPECT_EQ(label(), "-01:59");
  EXPECT_TRUE(timer().timeOver);
  EXPECT_EQ(h.analytics.count("GameOver"), 0);
  h.frames(1);
  EXPECT_EQ(label(), "00:00");
  EXPECT_EQ(h.analytics.count("GameOver"), 1);
  // Once is the latch for the report: it drops with the first one, so later frames send no second
  // event or advert.
  EXPECT_FALSE(timer().Once);
  h.frames(5);  // frozen by the result, still stepping
  EXPECT_EQ(label(), "00:00");
  EXPECT_EQ(h.analytics.count("GameOver"), 1);
  EXPECT_EQ(h.adverts.interstitials(), std::vector<int>{4});
  // The log line is not behind the latch: one from the reporting frame and five from the frames
  // after it.
  EXPECT_EQ(h.engine.log().count("Game Over"), 6);
}

TEST_F(Countdown, FrozenTimeStandsStillButTheLabelIsRewritten) {
  play();
  gm().Pause();
  float s = timer().seconds;
  // With time frozen the seconds cannot change, so only a label written anew on each frame
  // replaces this text.
  obj("Timer").getComponent<Text>()->text = "scribble";
  h.frames(100);
  EXPECT_EQ(timer().seconds, s);
  EXPECT_EQ(label(), "01:30");
  gm().Resume();
  h.seconds(1);
  EXPECT_EQ(label(), "01:29");
}

TEST_F(Countdown, TimeOverSetFromOutsideZeroesTheClock) {
  play();
  // Set with 01:30 still to go. The next frame zeroes the clock and reports at once, without the
  // negative label of a countdown that ran out.
  timer().timeOver = true;
  h.frames(1);
  EXPECT_EQ(timer().minutes, 0);
  EXPECT_EQ(timer().seconds, 0);
  EXPECT_EQ(label(), "00:00");
  EXPECT_EQ(h.analytics.count("GameOver"), 1);
}

}  // namespace
}  // namespace sc
