#pragma once
// The scenario runner on the game rig (tests/support/GameRig.h), with a probe of bound buttons
// and key counters next to the rig's gameplay scene.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "app/Trace.h"
#include "gameplay/GameManagerScript.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "tests/support/GameRig.h"

namespace sc::test {

// Counts what reaches it: taps, toggles, and how the keys it watches look in each frame.
class Probe : public Behaviour {
  SC_BEHAVIOUR(Probe)

 public:
  static void describe(Describe<Probe>& d) {
    d.handler("Play", &Probe::Play);
    d.handler("Music", &Probe::Music);
    d.handler("Win", &Probe::Win);
    d.handler("Lose", &Probe::Lose);
    d.handler("Quit", &Probe::Quit);
    d.handler("Menu", &Probe::Menu);
  }
  struct KeySeen {
    int held = 0, downs = 0, ups = 0;
  };
  int plays = 0;
  std::vector<bool> music;
  KeySeen up, pad;  // UpArrow (keyboard or script), J (operator pad)
  void update() override {
    auto see = [this](KeySeen& s, KeyCode k) {
      s.held += input().getKey(k);
      s.downs += input().getKeyDown(k);
      s.ups += input().getKeyUp(k);
    };
    see(up, KeyCode::UpArrow);
    see(pad, KeyCode::J);
  }
  void Play() {
    ++plays;
    log().info("play tapped");
  }
  void Music(bool on) { music.push_back(on); }
  void Win() { GameManagerScript::Instance->LevelCompleteFunc(); }
  void Lose() { GameManagerScript::Instance->GameOverFunc(); }
  void Quit() { engine().quit(); }
  void Menu() { engine().loadScene("Other"); }
};

inline GameObject& child(Scene& s, const char* name, Transform* parent, bool on = true) {
  GameObject& o = s.createObject(name, parent);
  o.setActive(on);
  return o;
}

inline void bind(Button& b, Behaviour& target, const char* handler) {
  b.onClick.push_back({Ref<Behaviour>(&target), handler, {}, false});
}

// A probe with buttons on "Canvas/Main", next to the game rig's scene.
inline void buildProbeCanvas(Scene& s) {
  GameObject& canvas = child(s, "Canvas", nullptr);
  canvas.addComponent<Canvas>();
  GameObject& main = child(s, "Main", &canvas.transform());
  GameObject& probeObj = child(s, "Probe", nullptr);
  Probe& probe = probeObj.addComponent<Probe>();
  bind(child(s, "Play", &main.transform()).addComponent<Button>(), probe, "Play");
  bind(child(s, "Win", &main.transform()).addComponent<Button>(), probe, "Win");
  bind(child(s, "Lose", &main.transform()).addComponent<Button>(), probe, "Lose");
  bind(child(s, "Quit", &main.transform()).addComponent<Button>(), probe, "Quit");
  bind(child(s, "Menu", &main.transform()).addComponent<Button>(), probe, "Menu");
  child(s, "Hidden", &main.transform(), false).addComponent<Button>();
  child(s, "Locked", &main.transform()).addComponent<Button>().interactable = false;
  child(s, "Label", &main.transform()).addComponent<Text>();
  Toggle& music = child(s, "Music", &main.transform()).addComponent<Toggle>();
  music.onValueChanged.push_back({Ref<Behaviour>(&probe), "Music", {}, true});
}

// The game rig as the scenario tests have it: its gameplay scene is "Game", the machine stands at
// (10, 0, -5) heading 30 degrees, with no rigid body (it stands still where Bullet runs).
inline RigOptions scenarioRig(const std::string& scene = "Game") {
  RigOptions o;
  o.gameScene = scene;
  o.machineAt = {10, 0, -5};
  o.machineYaw = 30;
  o.machineBody = false;
  return o;
}

inline constexpr const char* kArmPath = rigpath::kMainPipe;
inline constexpr const char* kJackPath = rigpath::kHook;

// The game rig with the trace and its decorators in front of its recording services.
class ScenarioTest : public ::testing::Test {
 protected:
  GameRig h{scenarioRig()};
  std::unique_ptr<Trace> trace;
  std::unique_ptr<TracedServices> traced;

  void SetUp() override {
    h.content = [this](Scene& s) {
      buildProbeCanvas(s);
      if (extra) extra(s);
    };
    h.engine.registerScene("Other", [](Scene& s) { child(s, "Nothing", nullptr); });
    trace = std::make_unique<Trace>(h.engine);
    traced = std::make_unique<TracedServices>(h.engine, *trace);
  }
  void TearDown() override {
    traced.reset();
    trace.reset();
  }

  // More objects for the game scene.
  std::function<void(Scene&)> extra;

  Script parse(const std::string& text) {
    Script s;
    s.name = "test.scn";
    std::vector<ScriptError> errors;
    EXPECT_TRUE(parseScript(text, s, errors)) << (errors.empty() ? "" : errors[0].message);
    return s;
  }
  RunOutcome run(const std::string& text, const std::string& first = "Game") {
    ScenarioRunner r(h.engine, *trace);
    r.firstScene = first;
    return r.run(parse(text));
  }
  Probe& probe() { return *h.engine.scene().find("Probe")->getComponent<Probe>(); }
  Transform& part(const std::string& path) { return h.engine.scene().find(path)->transform(); }

  // The trace's lines as JSON.
  std::vector<nlohmann::json> lines() const {
    std::vector<nlohmann::json> out;
    for (auto& l : trace->lines()) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  std::vector<nlohmann::json> linesOf(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (auto& j : lines())
      if (j["kind"] == kind) out.push_back(j);
    return out;
  }
};

}  // namespace sc::test
