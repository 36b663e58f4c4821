// The typewriter reveal on timed sequences: one character per delay, the typing sound on while it
// runs, and the whole text on the label at the end.
#include <gtest/gtest.h>

#include <string>

#include "frontend/TypeWriterEffect.h"
#include "gameplay/GameRegistry.h"
#include "platform/Audio.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

constexpr float kStep = 0.05f;  // two frames per character at the default delay

// The reset on both sides of each test keeps TypeWriterEffect::Instance, a static, from carrying
// over to the next one.
struct TypeWriter : ::testing::Test {
  test::Harness h;
  void SetUp() override { resetFrontendStatics(); }
  void TearDown() override { resetFrontendStatics(); }
  void open(bool withSound = true) {
    h.load("Briefing", [withSound](Scene& s) {
      auto& w = s.createObject("Writer");
      w.addComponent<TypeWriterEffect>();
      if (withSound) w.addComponent<AudioSource>();
      // The labels start with "old", so a label that was cleared can be told from one that was
      // never touched.
      for (const char* name : {"A", "B"}) s.createObject(name).addComponent<Text>().text = "old";
    });
    h.frames(1, kStep);
  }
  TypeWriterEffect& writer() { return *h.engine.scene().find("Writer")->getComponent<TypeWriterEffect>(); }
  Ref<Text> label(const char* name) { return h.engine.scene().find(name)->getComponent<Text>(); }
  std::string text(const char* name) { return label(name)->text; }
  // Needs the audio source, so it must not be called after open(false).
  bool sound() { return h.engine.scene().find("Writer")->getComponent<AudioSource>()->enabled(); }
};

TEST_F(TypeWriter, RevealsOneCharacterPerDelayThenTheWholeText) {
  open();
  writer().ShowText("Dig!", label("A"));
  EXPECT_EQ(text("A"), "");  // cleared inside the call
  EXPECT_TRUE(sound());
  // One entry per frame, checked before that frame runs. A character takes two frames of 0.05 s,
  // so "Dig" appears after 0.3 s and the loop ends at 0.4 s, which is four characters times the
  // delay.
  const char* expected[] = {"", "", "D", "D", "Di", "Di", "Dig", "Dig"};
  for (const char* e : expected) {
    EXPECT_EQ(text("A"), e);
    EXPECT_TRUE(sound());
    h.frames(1, kStep);
  }
  // n x delay after the call: the complete text, and the typing stops.
  EXPECT_EQ(text("A"), "Dig!");
  EXPECT_FALSE(sound());
  EXPECT_EQ(writer().runningSequences(), 0);
  EXPECT_EQ(writer().fullText, "Dig!");
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(TypeWriter, EmptyTextLeavesTheLabelAndStopsTheSoundAtOnce) {
  open();
  writer().ShowText("", label("A"));
  EXPECT_EQ(text("A"), "old");
  EXPECT_FALSE(sound());
  EXPECT_EQ(writer().runningSequences(), 0);
}

TEST_F(TypeWriter, OneCharacterEndsOnThatCharacter) {
  open();
  writer().ShowText("X", label("A"));
  EXPECT_EQ(text("A"), "");
  // One delay is both the first character and the end of the text, so the sound goes off in the
  // same frame.
  h.frames(2, kStep);
  EXPECT_EQ(text("A"), "X");
  EXPECT_FALSE(sound());
}

TEST_F(TypeWriter, ASecondTextReplacesTheRevealInProgress) {
  open();
  writer().ShowText("Hello", label("A"));
  h.frames(5, kStep);  // 0.25 s
  EXPECT_EQ(text("A"), "He");
  writer().ShowText("Yo", label("B"));
  EXPECT_EQ(text("B"), "");
  // One and not two: the new text stopped the old sequence before starting its own.
  EXPECT_EQ(writer().runningSequences(), 1);
  h.frames(2, kStep);
  EXPECT_EQ(text("B"), "Y");
  EXPECT_TRUE(sound());
  h.frames(2, kStep);
  EXPECT_EQ(text("B"), "Yo");
  EXPECT_FALSE(sound());
  h.frames(20, kStep);
  EXPECT_EQ(text("A"), "He");  // the first reveal stopped where it was
}

TEST_F(TypeWriter, StoppingARevealKeepsTheSoundOn) {
  open();
  writer().ShowText("Hello", label("A"));
  h.frames(2, kStep);
  // Only a reveal that reaches its end turns the sound off. Stopping it from outside skips that
  // step and leaves the label at "H".
  writer().stopAllSequences();
  h.frames(20, kStep);
  EXPECT_EQ(text("A"), "H");
  EXPECT_TRUE(sound());
}

TEST_F(TypeWriter, StandsStillAtTimeScaleZero) {
  open();
  writer().ShowText("Crane", label("A"));
  h.frames(2, kStep);
  EXPECT_EQ(text("A"), "C");
  h.engine.time().setTimeScale(0);
  // Five seconds of frames pass without a new character, because the delay counts scaled time. The
  // reveal then goes on from where it stood.
  h.frames(100, kStep);
  EXPECT_EQ(text("A"), "C");
  h.engine.time().setTimeScale(1);
  h.frames(2, kStep);
  EXPECT_EQ(text("A"), "Cr");
}

TEST_F(TypeWriter, WithoutAnAudioSourceTheRevealRunsTheSame) {
  open(false);
  writer().ShowText("Go", label("A"));
  h.frames(2, kStep);
  EXPECT_EQ(text("A"), "G");
  h.frames(2, kStep);
  EXPECT_EQ(text("A"), "Go");
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(TypeWriter, InstanceIsTheLastToWakeAndACheckedReference) {
  EXPECT_FALSE(TypeWriterEffect::Instance.valid());
  h.load("Two", [](Scene& s) {
    s.createObject("First").addComponent<TypeWriterEffect>();
    s.createObject("Second").addComponent<TypeWriterEffect>();
  });
  ASSERT_TRUE(TypeWriterEffect::Instance.valid());
  EXPECT_EQ(TypeWriterEffect::Instance->gameObject().name(), "Second");
  // Loading another scene destroys both writers but leaves Instance set. Using it then throws
  // MissingReference and does not reach a dead object.
  h.load("Empty", [](Scene&) {});
  EXPECT_THROW(TypeWriterEffect::Instance->ShowText("x", {}), MissingReference);
}

TEST_F(TypeWriter, LabelGoneMidRevealIsLoggedNotFollowed) {
  open();
  writer().ShowText("Load", label("A"));
  // The label goes after ShowText has accepted it, so the sequence itself meets the missing
  // reference at its next character. The engine logs it and ends the sequence.
  h.engine.scene().find("A")->destroy();
  h.frames(4, kStep);
  EXPECT_TRUE(h.engine.log().contains("MissingReference in TypeWriterEffect.sequence"));
  EXPECT_EQ(writer().runningSequences(), 0);
}

TEST(TypeWriterUnits, CountsSixteenBitUnitsAndNeverSplitsACharacter) {
  // The literal is split before the last letter because b is a hex digit and would otherwise be
  // read as part of the \x80 escape.
  const std::string s =
      "a\xC3\xA9\xF0\x9F\x98\x80"
      "b";  // a, e acute, an emoji (a surrogate pair), b
  // The units are 1 for a, 1 for the accented e, 2 for the emoji and 1 for b, although the string
  // holds eight bytes.
  EXPECT_EQ(TypeWriterEffect::textUnits(s), 5u);
  EXPECT_EQ(TypeWriterEffect::prefixUnits(s, 2), "a\xC3\xA9");
  EXPECT_EQ(TypeWriterEffect::prefixUnits(s, 3), "a\xC3\xA9");  // half of the pair is not shown
  EXPECT_EQ(TypeWriterEffect::prefixUnits(s, 4), "a\xC3\xA9\xF0\x9F\x98\x80");
  // A count beyond the end gives the whole string.
  EXPECT_EQ(TypeWriterEffect::prefixUnits(s, 9), s);
  // A stray byte counts as a character of its own.
  EXPECT_EQ(TypeWriterEffect::textUnits("\xFFx\xC3"), 3u);
}

}  // namespace
}  // namespace sc
