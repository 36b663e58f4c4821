// Determinism across builds: the fingerprints of app/Fingerprint.h (the portable math, a fixed
// physics run, every bot's trace) compared with the values stored in tests/golden/values.txt.
// Two runs of one build agreeing is checked elsewhere, and the desktop and browser builds of one
// tree agreeing by tests/cross-build.py; this catches a change of compiler, flags, library or
// step that plays the same inputs differently from what was blessed.
//
// A change that is meant to move the physics or the bots' runs (new tuning, a changed scene)
// changes the values; bless the new ones, and commit the file:
//   SC_BLESS=1 SC_ASSETS=assets build/release/tests/test_golden     (from the source root)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/Fingerprint.h"
#include "app/Main.h"
#include "gameplay/GameRegistry.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

const std::string kValues = SC_GOLDEN_FILE;

std::map<std::string, std::string> readValues() {
  std::map<std::string, std::string> out;
  std::ifstream in(kValues);
  for (std::string name, value; in >> name >> value;) out[name] = value;
  return out;
}

// Compares with the stored values, or stores them with SC_BLESS=1.
void expectGolden(const std::map<std::string, std::string>& computed) {
  auto values = readValues();
  if (std::getenv("SC_BLESS")) {
    for (auto& [name, value] : computed) {
      values[name] = value;
      std::printf("blessed %s %s in %s\n", name.c_str(), value.c_str(), kValues.c_str());
    }
    std::ofstream out(kValues);
    for (auto& [n, v] : values) out << n << " " << v << "\n";
    return;
  }
  for (auto& [name, value] : computed)
    EXPECT_EQ(values[name], value) << "the " << name << " run no longer plays as it did; if that is meant, bless the "
                                   << "new value: SC_BLESS=1 SC_ASSETS=assets build/release/tests/test_golden";
}

TEST(Golden, PortableMath) { expectGolden({{"math", mathFingerprint()}}); }

TEST(Golden, FixedPhysicsRun) {
  PhysicsRun run = physicsFingerprint();
  EXPECT_GT(run.carZ, 5.0f);  // it drove into the pile
  expectGolden({{"physics", run.hash}});
}

// Every bot through the menu to its win, as `sitecrew --headless --fingerprint` prints it.
TEST(Golden, BotTraces) {
  resetGameStatics();
  test::TempDir dir;
  ASSERT_TRUE(std::getenv("SC_ASSETS")) << "run through ctest, which names the assets folder";
  std::ostringstream out, err;
  int status = runMain({"--headless", "--fingerprint", "--data-dir", dir / "data"}, nullptr, out, err);
  resetGameStatics();
  ASSERT_EQ(status, 0) << out.str() << err.str();
  std::map<std::string, std::string> bots;
  std::istringstream lines(out.str());
  for (std::string word, name, value; lines >> word;)
    if (word == "fingerprint" && lines >> name >> value && (name.rfind("level", 0) == 0 || name.rfind("bonus", 0) == 0))
      bots["bot-" + name] = value;
  EXPECT_GE(bots.size(), 18u) << out.str();  // the twelve levels and the six bonus jobs
  expectGolden(bots);
}

}  // namespace
}  // namespace sc
