#pragma once
// A gameplay scene for objective and level-setup tests: a real game manager with every panel and
// control it touches, plus whatever a test adds. Objectives get trigger events injected straight
// through the engine, or from a feeder that runs inside the fixed physics step.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Ui.h"
#include "tests/support/Harness.h"

namespace sc::test {

// Sends a trigger-stay event for each pair on every fixed physics step, as the physics world would
// while a collider stays inside a trigger; Time::deltaTime() is the fixed step there.
class StayFeeder : public Behaviour {
  SC_BEHAVIOUR(StayFeeder)

 public:
  static void describe(Describe<StayFeeder>&) {}
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> pairs;  // trigger, other
  void fixedUpdate() override {
    for (auto& [self, other] : pairs)
      if (self && other) engine().dispatchTrigger(TriggerPhase::Stay, *self, *other);
  }
};

struct GameScene : Harness {
  std::function<void(Scene&)> content;
  GameManagerScript* gm = nullptr;
  StayFeeder* feeder = nullptr;

  GameScene() {
    resetGameStatics();
    engine.registerScene("City_Scene", [this](Scene& s) {
      buildManager(s);
      if (content) content(s);
    });
  }
  ~GameScene() { resetGameStatics(); }

  // Builds the gameplay scene with `c` as its content and wakes it.
  void open(std::function<void(Scene&)> c) {
    content = std::move(c);
    engine.loadSceneNow("City_Scene");
  }
  // A new attempt: the same content built again.
  void reload() { engine.loadSceneNow("City_Scene"); }
  Scene& scene() { return engine.scene(); }

  GameObject& object(const std::string& name, const std::string& tag = "Untagged", Transform* parent = nullptr) {
    GameObject& o = engine.scene().createObject(name, parent);
    o.setTag(tag);
    return o;
  }
  // A scene object with its own collider, as the objects that touch goals have.
  Collider& body(const std::string& name, const std::string& tag = "Untagged", Transform* parent = nullptr) {
    return object(name, tag, parent).addComponent<BoxCollider>();
  }
  // A trigger volume carrying behaviour B.
  template <class B>
  B& goal(const std::string& name, Transform* parent = nullptr) {
    GameObject& o = object(name, "Untagged", parent);
    o.addComponent<BoxCollider>().isTrigger = true;
    return o.addComponent<B>();
  }

  static Collider& volumeOf(Behaviour& b) { return b.gameObject().getComponent<Collider>().get(); }
  void enter(Behaviour& b, Collider& other) { engine.dispatchTrigger(TriggerPhase::Enter, volumeOf(b), other); }
  void exit(Behaviour& b, Collider& other) { engine.dispatchTrigger(TriggerPhase::Exit, volumeOf(b), other); }
  void collide(Behaviour& b, Collider& other, std::vector<ContactPoint> contacts = {ContactPoint{}}) {
    Collision c;
    c.collider = Ref<Collider>(other);
    c.gameObject = Ref<GameObject>(other.gameObject());
    c.rigidbody = other.attachedRigidbody();
    c.contacts = std::move(contacts);
    engine.dispatchCollision(volumeOf(b), c);
  }
  // Keeps `other` inside b's volume from now on (one stay event per physics step).
  void stayIn(Behaviour& b, Collider& other) { feeder->pairs.emplace_back(Ref<Collider>(volumeOf(b)), Ref<Collider>(other)); }
  void leave(Behaviour& b, Collider& other) {
    std::erase_if(feeder->pairs, [&](auto& p) { return p.first.tryGet() == &volumeOf(b) && p.second.tryGet() == &other; });
    exit(b, other);
  }

  bool completed() const { return gm->LevelComplete->activeSelf() || gm->LevelComplete_Operator->activeSelf(); }
  bool lost() const { return gm->GameOver->activeSelf() || gm->GameOver_Operator->activeSelf(); }
  float timeScale() { return engine.time().timeScale(); }

 private:
  void buildManager(Scene& s) {
    auto panel = [&](const char* name) {
      GameObject& o = s.createObject(name);
      o.setActive(false);
      return Ref<GameObject>(o);
    };
    GameObject& m = s.createObject("GameManager");
    m.addComponent<AudioSource>();
    auto& g = m.addComponent<GameManagerScript>();
    gm = &g;
    g.GameOver = panel("GameOver");
    g.LevelComplete = panel("LevelComplete");
    g.PausePanel = panel("PausePanel");
    g.GameOver_Operator = panel("GameOver_Operator");
    g.LevelComplete_Operator = panel("LevelComplete_Operator");
    g.PausePanel_Operator = panel("PausePanel_Operator");
    g.Music_Source = Ref<AudioSource>(s.createObject("Music").addComponent<AudioSource>());
    g.s1 = Ref<Sprite>(engine.assets().add<Sprite>("music_on"));
    g.s2 = Ref<Sprite>(engine.assets().add<Sprite>("music_off"));
    GameObject& mb = s.createObject("MusicButton");
    mb.addComponent<Image>();
    g.Music_btn = Ref<Button>(mb.addComponent<Button>());
    g.ResultText = Ref<Text>(s.createObject("ResultText").addComponent<Text>());
    for (const char* n : {"driveCanvas", "driveEventSys", "operatorCanvas", "operatorEventSys", "operatorPad",
                          "otherCamera", "mainVehicle", "cockPit", "mainPipe", "innerPipe", "pipeHead"}) {
      Ref<GameObject> o(s.createObject(n));
      std::string name = n;
      if (name == "driveCanvas") g.driveCanvas = o;
      else if (name == "driveEventSys") g.driveEventSys = o;
      else if (name == "operatorCanvas") g.operatorCanvas = o;
      else if (name == "operatorEventSys") g.operatorEventSys = o;
      else if (name == "operatorPad") g.operatorPad = o;
      else if (name == "otherCamera") g.otherCamera = o;
      else if (name == "mainVehicle") g.mainVehicle = o;
      else if (name == "cockPit") g.cockPit = o;
      else if (name == "mainPipe") g.mainPipe = o;
      else if (name == "innerPipe") g.innerPipe = o;
      else g.pipeHead = o;
    }
    for (int k = 0; k < 4; ++k) {
      GameObject& j = s.createObject("jeck" + std::to_string(k));
      j.addComponent<Animator>();
      g.jeck.push_back(Ref<GameObject>(j));
    }
    feeder = &s.createObject("StayFeeder").addComponent<StayFeeder>();
  }
};

}  // namespace sc::test
