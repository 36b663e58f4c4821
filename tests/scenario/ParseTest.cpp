// The scenario language: what each kind of line turns into, and the one-line errors of bad ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "gameplay/BonusJobs.h"

namespace sc {
namespace {

using K = Command::Kind;
using CK = Condition::Kind;

// Parses one line as a whole script and returns its single command, so the table of good lines and
// the word round trip can check plain fields. The checks are EXPECT and not ASSERT because a fatal
// assertion returns void, which a function with a result cannot do.
Command one(const std::string& line) {
  Script s;
  std::vector<ScriptError> errors;
  // A failed parse is reported with the parser's first message, and the emptiness test keeps
  // errors[0] from being read when there is none.
  EXPECT_TRUE(parseScript(line, s, errors)) << line << ": " << (errors.empty() ? "" : errors[0].message);
  EXPECT_EQ(s.commands.size(), 1u) << line;
  // Falls back to a default Command, so a line that gave no command fails its field checks and
  // does not index an empty vector.
  return s.commands.empty() ? Command{} : s.commands[0];
}

// Each case pairs a line with a check of just the fields that line should set; defaults are
// compared with the named constants, so changing a default needs no edit here.
TEST(ScenarioParse, GoodLines) {
  struct Case {
    const char* line;
    std::function<void(const Command&)> check;
  };
  // Two rows cover quoting: a '#' outside quotes starts a comment, while inside double quotes it
  // belongs to the word, and \" stands for a quote. So "Canvas/Level Select/Level #2 \"new\""
  // stays one path.
  const std::vector<Case> cases = {
      {"wait 1.5",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Wait);
         EXPECT_FLOAT_EQ(c.seconds, 1.5f);
       }},
      {"  wait 0   # nothing at all",
       [](const Command& c) {
         EXPECT_EQ(c.seconds, 0);
         // source keeps the command without its indentation, its trailing comment or the blanks
         // before that comment.
         EXPECT_EQ(c.source, "wait 0");
       }},
      {"tap Canvas/Main/Play",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Tap);
         EXPECT_EQ(c.path, "Canvas/Main/Play");
       }},
      {R"(tap "Canvas/Level Select/Level #2 \"new\"")",
       [](const Command& c) { EXPECT_EQ(c.path, "Canvas/Level Select/Level #2 \"new\""); }},
      {"load City_Scene",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Load);
         // path is shared between commands: an object for tap, a scene for load and wait_scene,
         // the key for set pref, the file for screenshot.
         EXPECT_EQ(c.path, "City_Scene");
       }},
      {"wait_scene City_Scene timeout 10",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::WaitScene);
         EXPECT_EQ(c.path, "City_Scene");
         EXPECT_EQ(c.timeout, 10);
       }},
      {"wait_scene MainMenu", [](const Command& c) { EXPECT_EQ(c.timeout, kDefaultWaitTimeout); }},
      {"wait_until active HUD/Drive/LevelComplete timeout 30",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::WaitUntil);
         EXPECT_EQ(c.condition.kind, CK::Active);
         EXPECT_EQ(c.condition.path, "HUD/Drive/LevelComplete");
         EXPECT_EQ(c.timeout, 30);
       }},
      {"key down UpArrow",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Key);
         EXPECT_TRUE(c.down);
         EXPECT_EQ(c.key, KeyCode::UpArrow);
       }},
      {"key up UpArrow", [](const Command& c) { EXPECT_FALSE(c.down); }},
      {"hold Keypad4 2.0",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Hold);
         EXPECT_EQ(c.key, KeyCode::Keypad4);
         EXPECT_EQ(c.seconds, 2);
       }},
      {"pad down J",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Pad);
         EXPECT_TRUE(c.down);
         EXPECT_EQ(c.key, KeyCode::J);
       }},
      {"pad J 1.5",
       [](const Command& c) {
         // The word after 'pad' picks the kind: 'down' or 'up' gives Pad with the down flag, and a
         // key name followed by seconds gives PadHold.
         EXPECT_EQ(c.kind, K::PadHold);
         EXPECT_EQ(c.seconds, 1.5f);
       }},
      {"drive 1 0 -0.3 0 for 2.0",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Drive);
         EXPECT_EQ(c.throttle, 1);
         // Steer is the third of the four numbers, after throttle and brake. -0.3 has no exact
         // binary form, hence the tolerant comparison here, while whole numbers are compared
         // exactly.
         EXPECT_FLOAT_EQ(c.steer, -0.3f);
         EXPECT_EQ(c.seconds, 2);
       }},
      {"drive_to 120 -40 speed 30 within 4 timeout 60",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::DriveTo);
         EXPECT_EQ(c.x, 120);
         EXPECT_EQ(c.z, -40);
         EXPECT_EQ(c.speed, 30);
         EXPECT_EQ(c.within, 4);
         EXPECT_EQ(c.timeout, 60);
       }},
      {"drive_to 5 6 timeout 9",
       [](const Command& c) {
         // The options are independent: giving just the timeout leaves speed and within at their
         // defaults.
         EXPECT_EQ(c.speed, kDefaultDriveSpeed);
         EXPECT_EQ(c.within, kDefaultDriveWithin);
         EXPECT_EQ(c.timeout, 9);
       }},
      {"stop_vehicle",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::StopVehicle);
         EXPECT_EQ(c.timeout, kDefaultStopTimeout);
       }},
      {R"(hold_until J "Vehicles/Crane/Body/Turret" euler.y >= 90 timeout 20)",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::HoldUntil);
         EXPECT_EQ(c.key, KeyCode::J);
         EXPECT_EQ(c.condition.kind, CK::Property);
         // The object of a condition goes in condition.path and the property in condition.name;
         // the command's own path is a separate field.
         EXPECT_EQ(c.condition.path, "Vehicles/Crane/Body/Turret");
         EXPECT_EQ(c.condition.name, "euler.y");
         EXPECT_EQ(c.condition.op, CompareOp::Ge);
         EXPECT_EQ(c.condition.number, 90);
         // The trailing timeout belongs to the command, not to the condition before it.
         EXPECT_EQ(c.timeout, 20);
       }},
      {R"(arm_to "Level2/Pickup1" timeout 60)",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::ArmTo);
         EXPECT_EQ(c.path, "Level2/Pickup1");
         EXPECT_EQ(c.timeout, 60);
         EXPECT_TRUE(c.jack.empty());
       }},
      {"arm_to Drop bring Crane/Load jack Crane/Jack",
       [](const Command& c) {
         EXPECT_EQ(c.bring, "Crane/Load");
         EXPECT_EQ(c.jack, "Crane/Jack");
         EXPECT_EQ(c.timeout, kDefaultArmTimeout);
       }},
      {"expect active HUD/Operator/LevelComplete",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Expect);
         EXPECT_EQ(c.condition.kind, CK::Active);
       }},
      {"expect inactive A", [](const Command& c) { EXPECT_EQ(c.condition.kind, CK::Inactive); }},
      {"expect pref jeepLevelCompleted == 3",
       [](const Command& c) {
         EXPECT_EQ(c.condition.kind, CK::Pref);
         EXPECT_EQ(c.condition.name, "jeepLevelCompleted");
         // std::get throws if the variant holds another type, so this checks the type as well as
         // the value. The spelling decides it: 3 is an int, 0.5 a float, Tilt a string, and "3" in
         // quotes a string too.
         EXPECT_EQ(std::get<int>(c.condition.pref), 3);
       }},
      {"expect pref Volume < 0.5",
       [](const Command& c) {
         EXPECT_EQ(c.condition.op, CompareOp::Lt);
         EXPECT_EQ(std::get<float>(c.condition.pref), 0.5f);
       }},
      {"expect pref Controls != Tilt",
       [](const Command& c) { EXPECT_EQ(std::get<std::string>(c.condition.pref), "Tilt"); }},
      {R"(expect pref Level == "3")",
       [](const Command& c) { EXPECT_EQ(std::get<std::string>(c.condition.pref), "3"); }},
      {"expect result complete",
       [](const Command& c) {
         EXPECT_EQ(c.condition.kind, CK::Result);
         // condition.name also changes meaning with the kind: a pref's key, a property, the wanted
         // result or the text to look for in the log.
         EXPECT_EQ(c.condition.name, "complete");
       }},
      {"expect scene MainMenu", [](const Command& c) { EXPECT_EQ(c.condition.kind, CK::Scene); }},
      {R"(expect log "Level Complete")",
       [](const Command& c) {
         EXPECT_EQ(c.condition.kind, CK::Log);
         EXPECT_EQ(c.condition.name, "Level Complete");
       }},
      {"expect near Truck 1 2.5 -3 within 4",
       [](const Command& c) {
         EXPECT_EQ(c.condition.kind, CK::Near);
         EXPECT_EQ(c.condition.point, Vec3(1, 2.5f, -3));
         // For a near condition 'within' lands in condition.radius, whereas for drive_to the same
         // word fills the command's own within.
         EXPECT_EQ(c.condition.radius, 4);
       }},
      {"expect speed <= 1",
       [](const Command& c) {
         EXPECT_EQ(c.condition.kind, CK::Speed);
         EXPECT_EQ(c.condition.op, CompareOp::Le);
       }},
      {"set pref Level 2",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::SetPref);
         EXPECT_EQ(c.path, "Level");
         // Values to store are typed by the same spelling rule as values to compare: 2 is an int,
         // but 1.0 is a float although it is whole.
         EXPECT_EQ(std::get<int>(c.value), 2);
       }},
      {"set pref Volume 1.0", [](const Command& c) { EXPECT_EQ(std::get<float>(c.value), 1.0f); }},
      {R"(set pref Controls "Steering")",
       [](const Command& c) { EXPECT_EQ(std::get<std::string>(c.value), "Steering"); }},
      {"fresh", [](const Command& c) { EXPECT_EQ(c.kind, K::Fresh); }},
      {"screenshot /tmp/bay.png",
       [](const Command& c) {
         EXPECT_EQ(c.kind, K::Screenshot);
         EXPECT_EQ(c.path, "/tmp/bay.png");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The check runs even if the parse failed, so one bad row does not stop the rows after it.
    c.check(one(c.line));
  }
}

TEST(ScenarioParse, LinesCommentsAndTheLevelHeader) {
  Script s;
  std::vector<ScriptError> errors;
  ASSERT_TRUE(
      parseScript("# bot of the crane level\r\n# level 7\n\n   \nwait 1 # one\n\twait 2\n# level 9\n", s, errors));
  // The '# level 9' after the commands does not replace the 7 read from the header.
  EXPECT_EQ(s.level, 7);
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].line, 5);
  EXPECT_EQ(s.commands[1].line, 6);
  EXPECT_EQ(s.commands[1].source, "wait 2");

  Script late;
  ASSERT_TRUE(parseScript("wait 1\n# level 3\n", late, errors));
  EXPECT_EQ(late.level, 0);  // only before the first command

  // A bonus job's bot names its job; the demo and the bots' table go by the job's own number.
  Script bonus;
  ASSERT_TRUE(parseScript("# bonus 4\n# level 2\nwait 1\n", bonus, errors));
  EXPECT_EQ(bonus.bonus, 4);
  // With a bonus number already given, the '# level 2' below it is not taken.
  EXPECT_EQ(bonus.level, 0);
  EXPECT_EQ(scriptJob(bonus, "anything.scn"), BonusJobs::demoId(4));
  // A number in the header wins over one in the file name; the name is used when the header gives
  // none, and 0 means that neither names a job.
  EXPECT_EQ(scriptJob(s, "bonus02.scn"), 7);
  Script bare;
  ASSERT_TRUE(parseScript("wait 1\n", bare, errors));
  EXPECT_EQ(scriptJob(bare, "level07.scn"), 7);
  EXPECT_EQ(scriptJob(bare, "bonus02.scn"), BonusJobs::demoId(2));
  EXPECT_EQ(scriptJob(bare, "smoke.scn"), 0);
  EXPECT_NE(BonusJobs::demoId(1), 12);  // past every level's number
}

// Every bad line is reported, with its number, and nothing is run.
TEST(ScenarioParse, BadLinesNameTheirLineAndProblem) {
  struct Case {
    const char* line;
    const char* problem;
  };
  // Number errors come in two sorts: 'nan' and 'soon' are not accepted as numbers, while 1e9 is
  // read and then fails the range. In 'wait_until active A timeout' the last word has no value, so
  // it is not taken as an option and the condition's own form is reported.
  const std::vector<Case> cases = {
      {"tapp Canvas/Play", "unknown command 'tapp'"},
      {"wait", "missing words: expected 'wait SECONDS'"},
      {"wait soon", "bad number 'soon' for seconds"},
      {"wait -1", "seconds must be from 0 to 1000000"},
      {"wait 1e9", "seconds must be from 0"},
      {"wait nan", "bad number 'nan'"},
      {"wait 1 2", "unexpected '2'"},
      {"tap", "expected 'tap PATH'"},
      {R"(tap "")", "an empty name"},
      {R"(tap "Canvas/Play)", "a quoted word is not closed"},
      {R"(tap "Canvas"/Play)", "a closing quote must be followed by a blank"},
      {R"(tap Can"vas)", "a quote inside the word"},
      {R"("wait" 1)", "a line starts with a command"},
      {"key press UpArrow", "expected 'key down KEY' or 'key up KEY'"},
      {"key down Uparrow", "unknown key 'Uparrow'"},
      {"key down None", "unknown key 'None'"},
      {"hold J", "expected 'hold KEY SECONDS'"},
      {"pad J", "expected 'pad down KEY', 'pad up KEY' or 'pad KEY SECONDS'"},
      {"pad J soon", "bad number 'soon'"},
      {"drive 1 0 0 0 2.0", "expected 'drive THROTTLE BRAKE STEER HANDBRAKE for SECONDS'"},
      {"drive 1.5 0 0 0 for 2", "throttle must be from 0 to 1, not 1.5"},
      {"drive 1 0 -2 0 for 2", "steer must be from -1 to 1"},
      {"drive_to 10", "expected 'drive_to X Z"},
      {"drive_to 10 x", "bad number 'x' for z"},
      {"drive_to 1 2 speed", "option 'speed' needs a value"},
      {"drive_to 1 2 speed 0", "speed must be above 0"},
      {"drive_to 1 2 fast 3", "unknown option 'fast' (expected speed, within or timeout)"},
      {"drive_to 1 2 within 3 within 4", "option 'within' is given twice"},
      {"stop_vehicle now", "unexpected 'now'"},
      {"stop_vehicle timeout 0", "timeout must be above 0"},
      {"arm_to", "expected 'arm_to TARGET"},
      {"arm_to Drop carry Load", "unknown option 'carry'"},
      {"wait_scene", "expected 'wait_scene SCENE [timeout T]'"},
      {"wait_until", "missing the condition"},
      {"wait_until active A timeout", "expected 'active PATH' or 'inactive PATH'"},
      {"expect active", "expected 'active PATH' or 'inactive PATH'"},
      {"expect pref Level = 3", "bad comparison '='"},
      {"expect pref Controls < Tilt", "text compares only with == or !="},
      {"expect pref Level", "expected 'pref KEY OP VALUE'"},
      {"expect result won", "unknown result 'won' (complete, gameover or none)"},
      {"expect near A 1 2 3 radius 4", "expected 'near PATH X Y Z within METRES'"},
      {"expect speed fast", "expected 'speed OP KMH'"},
      {"expect A rotation.y > 3", "unknown property 'rotation.y'"},
      {"expect A position.y >= high", "bad number 'high' for the value"},
      {"expect something odd", "unknown condition 'something'"},
      {"hold_until J", "expected 'hold_until KEY CONDITION [timeout T]'"},
      {"hold_until Jay A euler.y > 3", "unknown key 'Jay'"},
      {"set Level 2", "expected 'set pref KEY VALUE'"},
      {"fresh start", "unexpected 'start'"},
      {"screenshot", "expected 'screenshot FILE'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Script s;
    std::vector<ScriptError> errors;
    // The bad line is put third, behind a good command and a comment, with a good command after
    // it. This shows that comments are counted and that the parser reports nothing about the good
    // lines around it.
    EXPECT_FALSE(parseScript(std::string("wait 1\n# a comment\n") + c.line + "\nwait 2\n", s, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3);
    // problem is a part of the message, so the wording around it may change without breaking the
    // row.
    EXPECT_NE(errors[0].message.find(c.problem), std::string::npos) << errors[0].message;
    EXPECT_EQ(errors[0].message.find('\n'), std::string::npos);
  }
  Script s;
  std::vector<ScriptError> errors;
  EXPECT_FALSE(parseScript("bogus\nwait 1\nwait x\n", s, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 1);
  EXPECT_EQ(errors[1].line, 3);
}

// Lines end at LF, CR LF or a lone CR alike.
TEST(ScenarioParse, EveryKindOfLineEndEndsALine) {
  for (const char* nl : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(nl)));
    const std::string text = std::string("# level 3") + nl + "wait 1" + nl + nl + "tap A" + nl + "end" + nl;
    Script s;
    std::vector<ScriptError> errors;
    ASSERT_TRUE(parseScript(text, s, errors)) << errors[0].message;
    EXPECT_EQ(s.level, 3);
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[1].line, 4);
    EXPECT_EQ(s.commands[2].kind, K::End);
  }
}

// Any text written as a word reads back as itself: blanks, quotes, backslashes, line breaks and
// the other control characters are escaped in double quotes.
TEST(ScenarioParse, AWordWrittenForAScriptReadsBackAsItself) {
  // The NUL case passes its length of 5, because building a string from the bare literal would
  // stop at the NUL and test just "nul".
  for (const std::string& text : std::vector<std::string>{
           "plain", "two words", "a\"quote", "back\\slash", "#tag", "line\nbreak", "cr\rlf", "tab\there",
           std::string("nul\0x", 5), "\x1b[31mred", "\x7f", "C:\\temp\\n", "\xc3\xa9t\xc3\xa9"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string w = scriptWord(text);
    // A raw line break inside the word would end the script line in the middle of the command.
    EXPECT_EQ(w.find_first_of("\n\r"), std::string::npos) << w;
    // The word is used as both key and value, so it must survive in both places, and the blank
    // between them must still separate two words.
    Command c = one("set pref " + w + " " + w);
    EXPECT_EQ(c.path, text);
    EXPECT_EQ(std::get<std::string>(c.value), text);
  }
  // A word that needs no escaping is written bare, without quotes.
  EXPECT_EQ(scriptWord("plain"), "plain");
  EXPECT_EQ(scriptWord("line\nbreak"), "\"line\\nbreak\"");
}

// What holds for a whole file: a command at least, a recording that says where it ends and how
// many frames it plays, nothing after the end, and a bound on the game time it can take.
TEST(ScenarioParse, WholeScriptsThatCannotBeTrusted) {
  struct Case {
    std::string text;
    int line;
    const char* problem;
  };
  // Frame counts use 60 frames a second, and a tap takes one: 'wait 1' and 'tap A' make 61, which
  // 'end frames 60' contradicts. The time limit is on the sum: 10000 + 4400 reaches exactly 14400
  // s and passes, so the error falls on the third wait.
  const std::vector<Case> cases = {
      {"", 1, "the script has no commands"},
      {"# recorded by hand\n# nothing else\n", 2, "the script has no commands"},
      {"recording 1\nwait 1\nexpect scene A\n", 3, "the recording has no 'end' line: it is cut short"},
      {"recording 1\nwait 1\nend\n", 3, "a recording ends with 'end frames N'"},
      {"recording 1\nwait 1\ntap A\nend frames 60\n", 4, "the commands play 61 frames, the end line says 60"},
      {"recording 2\nend frames 0\n", 1, "a recording of format 2 is newer than this game reads (1)"},
      {"recording one\nend frames 0\n", 1, "bad version 'one'"},
      {"wait 1\nrecording 1\nend\n", 2, "'recording' must be the script's first command"},
      {"wait 1\nend\n\n# done\nwait 1\n", 5, "a command after the script's end (line 2)"},
      {"wait_until scene A timeout 5\nend frames 300\n", 2, "fixed-length commands only; line 1 waits"},
      {"end frames\n", 1, "expected 'end' or 'end frames N'"},
      {"end frames -1\n", 1, "expected 'end' or 'end frames N'"},
      {"wait 10000\nwait 4400\nwait 1\n", 3, "the most is 14400 s"},
      {"wait_until scene A timeout 1000000\n", 1, "can play 1000000 s of game time"},
      {"drive_to 1 2 timeout 900000\n", 1, "the most is 14400 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Script s;
    std::vector<ScriptError> errors;
    EXPECT_FALSE(parseScript(c.text, s, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_NE(errors[0].message.find(c.problem), std::string::npos) << errors[0].message;
  }
  Script s;
  std::vector<ScriptError> errors;
  ASSERT_TRUE(parseScript(
      "recording 1\n# level 4\nwait 1\ntap A\nkey down J\nwait 10000\nwait 4398\nend frames 863941\n", s, errors))
      << errors[0].message;
  EXPECT_TRUE(s.recording);
  // The 'recording' line does not close the header, so a '# level' after it is still read.
  EXPECT_EQ(s.level, 4);
  // 60 frames for the first wait, 1 for the tap, none for the key, then 600000 and 263880 make
  // 863941. That is 59 frames under the limit of 14400 s, or 864000 frames.
  EXPECT_EQ(s.maxFrames, 863941);
  Script plain;
  ASSERT_TRUE(parseScript("wait_until scene A timeout 5\nend\n", plain, errors));
  EXPECT_FALSE(plain.recording);
  // A wait on a condition counts for its full timeout, 5 s or 300 frames. This is an upper bound,
  // since the condition may hold sooner, which is why such a wait cannot stand before an 'end
  // frames N'.
  EXPECT_EQ(plain.maxFrames, 300);
}

// The line a demo plays from: at most one, and the script knows which command it is.
TEST(ScenarioParse, TheLevelStartLine) {
  Script s;
  std::vector<ScriptError> errors;
  ASSERT_TRUE(parseScript("fresh\nload City_Scene\nlevel_start  # here\nwait 1\n", s, errors));
  // levelStart is an index into commands, counted from 0, not a line number; -1 means the script
  // has no such line.
  EXPECT_EQ(s.levelStart, 2);
  EXPECT_EQ(s.commands[2].kind, Command::Kind::LevelStart);
  Script none;
  ASSERT_TRUE(parseScript("wait 1\n", none, errors));
  EXPECT_EQ(none.levelStart, -1);
  Script two;
  EXPECT_FALSE(parseScript("level_start\nwait 1\nlevel_start\nlevel_start now\n", two, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 3);
  EXPECT_NE(errors[0].message.find("a second level_start (the first is line 1)"), std::string::npos);
  EXPECT_EQ(errors[1].line, 4);
}

}  // namespace
}  // namespace sc
