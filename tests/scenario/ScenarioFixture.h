#pragma once
// The scenario runner on a test harness, and small scenes made in code: a probe with bound
// buttons and key counters, a game manager wired to its panels, and a crane arm rig built the
// way the crane truck is authored.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "app/Trace.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "tests/support/Harness.h"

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

// The arm's keys, as the game manager names them.
inline constexpr KeyCode kTurnLeft = KeyCode::A, kTurnRight = KeyCode::D, kTiltUp = KeyCode::W,
                         kTiltDown = KeyCode::S, kSlideOut = KeyCode::F, kSlideIn = KeyCode::B,
                         kHeadDown = KeyCode::J, kHeadUp = KeyCode::K;

inline GameObject& child(Scene& s, const char* name, Transform* parent, bool on = true) {
  GameObject& o = s.createObject(name, parent);
  o.setActive(on);
  return o;
}

inline void bind(Button& b, Behaviour& target, const char* handler) {
  b.onClick.push_back({Ref<Behaviour>(&target), handler, {}, false});
}

// Truck root "Truck" -> Body -> Turret (cockpit) -> BoomMount -> MainPipe -> SlideFrame ->
// InnerPipe -> HeadFrame -> PipeHead -> Jack (tag jeck) -> Load (tag luggage, inactive).
inline GameObject& buildArmRig(Scene& s, Vec3 at, float yawDeg) {
  GameObject& truck = child(s, "Truck", nullptr);
  truck.transform().setPosition(at);
  truck.transform().setEulerAngles({0, yawDeg, 0});
  GameObject& body = child(s, "Body", &truck.transform());
  body.transform().setLocalPosition({0, 1.2f, 0});
  GameObject& turret = child(s, "Turret", &body.transform());
  turret.transform().setLocalPosition({0, 1.0f, 1.5f});
  GameObject& mount = child(s, "BoomMount", &turret.transform());
  mount.transform().setLocalPosition({0, 0.8f, 0});
  mount.transform().setLocalEulerAngles({0, 0, 90});
  GameObject& pipe = child(s, "MainPipe", &mount.transform());
  pipe.transform().setLocalEulerAngles({0, 10, 0});
  GameObject& frame = child(s, "SlideFrame", &pipe.transform());
  frame.transform().setLocalEulerAngles({0, 90, 0});
  frame.transform().setLocalScale(Vec3(5));
  GameObject& inner = child(s, "InnerPipe", &frame.transform());
  inner.transform().setLocalPosition({-0.5f, 0, 0});
  GameObject& headFrame = child(s, "HeadFrame", &inner.transform());
  headFrame.transform().setLocalEulerAngles(
      {0, 0, 90});  // a turn about its own Z keeps Z along the boom's up
  headFrame.transform().setLocalScale(Vec3(5));
  GameObject& head = child(s, "PipeHead", &headFrame.transform());
  head.transform().setLocalPosition({0, 0, 0.0999f});
  GameObject& jack = child(s, "Jack", &head.transform());
  jack.setTag("jeck");
  jack.transform().setLocalPosition({0, 0, -0.04f});
  jack.addComponent<BoxCollider>().size = Vec3(0.02f);
  GameObject& load = child(s, "Load", &jack.transform(), false);
  load.setTag("luggage");
  load.transform().setLocalPosition({0, 0, -0.06f});
  load.addComponent<BoxCollider>().size = Vec3(0.04f);
  return truck;
}

// HUD with both sets of panels and a pause button, the music, four jacks, the arm rig and the
// game manager wired to all of it; plus a probe with buttons on "Canvas/Main".
inline void buildGameScene(Scene& s) {
  Engine& e = s.engine();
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

  GameObject& hud = child(s, "HUD", nullptr);
  GameObject& drive = child(s, "Drive", &hud.transform());
  GameObject& op = child(s, "Operator", &hud.transform(), false);
  for (GameObject* c : {&drive, &op}) {
    child(s, "GameOver", &c->transform(), false);
    child(s, "LevelComplete", &c->transform(), false);
    GameObject& pause = child(s, "PausePanel", &c->transform(), false);
    child(s, "Resume", &pause.transform()).addComponent<Button>();
  }
  GameObject& musicBtn = child(s, "MusicBtn", &hud.transform());
  musicBtn.addComponent<Button>();
  musicBtn.addComponent<Image>();
  child(s, "Result", &hud.transform()).addComponent<Text>();
  GameObject& musicObj = child(s, "MusicSource", nullptr);
  musicObj.addComponent<AudioSource>();

  GameObject& truck = buildArmRig(s, {10, 0, -5}, 30);
  GameObject& gmObj = child(s, "GM", nullptr);
  gmObj.addComponent<AudioSource>();
  GameManagerScript& gm = gmObj.addComponent<GameManagerScript>();
  auto find = [&](const char* path) { return Ref<GameObject>(*s.find(path)); };
  gm.GameOver = find("HUD/Drive/GameOver");
  gm.LevelComplete = find("HUD/Drive/LevelComplete");
  gm.PausePanel = find("HUD/Drive/PausePanel");
  gm.GameOver_Operator = find("HUD/Operator/GameOver");
  gm.LevelComplete_Operator = find("HUD/Operator/LevelComplete");
  gm.PausePanel_Operator = find("HUD/Operator/PausePanel");
  gm.Music_Source = musicObj.getComponent<AudioSource>();
  gm.Music_btn = musicBtn.getComponent<Button>();
  gm.ResultText = s.find("HUD/Result")->getComponent<Text>();
  gm.s1 = e.assets().get<Sprite>("music_on");
  gm.s2 = e.assets().get<Sprite>("music_off");
  gm.impact = e.assets().get<AudioClip>("impact");
  for (int k = 0; k < 4; ++k) {
    GameObject& j = child(s, ("Leg" + std::to_string(k)).c_str(), &truck.transform());
    j.addComponent<Animator>();
    gm.jeck.push_back(Ref<GameObject>(j));
  }
  gm.rotateLeft = kTurnLeft;
  gm.rotateRight = kTurnRight;
  gm.rotateUp = kTiltUp;
  gm.rotateDown = kTiltDown;
  gm.forwardpipe = kSlideOut;
  gm.backwardpipe = kSlideIn;
  gm.pipeHeadDown = kHeadDown;
  gm.pipeHeadUp = kHeadUp;
  gm.cockPit = find("Truck/Body/Turret");
  gm.mainPipe = find("Truck/Body/Turret/BoomMount/MainPipe");
  gm.innerPipe = find("Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe");
  gm.pipeHead = find("Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead");
  bind(child(s, "PauseBtn", &drive.transform()).addComponent<Button>(), gm, "Pause");
  bind(*s.find("HUD/Drive/PausePanel/Resume")->getComponent<Button>(), gm, "Resume");
}

inline constexpr const char* kArmPath = "Truck/Body/Turret/BoomMount/MainPipe";
inline constexpr const char* kJackPath =
    "Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack";

// A harness with the trace and its decorators in front of its recording services.
class ScenarioTest : public ::testing::Test {
 protected:
  Harness h;
  std::unique_ptr<Trace> trace;
  std::unique_ptr<TracedServices> traced;

  void SetUp() override {
    resetGameStatics();
    h.addGameManagerAssets();
    h.engine.registerScene("Game", [this](Scene& s) {
      buildGameScene(s);
      if (extra) extra(s);
    });
    h.engine.registerScene("Other", [](Scene& s) { child(s, "Nothing", nullptr); });
    trace = std::make_unique<Trace>(h.engine);
    traced = std::make_unique<TracedServices>(h.engine, *trace);
  }
  void TearDown() override {
    traced.reset();
    trace.reset();
    resetGameStatics();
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
