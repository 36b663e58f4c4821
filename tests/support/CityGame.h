#pragma once
// A fixture on the game's own city: play(level) starts a fresh run of the game on that level (its
// Runtime, its scene files and Bullet, on the test's data folder); object() finds by path, run()
// plays scenario lines on it, problems() is what the log warned of.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "app/Trace.h"
#include "gameplay/GameRegistry.h"
#include "tests/engine/TempDir.h"
#include "tests/support/GameRig.h"

namespace sc::test {

class CityGame : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<GameRig> rig;

  void TearDown() override {
    rig.reset();
    resetGameStatics();
  }
  void play(int level) {
    rig.reset();
    rig = std::make_unique<GameRig>(RigOptions::playerGame(dir.path, level));
    rig->open();
  }
  Engine& engine() { return rig->engine; }
  GameObject& object(const std::string& path) {
    Ref<GameObject> o = engine().scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  void run(const std::string& text) {
    Script script;
    std::vector<ScriptError> errors;
    ASSERT_TRUE(parseScript(text, script, errors)) << errors.front().message;
    Trace trace(engine());
    ScenarioRunner runner(engine(), trace);
    const RunOutcome out = runner.run(script);
    ASSERT_TRUE(out.ok) << out.message;
  }
  std::string problems() {
    std::string out;
    for (auto& l : engine().log().lines())
      if (l.level != LogLevel::Info) out += l.text + "\n";
    return out;
  }
};

}  // namespace sc::test
