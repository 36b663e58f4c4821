/*
 * Builds a complete gameplay scene in memory for each test and gives the test short ways to drive
 * and inspect it. SetUp registers a menu builder and a gameplay builder with the engine; play()
 * loads the gameplay scene, which runs build() and then the customize hook, and steps the frames
 * in which the scripts start. Both hooks must therefore be set before play(). Objects are looked
 * up by path at each call because a load makes new ones, so a pointer kept from before a load must
 * not be used after it.
 */
#pragma once
// A small gameplay scene built in code: both HUDs with their panels, the music, the cameras, a
// machine with four jacks and an arm, and the game manager wired to all of it. A stub menu scene
// lets tests observe scene changes.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "tests/support/Harness.h"
#include "vehicle/FollowCamera.h"

namespace sc::test {

// Runs a callback in its start, which comes after the game manager's start (wake order) and
// before any frame step: the place to look at what start alone did.
class AfterStart : public Behaviour {
  SC_BEHAVIOUR(AfterStart)

 public:
  static void describe(Describe<AfterStart>&) {}
  std::function<void()> fn;
  void start() override {
    if (fn) fn();
  }
};

// One distinct key for each arm control, so a test can move one part without another. build()
// assigns them to the manager, where kOut goes to forwardpipe and kIn to backwardpipe.
inline constexpr KeyCode kLeft = KeyCode::A, kRight = KeyCode::D, kUp = KeyCode::W, kDown = KeyCode::S,
                         kOut = KeyCode::F, kIn = KeyCode::B, kHeadDown = KeyCode::J, kHeadUp = KeyCode::K;

class City : public ::testing::Test {
 protected:
  Harness h;
  // Extra wiring of each load of the gameplay scene, after the standard objects are made.
  std::function<void(Scene&, GameManagerScript&)> customize;
  // Called from the start of a probe behind the game manager (see AfterStart).
  std::function<void()> afterStart;
  // These count runs of the scene builders, so cityLoads rises for play() and also for a restart
  // that the game itself asks for.
  int menuLoads = 0;
  int cityLoads = 0;

  void SetUp() override {
    // Static game state outlives a scene, so it is reset on both sides of a test; values left by
    // an earlier test would otherwise reach this one's first start.
    resetGameStatics();
    // build() looks up the sprites and the clip by name, so they have to be there before the first
    // load.
    h.addGameManagerAssets();
    h.engine.registerScene("MainMenu", [this](Scene& s) {
      ++menuLoads;
      s.createObject("MenuRoot");
    });
    h.engine.registerScene("City_Scene", [this](Scene& s) {
      ++cityLoads;
      build(s);
    });
  }
  void TearDown() override { resetGameStatics(); }

  // Loads the gameplay scene and runs its first frame (start, then the first frame step).
  void play(int frames = 1) {
    h.engine.loadSceneNow("City_Scene");
    h.frames(frames);
  }

  Scene& scene() { return h.engine.scene(); }
  // Dereferences the lookup at once, so the path must name an object of the current scene. Hidden
  // objects are found too, which build() relies on to wire the closed panels.
  GameObject& obj(const std::string& path) { return *scene().find(path); }
  // Reads the object's own flag and ignores its parents: a panel switched on under the inactive
  // Operator canvas still reports true.
  bool active(const std::string& path) { return obj(path).activeSelf(); }
  GameManagerScript& gm() { return *obj("GM").getComponent<GameManagerScript>(); }
  AudioSource& gmAudio() { return *obj("GM").getComponent<AudioSource>(); }
  Transform& part(const std::string& path) { return obj(path).transform(); }
  const Sprite* musicImage() { return obj("HUD/MusicBtn").getComponent<Image>()->sprite.tryGet(); }
  const Sprite* sprite(const char* name) { return h.engine.assets().get<Sprite>(name).tryGet(); }
  float musicVolume() { return obj("Music").getComponent<AudioSource>()->volume; }
  Animator& jack(int k) { return *obj("Machine/Jack" + std::to_string(k)).getComponent<Animator>(); }
  RigidBody& body() { return *obj("Machine").getComponent<RigidBody>(); }
  FollowCamera& followCam() { return *obj("DriveCamera").getComponent<FollowCamera>(); }
  float timeScale() { return h.engine.time().timeScale(); }

  // One frame in which the given keys of the operator pad go down (true) or up (false).
  void frameWith(std::initializer_list<std::pair<KeyCode, bool>> keys, float dt = 1.0f / 60.0f) {
    h.engine.input().beginFrame();
    // Keys change before the frame runs, so scripts see them in that same frame. A key that is not
    // listed keeps its state.
    for (auto [k, down] : keys) h.engine.input().setKey(k, down, InputSource::Pad);
    h.engine.frame(dt);
  }
  void hold(KeyCode k, int frames, float dt = 1.0f / 60.0f) {
    // Only the first frame sends the key. It stays down through the rest and after the call, so
    // the caller has to release it with frameWith: hold(kUp, 3) is one frameWith and two plain
    // frames.
    frameWith({{k, true}}, dt);
    if (frames > 1) h.frames(frames - 1, dt);
  }

 private:
  void build(Scene& s) {
    Engine& e = s.engine();
    auto make = [&](const char* name, Transform* parent, bool on = true) -> GameObject& {
      GameObject& o = s.createObject(name, parent);
      o.setActive(on);
      return o;
    };
    GameObject& hud = make("HUD", nullptr);
    GameObject& drive = make("Drive", &hud.transform());
    drive.addComponent<Canvas>();
    GameObject& op = make("Operator", &hud.transform(), false);
    op.addComponent<Canvas>();
    // Both canvases get panels of the same names, all closed, so only the full path tells the two
    // sets apart.
    for (GameObject* canvas : {&drive, &op}) {
      make("GameOver", &canvas->transform(), false);
      make("LevelComplete", &canvas->transform(), false);
      make("PausePanel", &canvas->transform(), false);
    }
    GameObject& driveEvents = make("DriveEvents", &hud.transform());
    GameObject& opEvents = make("OperatorEvents", &hud.transform(), false);
    GameObject& pad = make("Pad", &hud.transform(), false);
    GameObject& btn = make("MusicBtn", &hud.transform());
    btn.addComponent<Button>();
    btn.addComponent<Image>();
    GameObject& result = make("Result", &hud.transform());
    // Visible at load, so a test can tell whether start hides it.
    result.addComponent<Text>().text = "message";

    GameObject& music = make("Music", nullptr);
    // Differs from the 0.5 that a fresh install uses, so a test can tell whether start has written
    // the music's volume.
    music.addComponent<AudioSource>().volume = 0.77f;
    GameObject& cam = make("DriveCamera", nullptr);
    FollowCamera& follow = cam.addComponent<FollowCamera>();
    follow.distance = 22;
    follow.height = 11;
    GameObject& other = make("OtherCamera", nullptr, false);

    GameObject& machine = make("Machine", nullptr);
    machine.addComponent<RigidBody>();
    List<Ref<GameObject>> jacks;
    const char* states[] = {"StandAnimation",      "StandAnimation_Rev",   "StandAnimation2",
                            "StandAnimation2_Rev2", "StandAnimation3",      "StandAnimation3_Rev3",
                            "StandAnimation4",      "StandAnimation4_Rev4"};
    for (int k = 0; k < 4; ++k) {
      GameObject& j = make(("Jack" + std::to_string(k)).c_str(), &machine.transform());
      Animator& an = j.addComponent<Animator>();
      for (const char* st : states) an.states[st] = {};
      jacks.push_back(Ref<GameObject>(j));
    }
    // Each arm part is a child of the one before it, so turning the cockpit carries the whole arm
    // and sliding the inner pipe carries the head.
    GameObject& cockpit = make("Cockpit", &machine.transform());
    GameObject& mainPipe = make("MainPipe", &cockpit.transform());
    mainPipe.transform().setLocalEulerAngles({0, 10, 0});
    GameObject& inner = make("InnerPipe", &mainPipe.transform());
    inner.transform().setLocalPosition({-0.5f, 0, 0});
    GameObject& head = make("PipeHead", &inner.transform());
    head.transform().setLocalPosition({0, 0, 0.05f});

    GameObject& gmObj = make("GM", nullptr);
    gmObj.addComponent<AudioSource>();
    // The fields are filled after the component is added, which works because start waits for the
    // first frame after the load.
    GameManagerScript& g = gmObj.addComponent<GameManagerScript>();
    g.GameOver = s.find("HUD/Drive/GameOver");
    g.LevelComplete = s.find("HUD/Drive/LevelComplete");
    g.PausePanel = s.find("HUD/Drive/PausePanel");
    g.GameOver_Operator = s.find("HUD/Operator/GameOver");
    g.LevelComplete_Operator = s.find("HUD/Operator/LevelComplete");
    g.PausePanel_Operator = s.find("HUD/Operator/PausePanel");
    g.Music_Source = music.getComponent<AudioSource>();
    g.s1 = e.assets().get<Sprite>("music_on");
    g.s2 = e.assets().get<Sprite>("music_off");
    g.Music_btn = btn.getComponent<Button>();
    g.ResultText = result.getComponent<Text>();
    g.driveCanvas = Ref<GameObject>(drive);
    g.driveEventSys = Ref<GameObject>(driveEvents);
    g.operatorCanvas = Ref<GameObject>(op);
    g.operatorEventSys = Ref<GameObject>(opEvents);
    g.operatorPad = Ref<GameObject>(pad);
    g.driveCamera = Ref<FollowCamera>(follow);
    g.otherCamera = Ref<GameObject>(other);
    g.mainVehicle = Ref<GameObject>(machine);
    g.jeck = jacks;
    g.rotateLeft = kLeft;
    g.rotateRight = kRight;
    g.rotateUp = kUp;
    g.rotateDown = kDown;
    g.forwardpipe = kOut;
    g.backwardpipe = kIn;
    g.pipeHeadDown = kHeadDown;
    g.pipeHeadUp = kHeadUp;
    g.cockPit = Ref<GameObject>(cockpit);
    g.mainPipe = Ref<GameObject>(mainPipe);
    g.innerPipe = Ref<GameObject>(inner);
    g.pipeHead = Ref<GameObject>(head);
    g.impact = e.assets().get<AudioClip>("impact");

    // Created after GM so that its start follows the manager's. The lambda reads afterStart when
    // it runs, so a test may replace the callback between loads.
    make("Probe", nullptr).addComponent<AfterStart>().fn = [this] {
      if (afterStart) afterStart();
    };
    // Comes last so that it can also undo the wiring above, such as clearing a reference, before
    // start reads it.
    if (customize) customize(s, g);
  }
};

}  // namespace sc::test
