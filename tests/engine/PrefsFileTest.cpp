#include "engine/PrefsFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

using test::TempDir;

// Real file operations with one step made to fail (an errno) or to "crash" (throw before the
// step happens, as if the process died there).
struct Crash {};
class FaultyOps : public PosixFileOps {
 public:
  // errno to fail a step with (0: do it), by step name and the path it writes.
  std::function<int(const std::string& op, const std::string& path)> fault;
  int crashAt = -1;  // index of the step (counted from the last arm()) that crashes
  std::vector<std::string> trace;

  void failOp(const std::string& op, int err = ENOSPC) {
    fault = [op, err](const std::string& o, const std::string&) { return o == op ? err : 0; };
  }
  void clear() { fault = nullptr; }
  void arm(int crashIndex) {
    trace.clear();
    crashAt = crashIndex;
  }
  int readFile(const std::string& p, std::string& out) override {
    return step("readFile", p, [&] { return PosixFileOps::readFile(p, out); });
  }
  int openWrite(const std::string& p, int& fd) override {
    return step("openWrite", p, [&] { return PosixFileOps::openWrite(p, fd); });
  }
  int write(int fd, const char* d, std::size_t n) override {
    return step("write", "", [&] { return PosixFileOps::write(fd, d, n); });
  }
  int fsync(int fd) override {
    return step("fsync", "", [&] { return PosixFileOps::fsync(fd); });
  }
  int close(int fd) override {
    int e = step("close", "", [&] { return PosixFileOps::close(fd); });
    if (e != 0) PosixFileOps::close(fd);  // a failed close still releases the descriptor
    return e;
  }
  int rename(const std::string& a, const std::string& b) override {
    return step("rename", b, [&] { return PosixFileOps::rename(a, b); });
  }
  int link(const std::string& a, const std::string& b) override {
    return step("link", b, [&] { return PosixFileOps::link(a, b); });
  }
  int remove(const std::string& p) override {
    return step("remove", p, [&] { return PosixFileOps::remove(p); });
  }
  int fsyncDir(const std::string& d) override {
    return step("fsyncDir", d, [&] { return PosixFileOps::fsyncDir(d); });
  }

 private:
  template <class F>
  int step(const char* name, const std::string& path, F&& real) {
    if (crashAt >= 0 && static_cast<int>(trace.size()) == crashAt) {
      crashAt = -1;
      throw Crash{};
    }
    trace.push_back(name);
    if (fault)
      if (int e = fault(name, path)) return e;
    return real();
  }
};

int warnings(const Log& log) {
  int n = 0;
  for (auto& l : log.lines()) n += l.level == LogLevel::Warning;
  return n;
}

Log quietLog() {
  Log l;
  l.setEcho(false, false);
  return l;
}

TEST(PrefsFile, AwkwardKeysValuesAndTypesRoundTripExactly) {
  TempDir dir;
  const std::vector<std::string> texts = {"",
                                          "Level",
                                          "with \"quotes\" and \\",
                                          "new\nline\r\n",
                                          "a=b=c",
                                          "ünïcødé ✓ 😀",
                                          std::string("nul\0byte", 8),
                                          "\xff\xfe not utf-8 \xc3",
                                          "{\"k\":1},\n]}",
                                          " "};
  const std::vector<float> floats = {
      0.5f, 0.1f, -0.0f, FLT_MIN / 4, FLT_MAX, -INFINITY, INFINITY, std::bit_cast<float>(0x7fc01234u), 1e-45f};
  {
    PrefsFile p(dir.path);
    for (std::size_t i = 0; i < texts.size(); ++i) p.setString("s:" + texts[i], texts[(i + 1) % texts.size()]);
    for (std::size_t i = 0; i < floats.size(); ++i) p.setFloat("f" + std::to_string(i), floats[i]);
    p.setInt("min", INT_MIN);
    p.setInt("max", INT_MAX);
    p.setInt("zero", 0);
    p.setString("retyped", "text");
    p.setInt("retyped", 7);  // the last write decides the type
  }
  Log log = quietLog();
  PrefsFile q(dir.path, &log);
  EXPECT_EQ(warnings(log), 0);
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(q.getString("s:" + texts[i], "absent"), texts[(i + 1) % texts.size()]) << i;
  for (std::size_t i = 0; i < floats.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q.getFloat("f" + std::to_string(i), 9.0f)),
              std::bit_cast<std::uint32_t>(floats[i]))
        << i;
  EXPECT_EQ(q.getInt("min"), INT_MIN);
  EXPECT_EQ(q.getInt("max"), INT_MAX);
  EXPECT_TRUE(q.hasKey("zero"));
  EXPECT_EQ(q.getInt("retyped"), 7);
  EXPECT_EQ(q.getString("retyped", "def"), "def");  // read as another type: absent
  // Each key keeps its type through the file, also a float with a whole value.
  EXPECT_EQ(q.typeOf("min"), PrefType::Int);
  EXPECT_EQ(q.typeOf("retyped"), PrefType::Int);
  EXPECT_EQ(q.typeOf("f2"), PrefType::Float);  // -0.0
  EXPECT_EQ(q.typeOf("s:"), PrefType::String);
  EXPECT_EQ(q.typeOf("never written"), PrefType::None);
  EXPECT_EQ(q.values().size(), texts.size() + floats.size() + 4);
}

TEST(PrefsFile, FreshFolderStartsEmptyAndQuiet) {
  TempDir dir;
  Log log = quietLog();
  PrefsFile p(dir.path, &log);
  EXPECT_TRUE(p.values().empty());
  EXPECT_EQ(warnings(log), 0);
  EXPECT_EQ(p.getInt("jeepLevelCompleted", 1), 1);
  EXPECT_FALSE(test::exists(dir / "prefs.json"));  // reading writes nothing
}

TEST(PrefsFile, ReadsHandWrittenFileWithoutFloatBits) {
  TempDir dir;
  test::writeText(dir / "prefs.json",
                  "{\"format\":\"sitecrew-prefs\",\"version\":1,\"entries\":[{\"k\":\"Volume\",\"t\":\"float\","
                  "\"v\":0.25},{\"k\":\"Level\",\"t\":\"int\",\"v\":4}]}");
  Log log = quietLog();
  PrefsFile p(dir.path, &log);
  EXPECT_EQ(warnings(log), 0);
  EXPECT_EQ(p.getFloat("Volume"), 0.25f);
  EXPECT_EQ(p.getInt("Level"), 4);
}

// A good file with three entries and a backup one write behind it.
struct Damage {
  const char* name;
  std::string (*damage)(const std::string& good);
  std::vector<std::string> fromFile;  // keys that must be read from the damaged file itself
};

TEST(PrefsFile, DamagedFilesAreKeptAsideAndReadAsFarAsPossible) {
  const std::vector<Damage> cases = {
      {"empty", [](const std::string&) { return std::string(); }, {}},
      {"truncated in the middle of the last entry",
       [](const std::string& g) { return g.substr(0, g.rfind("\"Volume\"") + 5); },
       {"Controls", "Level"}},
      {"one line garbled",
       [](const std::string& g) {
         std::string s = g;
         std::size_t at = s.find("\"Level\"");
         s[at + 2] = '\x01';
         s[at - 1] = '#';
         return s;
       },
       {"Controls", "Volume"}},
      {"random bytes", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n\0\0garbage", 18); }, {}},
      {"well-formed JSON of another shape", [](const std::string&) { return std::string("{\"Level\":12}"); }, {}},
      {"an int out of range",
       [](const std::string& g) {
         std::string s = g;
         s.replace(s.find("\"v\":7"), 5, "\"v\":99999999999");
         return s;
       },
       {"Controls", "Volume"}},
      {"a float with broken bits",
       [](const std::string& g) {
         std::string s = g;
         s.replace(s.find("\"bits\":\"") + 8, 2, "zz");
         return s;
       },
       {"Controls", "Level"}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      PrefsFile p(dir.path);
      p.setInt("Level", 2);
      p.setString("Controls", "Tilt");
      p.setFloat("Volume", 0.75f);
      p.setInt("Level", 7);  // the backup is one write behind: Level 2
    }
    const std::string good = test::readText(dir / "prefs.json");
    const std::string bad = c.damage(good);
    test::writeText(dir / "prefs.json", bad);

    Log log = quietLog();
    PrefsFile p(dir.path, &log);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_TRUE(log.contains("is damaged"));
    EXPECT_EQ(test::readText(dir / "prefs.json.damaged"), bad);  // kept aside, byte for byte
    // Every key is back: from the damaged file where it could be read, else from the backup;
    // and what was recovered is a whole file at once, not a damaged one to recover again.
    auto fromFile = [&](const char* k) {
      return std::find(c.fromFile.begin(), c.fromFile.end(), k) != c.fromFile.end();
    };
    EXPECT_EQ(p.getInt("Level", -1), fromFile("Level") ? 7 : 2);
    EXPECT_EQ(p.getString("Controls"), "Tilt");
    EXPECT_EQ(p.getFloat("Volume", -1), 0.75f);
    EXPECT_TRUE(PrefsFile::parse(test::readText(dir / "prefs.json")).wellFormed);
    EXPECT_EQ(PrefsFile::parse(test::readText(dir / "prefs.json")).values, p.values());
    // The next write does not keep the damaged one as the backup.
    p.setInt("Level", 8);
    PrefsFile again(dir.path, &log);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(again.getInt("Level"), 8);
    EXPECT_EQ(again.getFloat("Volume"), 0.75f);
  }
}

TEST(PrefsFile, SecondDamagedFileDoesNotReplaceTheFirstOneKeptAside) {
  TempDir dir;
  test::writeText(dir / "prefs.json", "first");
  { PrefsFile p(dir.path); }
  test::writeText(dir / "prefs.json", "second");
  { PrefsFile p(dir.path); }
  EXPECT_EQ(test::readText(dir / "prefs.json.damaged"), "first");
  EXPECT_EQ(test::readText(dir / "prefs.json.damaged.1"), "second");
}

// A prefs.json that cannot be read may hold the newest progress: the first save must not
// replace it with what the older backup held.
TEST(PrefsFile, UnreadableFileIsKeptAsideOrLeftAloneNeverReplaced) {
  struct Case {
    const char* name;
    int readErr;
    bool renameFails;
  };
  for (const Case& c : {Case{"permission denied", EACCES, false}, Case{"I/O error", EIO, false},
                        Case{"I/O error, and it cannot be moved", EIO, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      PrefsFile p(dir.path);
      p.setInt("jeepLevelCompleted", 6);
      p.setInt("jeepLevelCompleted", 9);  // the backup holds 6
    }
    const std::string newest = test::readText(dir / "prefs.json");
    auto ops = std::make_shared<FaultyOps>();
    ops->fault = [&](const std::string& op, const std::string& path) {
      if (op == "readFile" && path == dir / "prefs.json") return c.readErr;
      if (op == "rename" && c.renameFails) return EBUSY;
      return 0;
    };
    Log log = quietLog();
    PrefsFile p(dir.path, &log, ops);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_TRUE(log.contains("cannot read")) << log.lines().back().text;
    EXPECT_EQ(p.getInt("jeepLevelCompleted"), 6);  // what the backup could give
    p.setInt("Level", 3);
    p.setInt("jeepLevelCompleted", 7);
    EXPECT_EQ(warnings(log), 1);
    ops->clear();
    if (c.renameFails) {
      EXPECT_FALSE(p.saved());
      EXPECT_EQ(test::readText(dir / "prefs.json"), newest);  // left alone
      EXPECT_FALSE(test::exists(dir / "prefs.json.unreadable"));
    } else {
      EXPECT_TRUE(p.saved());
      EXPECT_EQ(test::readText(dir / "prefs.json.unreadable"), newest);  // kept, byte for byte
      EXPECT_EQ(PrefsFile(dir.path).getInt("Level"), 3);
    }
    EXPECT_EQ(PrefsFile::parse(test::readText(dir / "prefs.json.bak")).values.at("jeepLevelCompleted"),
              MemoryPrefs::Value(6));
  }
}

// The game's rule: the unlocked level and best times only rise.
bool rising(const std::string& k) { return k == "jeepLevelCompleted" || k.rfind("best.", 0) == 0; }

// An unreadable prefs.json set aside beside a lower backup: the run plays from the backup, and
// the first start that can read the aside file takes its higher progress back, for good.
TEST(PrefsFile, UnreadableFileSetAsideGivesItsProgressBackOnceItCanBeRead) {
  struct Case {
    const char* name;
    int startsStillUnreadable;  // starts after the first at which the aside file cannot be read
  };
  for (const Case& c : {Case{"readable at the next start", 0}, Case{"readable two starts later", 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      PrefsFile p(dir.path);
      p.setFloat("best.3", 40.0f);
      p.setInt("jeepLevelCompleted", 6);
      p.setInt("jeepLevelCompleted", 9);  // the backup holds 6
    }
    int unreadableStarts = 1 + c.startsStillUnreadable;
    auto ops = std::make_shared<FaultyOps>();
    ops->fault = [&](const std::string& op, const std::string& path) {
      bool main = path == dir / "prefs.json", aside = path == dir / "prefs.json.unreadable";
      return op == "readFile" && unreadableStarts > 0 && (main || aside) ? EACCES : 0;
    };
    {
      Log log = quietLog();
      PrefsFile p(dir.path, &log, ops, rising);
      EXPECT_EQ(p.getInt("jeepLevelCompleted"), 6);
      EXPECT_EQ(p.recovery(), PrefsFile::Recovery::Backup);
      p.setInt("Level", 5);  // the first save writes the backup's 6 ...
      p.setFloat("best.3", 30.0f);
      p.setFloat("best.4", 20.0f);
    }
    for (--unreadableStarts; unreadableStarts > 0; --unreadableStarts) {
      Log log = quietLog();
      PrefsFile p(dir.path, &log, ops, rising);
      EXPECT_EQ(p.getInt("jeepLevelCompleted"), 6);
      EXPECT_TRUE(log.contains("still cannot be read"));
      EXPECT_TRUE(test::exists(dir / "prefs.json.unreadable"));  // kept for a later start
      p.setInt("Level", 6);
    }
    // ... and a start that can read every file finds the 9 again, with the higher best time
    // and this run's own settings; the aside file has done its job.
    Log log = quietLog();
    PrefsFile p(dir.path, &log, ops, rising);
    EXPECT_EQ(p.getInt("jeepLevelCompleted"), 9);
    EXPECT_EQ(p.getFloat("best.3"), 40.0f);
    EXPECT_EQ(p.getFloat("best.4"), 20.0f);
    EXPECT_EQ(p.getInt("Level"), 5 + c.startsStillUnreadable);
    EXPECT_EQ(p.recovery(), PrefsFile::Recovery::None);
    EXPECT_FALSE(test::exists(dir / "prefs.json.unreadable"));
    EXPECT_EQ(PrefsFile(dir.path, nullptr, nullptr, rising).getInt("jeepLevelCompleted"), 9);  // saved, not only read
  }
}

TEST(PrefsFile, AsideFileHoldingLessIsDroppedWithoutLoweringAnything) {
  TempDir dir;
  test::writeText(
      dir / "prefs.json.unreadable",
      "{\"format\":\"sitecrew-prefs\",\"version\":1,\"entries\":[\n"
      "{\"k\":\"jeepLevelCompleted\",\"t\":\"int\",\"v\":4},\n{\"k\":\"Level\",\"t\":\"int\",\"v\":1}\n]}\n");
  {
    PrefsFile p(dir.path);
    p.setInt("jeepLevelCompleted", 7);
    p.setInt("Level", 3);
  }
  PrefsFile p(dir.path, nullptr, nullptr, rising);
  EXPECT_EQ(p.getInt("jeepLevelCompleted"), 7);
  EXPECT_EQ(p.getInt("Level"), 3);
  EXPECT_FALSE(test::exists(dir / "prefs.json.unreadable"));
}

// Two copies of the store (two tabs, a quick record) merge: progress keeps the higher value, a
// key only the other has is taken, and a setting is this copy's own unless only the other copy
// changed it since both had it (the base).
TEST(PrefsFile, MergeKeepsTheHigherProgressAndTheNewerSettings) {
  using V = MemoryPrefs::Value;
  using Map = std::map<std::string, V>;
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    Map mine, theirs, base, merged;
  };
  const std::vector<Case> cases = {
      {"their unlock is higher",
       {{"jeepLevelCompleted", 1}},
       {{"jeepLevelCompleted", 2}},
       {},
       {{"jeepLevelCompleted", 2}}},
      {"mine is higher", {{"jeepLevelCompleted", 5}}, {{"jeepLevelCompleted", 2}}, {}, {{"jeepLevelCompleted", 5}}},
      {"mine is higher than the base says",
       {{"jeepLevelCompleted", 5}},
       {{"jeepLevelCompleted", 2}},
       {{"jeepLevelCompleted", 5}},
       {{"jeepLevelCompleted", 5}}},
      {"a best time", {{"best.1", 10.5f}}, {{"best.1", 12.0f}}, {}, {{"best.1", 12.0f}}},
      {"a NaN is below any time", {{"best.1", nan}}, {{"best.1", 3.0f}}, {}, {{"best.1", 3.0f}}},
      {"their NaN lowers nothing", {{"best.1", 3.0f}}, {{"best.1", nan}}, {{"best.1", 3.0f}}, {{"best.1", 3.0f}}},
      {"types that differ keep mine",
       {{"jeepLevelCompleted", 2}},
       {{"jeepLevelCompleted", 9.0f}},
       {},
       {{"jeepLevelCompleted", 2}}},
      {"a setting with no base is mine",
       {{"Controls", "Tilt"}, {"Level", 2}},
       {{"Controls", "Arrows"}, {"Level", 9}},
       {},
       {{"Controls", "Tilt"}, {"Level", 2}}},
      {"a setting changed here is mine",
       {{"Controls", "Tilt"}},
       {{"Controls", "Arrows"}},
       {{"Controls", "Steering"}},
       {{"Controls", "Tilt"}}},
      {"a setting changed only there is theirs",
       {{"Controls", "Arrows"}, {"Volume", 0.5f}},
       {{"Controls", "Steering"}, {"Volume", 0.5f}},
       {{"Controls", "Arrows"}, {"Volume", 0.5f}},
       {{"Controls", "Steering"}, {"Volume", 0.5f}}},
      {"a key only they have",
       {{"Volume", 0.5f}},
       {{"sc.bind.turnLeft", "Q"}, {"best.2", 4.0f}},
       {},
       {{"Volume", 0.5f}, {"sc.bind.turnLeft", "Q"}, {"best.2", 4.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map into = c.mine;
    EXPECT_EQ(PrefsFile::mergeValues(into, c.theirs, rising, &c.base), c.merged != c.mine);
    ASSERT_EQ(into.size(), c.merged.size());
    for (auto& [k, v] : c.merged) {
      ASSERT_TRUE(into.count(k)) << k;
      if (auto* f = std::get_if<float>(&v)) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(into[k])), std::bit_cast<std::uint32_t>(*f)) << k;
      } else {
        EXPECT_EQ(into[k], v) << k;
      }
    }
    // As texts, as the page merges them; the small record keeps only the progress.
    const std::string theirs = PrefsFile::serializeValues(c.theirs), mine = PrefsFile::serializeValues(c.mine),
                      base = c.base.empty() ? std::string() : PrefsFile::serializeValues(c.base);
    EXPECT_EQ(PrefsFile::mergeTexts(theirs, mine, base, rising, false), PrefsFile::serializeValues(into));
    Map progress = into;
    std::erase_if(progress, [](auto& kv) { return !rising(kv.first); });
    EXPECT_EQ(PrefsFile::mergeTexts(theirs, mine, base, rising, true), PrefsFile::serializeValues(progress));
  }
  // What cannot be read counts as nothing.
  const std::string mine = PrefsFile::serializeValues({{"jeepLevelCompleted", 3}});
  for (const std::string& bad : {std::string(), std::string("null"), std::string("\x01garbage")})
    EXPECT_EQ(PrefsFile::mergeTexts(bad, mine, bad, rising, false), mine);
}

TEST(PrefsFile, MergingFromAnotherCopySavesOnlyWhenItRaisesSomething) {
  TempDir dir;
  PrefsFile p(dir.path, nullptr, nullptr, rising);
  p.setInt("jeepLevelCompleted", 4);
  p.setString("Controls", "Tilt");
  int replaced = 0;
  p.afterReplace = [&] { ++replaced; };
  EXPECT_FALSE(p.mergeFrom(PrefsFile::serializeValues({{"jeepLevelCompleted", 2}, {"Controls", "Arrows"}})));
  EXPECT_FALSE(p.mergeFrom("not a preferences file"));
  EXPECT_EQ(replaced, 0);
  EXPECT_TRUE(p.mergeFrom(PrefsFile::serializeValues({{"jeepLevelCompleted", 6}})));
  EXPECT_EQ(replaced, 1);
  PrefsFile q(dir.path);
  EXPECT_EQ(q.getInt("jeepLevelCompleted"), 6);
  EXPECT_EQ(q.getString("Controls"), "Tilt");
}

// Each way load can fall short, and the one line the player is told.
TEST(PrefsFile, LoadSaysWhenItFellBackToTheBackupOrToAFreshStart) {
  using R = PrefsFile::Recovery;
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> damage;
    R recovery;
    int unlocked;
  };
  const std::vector<Case> cases = {
      {"whole", [](const TempDir&) {}, R::None, 7},
      {"first start",
       [](const TempDir& d) {
         std::filesystem::remove(d / "prefs.json");
         std::filesystem::remove(d / "prefs.json.bak");
       },
       R::None, 1},
      {"damaged, backup read", [](const TempDir& d) { test::writeText(d / "prefs.json", "{\"form"); }, R::Backup, 6},
      {"missing, backup read", [](const TempDir& d) { std::filesystem::remove(d / "prefs.json"); }, R::Backup, 6},
      {"damaged in part, no backup",
       [](const TempDir& d) {
         std::string s = test::readText(d / "prefs.json");
         test::writeText(d / "prefs.json", s.substr(0, s.rfind("\"zz\"")));
         std::filesystem::remove(d / "prefs.json.bak");
       },
       R::Partial, 7},
      {"both damaged",
       [](const TempDir& d) {
         test::writeText(d / "prefs.json", "garbage");
         test::writeText(d / "prefs.json.bak", "garbage");
       },
       R::Fresh, 1},
      {"both gone, one set aside",
       [](const TempDir& d) {
         std::filesystem::rename(d / "prefs.json", d / "prefs.json.damaged");
         std::filesystem::remove(d / "prefs.json.bak");
       },
       R::Fresh, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      PrefsFile p(dir.path);
      p.setFloat("Volume", 0.25f);
      p.setInt("jeepLevelCompleted", 6);
      p.setInt("zz", 1);
      p.setInt("jeepLevelCompleted", 7);  // the backup holds 6
    }
    c.damage(dir);
    PrefsFile p(dir.path, nullptr, nullptr, rising);
    EXPECT_EQ(p.recovery(), c.recovery);
    EXPECT_EQ(p.getInt("jeepLevelCompleted", 1), c.unlocked);
    EXPECT_EQ(p.recoveryNotice().empty(), c.recovery == R::None);
    if (c.recovery == R::Backup) {
      EXPECT_EQ(p.recoveryNotice(), "Your progress could not be read; restored from the backup.");
    }
    // Told once: the next start reads what was recovered, whole.
    PrefsFile next(dir.path, nullptr, nullptr, rising);
    EXPECT_EQ(next.recovery(), R::None);
    EXPECT_EQ(next.getInt("jeepLevelCompleted", 1), c.unlocked);
  }
}

TEST(PrefsFile, FileOverTheSizeLimitIsSetAsideAsDamaged) {
  TempDir dir;
  {
    PrefsFile p(dir.path);
    p.setInt("Level", 4);
    p.setInt("Level", 5);
  }
  // Well formed, but far larger than any file the game writes.
  std::string big = "{\"format\":\"sitecrew-prefs\",\"version\":1,\"entries\":[\n";
  for (int i = 0; big.size() <= PrefsFile::kMaxFileBytes; ++i)
    big += "{\"k\":\"pad" + std::to_string(i) + "\",\"t\":\"string\",\"v\":\"" + std::string(200, 'x') + "\"},\n";
  big += "{\"k\":\"Level\",\"t\":\"int\",\"v\":12}\n]}\n";
  test::writeText(dir / "prefs.json", big);
  Log log = quietLog();
  PrefsFile p(dir.path, &log);
  EXPECT_EQ(warnings(log), 1);
  EXPECT_TRUE(log.contains("larger than the 1024 KiB")) << log.lines().back().text;
  EXPECT_EQ(p.getInt("Level"), 4);
  EXPECT_EQ(test::readText(dir / "prefs.json.damaged"), big);
  p.setInt("Level", 6);
  EXPECT_TRUE(p.saved());
  EXPECT_LT(test::readText(dir / "prefs.json").size(), 1000u);
}

TEST(PrefsFile, MissingFileFallsBackToTheBackup) {
  TempDir dir;
  {
    PrefsFile p(dir.path);
    p.setInt("jeepLevelCompleted", 5);
    p.setInt("jeepLevelCompleted", 6);
  }
  std::filesystem::remove(dir / "prefs.json");
  Log log = quietLog();
  PrefsFile p(dir.path, &log);
  EXPECT_EQ(warnings(log), 1);
  EXPECT_EQ(p.getInt("jeepLevelCompleted"), 5);
}

TEST(PrefsFile, NewerVersionIsReadAsFarAsPossibleAndKeptBeforeItIsReplaced) {
  TempDir dir;
  const std::string newer =
      "{\"format\":\"sitecrew-prefs\",\"version\":3,\"extra\":true,\"entries\":[\n"
      "{\"k\":\"Level\",\"t\":\"int\",\"v\":5,\"since\":\"v3\"},\n"
      "{\"k\":\"Pos\",\"t\":\"vec3\",\"v\":[1,2,3]},\n"
      "{\"k\":\"Controls\",\"t\":\"string\",\"v\":\"Arrows\"}\n]}\n";
  test::writeText(dir / "prefs.json", newer);
  Log log = quietLog();
  PrefsFile p(dir.path, &log);
  EXPECT_EQ(warnings(log), 1);
  EXPECT_TRUE(log.contains("newer"));
  EXPECT_EQ(p.getInt("Level"), 5);
  EXPECT_EQ(p.getString("Controls"), "Arrows");
  EXPECT_FALSE(p.hasKey("Pos"));
  EXPECT_EQ(test::readText(dir / "prefs.json"), newer);  // reading alone changes nothing
  p.setInt("Level", 6);
  p.setInt("Level", 7);
  EXPECT_EQ(test::readText(dir / "prefs.json.v3"), newer);
  EXPECT_FALSE(test::exists(dir / "prefs.json.v3.1"));  // kept once, not at every write
  PrefsFile q(dir.path, &log);
  EXPECT_EQ(q.getInt("Level"), 7);
  EXPECT_EQ(warnings(log), 1);
}

TEST(PrefsFile, NewerVersionIsNotReplacedWhenItCannotBeKept) {
  TempDir dir;
  const std::string newer =
      "{\"format\":\"sitecrew-prefs\",\"version\":2,\"entries\":[{\"k\":\"Level\",\"t\":\"int\",\"v\":5}]}";
  test::writeText(dir / "prefs.json", newer);
  auto ops = std::make_shared<FaultyOps>();
  ops->fault = [](const std::string& op, const std::string& path) {
    return op == "link" || path.find(".v2") != std::string::npos ? EPERM : 0;
  };
  Log log = quietLog();
  PrefsFile p(dir.path, &log, ops);
  p.setInt("Level", 6);
  EXPECT_EQ(p.getInt("Level"), 6);
  EXPECT_FALSE(p.saved());
  EXPECT_EQ(test::readText(dir / "prefs.json"), newer);
}

TEST(PrefsFile, FailedStepLeavesTheOldFileWholeAndWarnsOncePerRunOfFailures) {
  // A full disk, or one that turned read-only, at each step.
  for (int err : {ENOSPC, EROFS})
    for (const char* op : {"openWrite", "write", "fsync", "close", "rename", "fsyncDir"}) {
      SCOPED_TRACE(std::string(op) + " " + std::strerror(err));
      TempDir dir;
      auto ops = std::make_shared<FaultyOps>();
      Log log = quietLog();
      PrefsFile p(dir.path, &log, ops);
      p.setInt("Level", 1);
      p.setFloat("Volume", 0.5f);
      ops->failOp(op, err);
      p.setInt("Level", 2);
      p.setInt("Level", 3);
      p.setString("Controls", "Tilt");
      EXPECT_EQ(warnings(log), 1);
      EXPECT_FALSE(p.saved());
      EXPECT_EQ(p.getInt("Level"), 3);  // the game goes on with the value in memory
      EXPECT_FALSE(test::exists(dir / "prefs.json.tmp"));
      {
        Log log2 = quietLog();
        PrefsFile disk(dir.path, &log2);
        EXPECT_EQ(warnings(log2), 0);
        EXPECT_EQ(disk.getFloat("Volume"), 0.5f);
        // Up to the rename nothing changed; once renamed, the new file is in place even though the
        // folder could not be synced.
        EXPECT_EQ(disk.getInt("Level"), std::string(op) == "fsyncDir" ? 3 : 1);
      }
      // The fault clears: the next write saves everything and says so once.
      ops->clear();
      p.setInt("BrickCount", 0);
      EXPECT_TRUE(p.saved());
      EXPECT_TRUE(log.contains("saved to"));
      PrefsFile disk(dir.path);
      EXPECT_EQ(disk.getInt("Level"), 3);
      EXPECT_EQ(disk.getString("Controls"), "Tilt");
      // A new fault is a new warning.
      ops->failOp(op, err);
      p.setInt("Level", 4);
      EXPECT_EQ(warnings(log), 2);
    }
}

// A failed save is tried again on its own, at frame boundaries, backing off to every 30 s; the
// player is told once as saving stops and once as it works again, whether the writes go to a
// worker or not.
TEST(PrefsFile, AFailedSaveIsTriedAgainOnItsOwnAndToldOncePerRunOfFailures) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "on the writer thread" : "on the game's thread");
    TempDir dir;
    auto ops = std::make_shared<FaultyOps>();
    Log log = quietLog();
    PrefsFile p(dir.path, &log, ops);
    if (background) p.writeInBackground();
    p.setInt("Level", 1);
    ops->failOp("openWrite", ENOSPC);
    p.setInt("Level", 2);
    p.waitForWrites();
    ASSERT_FALSE(p.saved());
    // What the clock sees: the tries made and the lines said, by time.
    std::vector<double> tries;
    std::vector<std::pair<double, std::string>> said;
    auto run = [&](double from, double to) {
      for (double t = from; t <= to; t += 0.25) {
        ops->trace.clear();
        if (std::string line = p.retryFailedSaves(t); !line.empty()) said.emplace_back(t, line);
        p.waitForWrites();
        if (!ops->trace.empty()) tries.push_back(t);
      }
    };
    run(0, 70);
    EXPECT_EQ(tries, (std::vector<double>{1, 3, 7, 15, 31, 61}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              std::make_pair(0.0, std::string("Storage is full: progress is not saved. The game keeps trying.")));
    EXPECT_EQ(warnings(log), 1);

    // The disk has room again: the next try saves what is in memory, and says so.
    ops->clear();
    tries.clear();
    said.clear();
    run(70.25, 95);
    EXPECT_EQ(tries, (std::vector<double>{91}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].second, "Progress is saved again.");
    EXPECT_TRUE(p.saved());
    EXPECT_EQ(PrefsFile(dir.path).getInt("Level"), 2);

    // A new failure is a new run: told again, and tried a second after.
    ops->failOp("fsync", EIO);
    p.setInt("Level", 3);
    p.waitForWrites();
    tries.clear();
    said.clear();
    run(100, 102);
    EXPECT_EQ(tries, (std::vector<double>{101}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].second, "Progress could not be saved (input/output error). The game keeps trying.");
  }
}

TEST(PrefsFile, WhatThePlayerIsToldOfAFailedSaveNamesAFullDiskAndElseTheError) {
  EXPECT_EQ(PrefsFile::troubleNotice(ENOSPC), "Storage is full: progress is not saved. The game keeps trying.");
  EXPECT_EQ(PrefsFile::troubleNotice(EDQUOT), PrefsFile::troubleNotice(ENOSPC));
  EXPECT_EQ(PrefsFile::troubleNotice(EACCES),
            "Progress could not be saved (permission denied). The game keeps trying.");
  EXPECT_EQ(PrefsFile::troubleNotice(EROFS),
            "Progress could not be saved (read-only file system). The game keeps trying.");
  // A folder known from the start not to take writes was told of then: only its end is said.
  TempDir dir;
  PrefsFile p(dir.path);
  p.expectFailingWrites();
  EXPECT_EQ(p.retryFailedSaves(0), "");
  EXPECT_EQ(p.retryFailedSaves(1), "Progress is saved again.");
  EXPECT_TRUE(p.saved());
}

// The write-back to the browser's storage hangs on this: it must see the new file in place, and
// never run for a write that did not land.
TEST(PrefsFile, AfterReplaceRunsOnceTheNewFileIsInPlaceAndOnlyThen) {
  TempDir dir;
  auto ops = std::make_shared<FaultyOps>();
  Log log = quietLog();
  PrefsFile p(dir.path, &log, ops);
  std::vector<int> seen;  // the level the file on disk held at each call
  p.afterReplace = [&] { seen.push_back(PrefsFile(dir.path).getInt("Level")); };
  p.setInt("Level", 2);
  p.setInt("Level", 3);
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
  ops->failOp("rename");
  p.setInt("Level", 4);
  EXPECT_EQ(seen.size(), 2u);
  ops->clear();
  p.setInt("Level", 5);
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 5}));
}

TEST(PrefsFile, BackupIsCopiedWhereLinksFail) {
  TempDir dir;
  auto ops = std::make_shared<FaultyOps>();
  ops->failOp("link", EPERM);
  Log log = quietLog();
  PrefsFile p(dir.path, &log, ops);
  p.setInt("Level", 1);
  p.setInt("Level", 2);
  EXPECT_TRUE(p.saved());
  EXPECT_EQ(warnings(log), 0);
  EXPECT_EQ(PrefsFile::parse(test::readText(dir / "prefs.json.bak")).values.at("Level"), MemoryPrefs::Value(1));
}

// File steps whose fsync waits at a gate the test opens: a disk that is slow right now.
class SlowDiskOps : public PosixFileOps {
 public:
  std::atomic<int> opens = 0;
  std::atomic<int> renameErr = 0;
  void close_gate() {
    std::lock_guard l(m_);
    open_ = false;
  }
  void open_gate() {
    {
      std::lock_guard l(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  int openWrite(const std::string& p, int& fd) override {
    ++opens;
    return PosixFileOps::openWrite(p, fd);
  }
  int fsync(int fd) override {
    std::unique_lock l(m_);
    cv_.wait(l, [this] { return open_; });
    return PosixFileOps::fsync(fd);
  }
  int rename(const std::string& a, const std::string& b) override {
    if (int e = renameErr) return e;
    return PosixFileOps::rename(a, b);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = true;
};

TEST(PrefsFile, InTheBackgroundAWriteDoesNotWaitForTheDiskAndWritesComingMeanwhileAreCoalesced) {
  TempDir dir;
  auto ops = std::make_shared<SlowDiskOps>();
  Log log = quietLog();
  {
    PrefsFile p(dir.path, &log, ops);
    p.setInt("Level", 1);
    p.writeInBackground();
    ops->close_gate();
    p.setInt("Level", 2);  // the writer takes it and waits in fsync
    while (ops->opens < 2) std::this_thread::yield();
    for (int i = 3; i <= 9; ++i) p.setInt("Level", i);
    p.setString("Controls", "Tilt");
    EXPECT_EQ(p.getInt("Level"), 9);  // the game reads its own writes at once
    EXPECT_EQ(ops->opens.load(), 2);  // this thread wrote nothing itself
    // The file is still the old one, whole. (Read without a store: one would clear the writer's
    // temporary file as a leftover.)
    auto onDisk = [&] { return PrefsFile::parse(test::readText(dir / "prefs.json")).values; };
    EXPECT_EQ(onDisk().at("Level"), MemoryPrefs::Value(1));
    ops->open_gate();
    p.waitForWrites();
    EXPECT_EQ(ops->opens.load(), 3);  // the first, then one for everything that came meanwhile
    EXPECT_EQ(onDisk().at("Controls"), MemoryPrefs::Value(std::string("Tilt")));

    // The writer's warning reaches the log on the game's thread, once per run of failures.
    ops->renameErr = ENOSPC;
    p.setInt("Level", 10);
    p.setInt("Level", 11);
    p.waitForWrites();
    EXPECT_FALSE(p.saved());
    EXPECT_EQ(warnings(log), 1);
    ops->renameErr = 0;
    p.setInt("Level", 12);  // written as the store goes
  }
  EXPECT_EQ(PrefsFile(dir.path).getInt("Level"), 12);
}

TEST(PrefsFile, WriteInterruptedAtAnyStepLeavesTheOldOrTheNewValue) {
  // The steps of one write, as the store makes them.
  std::vector<std::string> steps;
  {
    TempDir dir;
    auto ops = std::make_shared<FaultyOps>();
    PrefsFile p(dir.path, nullptr, ops);
    p.setInt("Level", 1);
    ops->arm(-1);
    p.setInt("Level", 2);
    steps = ops->trace;
  }
  ASSERT_GE(steps.size(), 6u);
  bool sawOld = false, sawNew = false;
  for (std::size_t i = 0; i <= steps.size(); ++i) {
    SCOPED_TRACE("crash before step " + std::to_string(i) + (i < steps.size() ? " " + steps[i] : " (none)"));
    TempDir dir;
    auto ops = std::make_shared<FaultyOps>();
    {
      PrefsFile p(dir.path, nullptr, ops);
      p.setInt("Level", 1);
      p.setString("Controls", "Steering");
      ops->arm(static_cast<int>(i));
      try {
        p.setInt("Level", 2);
      } catch (const Crash&) {}
    }
    Log log = quietLog();
    PrefsFile after(dir.path, &log);
    int v = after.getInt("Level", -1);
    EXPECT_TRUE(v == 1 || v == 2) << v;
    EXPECT_EQ(after.getString("Controls"), "Steering");
    EXPECT_EQ(warnings(log), 0);
    EXPECT_FALSE(test::exists(dir / "prefs.json.tmp"));
    sawOld |= v == 1;
    sawNew |= v == 2;
  }
  EXPECT_TRUE(sawOld && sawNew);
}

}  // namespace
}  // namespace sc
