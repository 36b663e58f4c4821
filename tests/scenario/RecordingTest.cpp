// A session recorded on the code scene, with stored preferences whose keys and values hold line
// breaks, quotes and tabs: the recording reads back as it was written and replays to its end;
// any cut of it, and a line of its frames taken out, is refused before a frame runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/Recorder.h"
#include "engine/MemoryPrefs.h"
#include "tests/scenario/ScenarioFixture.h"

namespace sc {
namespace {

using namespace test;

class Recording : public ScenarioTest {
 protected:
  // Records a few frames on the game scene: UpArrow held for 20 frames, a tap, 10 more frames.
  std::string record(const MemoryPrefs& stored) {
    h.engine.loadSceneNow("Game");
    SessionRecorder rec(h.engine);
    rec.begin(stored, "Game", 0);
    auto frame = [&] {
      rec.beforeFrame();
      h.engine.frame(ScenarioRunner::kFrameTime);
      rec.afterFrame();
      h.engine.input().beginFrame();
    };
    h.engine.input().beginFrame();
    h.engine.input().setKey(KeyCode::UpArrow, true, InputSource::Keyboard);
    for (int i = 0; i < 20; ++i) frame();
    h.engine.input().setKey(KeyCode::UpArrow, false, InputSource::Keyboard);
    rec.click(*h.engine.scene().find("Canvas/Main/Play")->getComponent<Button>());
    for (int i = 0; i < 10; ++i) frame();
    return rec.text();
  }
  static bool parses(const std::string& text, std::string* problem = nullptr) {
    Script s;
    std::vector<ScriptError> errors;
    const bool ok = parseScript(text, s, errors);
    if (problem && !errors.empty()) *problem = errors[0].message;
    return ok;
  }
};

TEST_F(Recording, ItsPreferencesReadBackAsWrittenAndItReplaysToItsEnd) {
  MemoryPrefs stored;
  stored.setString("note\nkey", "two\nlines");
  stored.setInt("tab\tkey", 3);
  stored.setString("quote", "say \"hi\" # not a comment");
  stored.setString("Level", "7");
  const std::string text = record(stored);
  EXPECT_EQ(text.rfind("recording 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nend frames 30\n"), std::string::npos) << text;
  std::string problem;
  ASSERT_TRUE(parses(text, &problem)) << problem << "\n" << text;

  h.clearPrefs();
  RunOutcome r = run(text);
  ASSERT_TRUE(r.ok) << r.message << "\n" << text;
  EXPECT_EQ(r.frames, 30);
  EXPECT_EQ(probe().plays, 1);
  EXPECT_EQ(probe().up.held, 20);
  EXPECT_EQ(h.prefs.getString("note\nkey"), "two\nlines");
  EXPECT_EQ(h.prefs.getInt("tab\tkey"), 3);
  EXPECT_EQ(h.prefs.getString("quote"), "say \"hi\" # not a comment");
  EXPECT_EQ(h.prefs.typeOf("Level"), PrefType::String);
}

TEST_F(Recording, ACutOrAMissingLineOfFramesIsRefused) {
  const std::string text = record(MemoryPrefs());
  // Every cut but the last line break's (without it the end line is still whole).
  for (std::size_t n = 0; n + 1 < text.size(); ++n)
    EXPECT_FALSE(parses(text.substr(0, n))) << "cut after " << n << " bytes:\n" << text.substr(0, n);
  std::istringstream lines(text);
  int framed = 0;
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].rfind("wait ", 0) != 0 && all[k].rfind("drive ", 0) != 0) continue;
    ++framed;
    std::string without;
    for (std::size_t j = 0; j < all.size(); ++j)
      if (j != k) without += all[j] + "\n";
    std::string problem;
    EXPECT_FALSE(parses(without, &problem)) << all[k];
    EXPECT_NE(problem.find("a line is missing or damaged"), std::string::npos) << problem;
  }
  EXPECT_GE(framed, 2);
}

}  // namespace
}  // namespace sc
