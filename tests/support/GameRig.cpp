/*
 * Sets up a game that tests can drive by hand, on recording services or on the game's own Runtime,
 * with scenes from the asset files or one built in code. Construction only registers scenes; open,
 * play or load brings one up, and after that the helpers step frames, set keys and dispatch
 * triggers and collisions directly. Wired owns the engine and its services, and the rig's public
 * references point into it. Building the code scene sets the game manager reference and the stay
 * feeder, so stayIn and leave need that scene loaded first.
 */
#include "tests/support/GameRig.h"

#include <stdexcept>

#include "app/Runtime.h"
#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "engine/Paths.h"
#include "engine/SceneFile.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PrefKeys.h"
#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Scene.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"
#include "vehicle/FollowCamera.h"

namespace sc::test {

// Sends Stay for each listed pair on every fixed step. A pair with a collider that is gone is
// skipped but remains in the list.
void StayFeeder::fixedUpdate() {
  for (auto& [self, other] : pairs)
    if (self && other) engine().dispatchTrigger(TriggerPhase::Stay, *self, *other);
}

namespace {

// Runs the rig's afterStart from its own start, which comes after the game manager's.
class AfterStart : public Behaviour {
  SC_BEHAVIOUR(AfterStart)

 public:
  // Nothing is described because `fn` is set from code after the component is added.
  static void describe(Describe<AfterStart>&) {}
  std::function<void()> fn;
  void start() override {
    if (fn) fn();
  }
};

}  // namespace

// Whichever of the wirings the options ask for; the others stay empty.
struct GameRig::Wired {
  // Recording: the services of a test run, each outliving the engine that uses it.
  std::unique_ptr<MemoryPrefs> prefs;
  // These three are made for every wiring, since the rig's references bind to them regardless, but
  // only the recording wiring hands them to its engine.
  std::unique_ptr<RecordingAnalytics> analytics;
  std::unique_ptr<RecordingApp> app;
  std::unique_ptr<RecordingAdverts> adverts;
  std::unique_ptr<Engine> engine;
  // Player and guest: the game's own Runtime, with the services it wires itself.
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<Runtime> runtime;
  BehaviourRegistry registry;

  // Leaves exactly one of `engine` and `runtime` set, which theEngine and thePrefs rely on when
  // they choose.
  explicit Wired(const RigOptions& o) {
    analytics = std::make_unique<RecordingAnalytics>();
    app = std::make_unique<RecordingApp>();
    adverts = std::make_unique<RecordingAdverts>();
    if (o.wiring == Wiring::Recording) {
      prefs = std::make_unique<MemoryPrefs>();
      engine = std::make_unique<Engine>();
      engine->setPrefs(prefs.get());
      engine->services().adverts = adverts.get();
      engine->services().analytics = analytics.get();
      engine->services().app = app.get();
    } else {
      if (o.wiring == Wiring::Player) {
        // A temporary folder is made only if the test names none. With a named folder `dir` stays
        // null, and the rig's dataDir then falls back to the option.
        if (o.dataDir.empty()) dir = std::make_unique<TempDir>();
        runtime = std::make_unique<Runtime>(o.run, dir ? dir->path : o.dataDir, SystemApp::logOnly);
      } else {
        runtime = std::make_unique<Runtime>(o.run, Runtime::Guest{});
      }
    }
    Engine& e = runtime ? runtime->engine() : *engine;
    e.log().setEcho(o.echoLog, false);
  }
  // The registry is declared last and would be destroyed first by default. Resetting here takes
  // the engine down while the registry, the services and the temporary folder still exist.
  ~Wired() {
    // The engine goes before the services it uses.
    runtime.reset();
    engine.reset();
  }
  Engine& theEngine() { return runtime ? runtime->engine() : *engine; }
  Prefs& thePrefs() { return runtime ? runtime->prefs() : *prefs; }
};

// Wired reads `o` before the move into `options` empties it, and the references bind into Wired,
// so wired_ has to be declared ahead of them in the class. From here on the code reads `options`,
// not `o`.
GameRig::GameRig(RigOptions o)
    : wired_(std::make_unique<Wired>(o)),
      options(std::move(o)),
      engine(wired_->theEngine()),
      prefs(wired_->thePrefs()),
      adverts(*wired_->adverts),
      analytics(*wired_->analytics),
      app(*wired_->app),
      runtime(wired_->runtime.get()),
      dataDir(wired_->dir ? wired_->dir->path : options.dataDir) {
  resetGameStatics();
  if (options.scenes == SceneSource::Files) {
    if (runtime) {
      // With a Runtime, registering no scene at all ends the test here, with the log as the
      // reason.
      if (runtime->registerScenes() == 0)
        throw std::runtime_error("the game's scene files do not register:\n" + logText());
    } else {
      // What Runtime::registerScenes does, on the recording services.
      installBulletPhysics(engine);
      // The registry must be filled before the scene files are read, as they name these
      // behaviours.
      registerGameBehaviours(wired_->registry);
      GameSettings::setPath(assetsDir() + "/settings.json");
      std::vector<std::string> problems;
      registerSceneFiles(engine, wired_->registry, assetsDir(), &problems);
      // Problems on this path do not throw. They become error lines, which errors() counts and
      // logText() shows.
      for (auto& p : problems) engine.log().error(p);
    }
    return;
  }
  // The sprites and the clip the game manager is given.
  engine.assets().add<Sprite>("music_on");
  // Added before any scene loads, because buildGameScene fetches these assets by name.
  engine.assets().add<Sprite>("music_off");
  engine.assets().add<AudioClip>("impact", 0.4f);
  // Both builders capture the rig and run again on each load, so the counters show how often the
  // game changed or restarted scenes.
  engine.registerScene(options.menuScene, [this](Scene& s) {
    ++menuLoads;
    s.createObject("MenuRoot");
  });
  engine.registerScene(options.gameScene, [this](Scene& s) {
    ++gameLoads;
    buildGameScene(s);
  });
}

// The engine goes down first, so whatever its teardown leaves in the game's statics is reset too
// and does not reach the next test.
GameRig::~GameRig() {
  wired_.reset();
  resetGameStatics();
}

void GameRig::open(std::function<void(Scene&)> c) {
  // An empty function keeps the earlier content, so a second open() or a reload builds the same
  // scene again.
  if (c) content = std::move(c);
  // The level is stored before the load so that the scene finds it from the start. Zero leaves the
  // preferences as they are.
  if (options.level > 0) prefs.setInt(PrefKeys::Level, options.level);
  engine.loadSceneNow(options.gameScene);
}

void GameRig::play(int n) {
  open();
  frames(n);
}

// Unlike open, this does not write the level again, so a level the game has saved survives the
// reload.
void GameRig::reload() { engine.loadSceneNow(options.gameScene); }

GameObject& GameRig::obj(const std::string& path) {
  Ref<GameObject> o = engine.scene().find(path);
  if (!o) throw std::runtime_error("no object '" + path + "' in the scene");
  return *o;
}

GameManagerScript& GameRig::gm() {
  // The code scene's own from the moment it is made; else the one that woke last.
  GameManagerScript* g = gm_.tryGet();
  if (!g) g = GameManagerScript::Instance.tryGet();
  if (!g) throw std::runtime_error("no game manager in this scene");
  return *g;
}

// Keys are set after beginFrame and before the frame runs, so they count as input of this very
// frame.
void GameRig::frameWith(std::initializer_list<std::pair<KeyCode, bool>> keys, float dt) {
  engine.input().beginFrame();
  for (auto [k, down] : keys) engine.input().setKey(k, down, InputSource::Pad);
  engine.frame(dt);
}

// The key is set down once, in the first frame: n = 5 is one frame with the key and 4 plain ones.
// No key up is sent, so the caller releases it, and n below 1 still runs one frame.
void GameRig::hold(KeyCode k, int n, float dt) {
  frameWith({{k, true}}, dt);
  if (n > 1) frames(n - 1, dt);
}

int GameRig::errors() const {
  int n = 0;
  for (auto& l : engine.log().lines()) n += l.level == LogLevel::Error;
  return n;
}

void GameRig::clearPrefs() {
  if (!wired_->prefs) throw std::logic_error("clearPrefs: only the recording wiring keeps its preferences in memory");
  wired_->prefs->clear();
}

std::string GameRig::logText(bool problemsOnly) const {
  std::string out;
  for (auto& l : engine.log().lines())
    if (!problemsOnly || l.level != LogLevel::Info) out += l.text + "\n";
  return out;
}

GameObject& GameRig::object(const std::string& name, const std::string& tag, Transform* parent) {
  GameObject& o = engine.scene().createObject(name, parent);
  o.setTag(tag);
  return o;
}

Collider& GameRig::body(const std::string& name, const std::string& tag, Transform* parent) {
  return object(name, tag, parent).addComponent<BoxCollider>();
}

// Goes straight to the dispatcher with no physics step, so the two colliders need not overlap.
void GameRig::enter(Behaviour& b, Collider& other) { engine.dispatchTrigger(TriggerPhase::Enter, volumeOf(b), other); }

void GameRig::exit(Behaviour& b, Collider& other) { engine.dispatchTrigger(TriggerPhase::Exit, volumeOf(b), other); }

// The collision describes the other side, as the behaviour's own object would receive it.
void GameRig::collide(Behaviour& b, Collider& other, std::vector<ContactPoint> contacts) {
  Collision c;
  c.collider = Ref<Collider>(other);
  c.gameObject = Ref<GameObject>(other.gameObject());
  c.rigidbody = other.attachedRigidbody();
  c.contacts = std::move(contacts);
  engine.dispatchCollision(volumeOf(b), c);
}

// Sends no Enter, only Stay from the next fixed step on. Adding a pair twice gives two Stays a
// step, and leave removes both.
void GameRig::stayIn(Behaviour& b, Collider& other) {
  feeder_->pairs.emplace_back(Ref<Collider>(volumeOf(b)), Ref<Collider>(other));
}

void GameRig::leave(Behaviour& b, Collider& other) {
  // The pair is dropped before Exit is sent, so no Stay can follow it.
  std::erase_if(feeder_->pairs,
                [&](auto& p) { return p.first.tryGet() == &volumeOf(b) && p.second.tryGet() == &other; });
  exit(b, other);
}

Scene& GameRig::load(const std::string& name, std::function<void(Scene&)> build) {
  engine.registerScene(name, std::move(build));
  engine.loadSceneNow(name);
  return engine.scene();
}

// These lookups use the paths that buildGameScene creates; renaming an object there means changing
// them here.
AudioSource& GameRig::gmAudio() { return *obj("GM").getComponent<AudioSource>(); }
const Sprite* GameRig::musicImage() { return obj("HUD/MusicBtn").getComponent<Image>()->sprite.tryGet(); }
const Sprite* GameRig::sprite(const char* name) { return engine.assets().get<Sprite>(name).tryGet(); }
float GameRig::musicVolume() { return obj("Music").getComponent<AudioSource>()->volume; }
// k runs from 0 to 3.
Animator& GameRig::jack(int k) { return *obj("Machine/Jack" + std::to_string(k)).getComponent<Animator>(); }
// Needs options.machineBody, without which the machine has no rigid body.
RigidBody& GameRig::machineBody() { return *obj("Machine").getComponent<RigidBody>(); }
FollowCamera& GameRig::followCam() { return *obj("DriveCamera").getComponent<FollowCamera>(); }

// Either HUD's panel counts, and activeSelf looks at the panel alone, so one under a switched-off
// canvas still counts.
bool GameRig::completed() { return gm().LevelComplete->activeSelf() || gm().LevelComplete_Operator->activeSelf(); }

bool GameRig::lost() { return gm().GameOver->activeSelf() || gm().GameOver_Operator->activeSelf(); }

// Order matters: the objects come first, then the game manager that refers to them, then
// AfterStart, so that its start follows the manager's. The test's own hooks run last, on the
// finished scene.
void GameRig::buildGameScene(Scene& s) {
  auto make = [&](const char* name, Transform* parent, bool on = true) -> GameObject& {
    GameObject& o = s.createObject(name, parent);
    o.setActive(on);
    return o;
  };
  // Both HUDs, each with its result and pause panels; the driving one has the pause button.
  GameObject& hud = make("HUD", nullptr);
  GameObject& drive = make("Drive", &hud.transform());
  drive.addComponent<Canvas>();
  GameObject& op = make("Operator", &hud.transform(), false);
  op.addComponent<Canvas>();
  // The panels have the same names under both canvases, so they can only be told apart by their
  // full path.
  for (GameObject* canvas : {&drive, &op}) {
    make("GameOver", &canvas->transform(), false);
    make("LevelComplete", &canvas->transform(), false);
    GameObject& pause = make("PausePanel", &canvas->transform(), false);
    make("Resume", &pause.transform()).addComponent<Button>();
  }
  GameObject& driveEvents = make("DriveEvents", &hud.transform());
  GameObject& opEvents = make("OperatorEvents", &hud.transform(), false);
  GameObject& pad = make("Pad", &hud.transform(), false);
  GameObject& btn = make("MusicBtn", &hud.transform());
  btn.addComponent<Button>();
  btn.addComponent<Image>();
  GameObject& result = make("Result", &hud.transform());
  result.addComponent<Text>().text = "message";

  GameObject& music = make("Music", nullptr);
  music.addComponent<AudioSource>().volume = 0.77f;  // no default has it: a test sees a change
  GameObject& cam = make("DriveCamera", nullptr);
  FollowCamera& follow = cam.addComponent<FollowCamera>();
  follow.distance = 22;
  follow.height = 11;
  GameObject& other = make("OtherCamera", nullptr, false);

  // The machine: four jacks with their stand animations, and the arm as the crane truck has it
  // (the turret turns, the main pipe tilts, the inner pipe slides, the pipe head drops the hook).
  GameObject& machine = make("Machine", nullptr);
  machine.transform().setPosition(options.machineAt);
  machine.transform().setEulerAngles({0, options.machineYaw, 0});
  if (options.machineBody) machine.addComponent<RigidBody>();
  List<Ref<GameObject>> jacks;
  const char* states[] = {"StandAnimation",  "StandAnimation_Rev",   "StandAnimation2", "StandAnimation2_Rev2",
                          "StandAnimation3", "StandAnimation3_Rev3", "StandAnimation4", "StandAnimation4_Rev4"};
  for (int k = 0; k < 4; ++k) {
    GameObject& j = make(("Jack" + std::to_string(k)).c_str(), &machine.transform());
    Animator& an = j.addComponent<Animator>();
    // Every jack gets all eight states, each left at its defaults.
    for (const char* st : states) an.states[st] = {};
    jacks.push_back(Ref<GameObject>(j));
  }
  GameObject& body = make("Body", &machine.transform());
  // Body, turret and mount add up without turns: in the machine's frame the mount sits at height
  // 1.2 + 1.0 + 0.8 = 3.0 and 1.5 forward.
  body.transform().setLocalPosition({0, 1.2f, 0});
  GameObject& turret = make("Turret", &body.transform());
  turret.transform().setLocalPosition({0, 1.0f, 1.5f});
  GameObject& mount = make("BoomMount", &turret.transform());
  mount.transform().setLocalPosition({0, 0.8f, 0});
  mount.transform().setLocalEulerAngles({0, 0, 90});
  GameObject& mainPipe = make("MainPipe", &mount.transform());
  mainPipe.transform().setLocalEulerAngles({0, 10, 0});
  GameObject& frame = make("SlideFrame", &mainPipe.transform());
  frame.transform().setLocalEulerAngles({0, 90, 0});
  // This scale and the head frame's multiply to 25 below the latter. The pipe head's 0.0999 is
  // thus about 2.5 world units, the hook's 0.04 drop is 1, and its 0.02 box is 0.5 wide.
  frame.transform().setLocalScale(Vec3(5));
  GameObject& inner = make("InnerPipe", &frame.transform());
  inner.transform().setLocalPosition({-0.5f, 0, 0});
  GameObject& headFrame = make("HeadFrame", &inner.transform());
  headFrame.transform().setLocalEulerAngles({0, 0, 90});  // a turn about its own Z keeps Z along the boom's up
  headFrame.transform().setLocalScale(Vec3(5));
  GameObject& head = make("PipeHead", &headFrame.transform());
  head.transform().setLocalPosition({0, 0, 0.0999f});
  GameObject& hook = make("Jack", &head.transform());
  hook.setTag("jeck");
  hook.transform().setLocalPosition({0, 0, -0.04f});
  hook.addComponent<BoxCollider>().size = Vec3(0.02f);
  // Starts inactive, so a test that wants a load on the hook has to switch it on.
  GameObject& load = make("Load", &hook.transform(), false);
  load.setTag("luggage");
  load.transform().setLocalPosition({0, 0, -0.06f});
  load.addComponent<BoxCollider>().size = Vec3(0.04f);

  GameObject& gmObj = make("GM", nullptr);
  gmObj.addComponent<AudioSource>();
  GameManagerScript& g = gmObj.addComponent<GameManagerScript>();
  gm_ = Ref<GameManagerScript>(g);
  Engine& e = s.engine();
  // The panels are inactive at this point, so find has to reach inactive objects too.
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
  // The keys are the rig's own constants, so tests press the same names the manager listens to.
  g.rotateLeft = kTurnLeft;
  g.rotateRight = kTurnRight;
  g.rotateUp = kTiltUp;
  g.rotateDown = kTiltDown;
  g.forwardpipe = kSlideOut;
  g.backwardpipe = kSlideIn;
  g.pipeHeadDown = kHeadDown;
  g.pipeHeadUp = kHeadUp;
  g.cockPit = Ref<GameObject>(turret);
  g.mainPipe = Ref<GameObject>(mainPipe);
  g.innerPipe = Ref<GameObject>(inner);
  g.pipeHead = Ref<GameObject>(head);
  g.impact = e.assets().get<AudioClip>("impact");
  // The handler is looked up by name, so the string must match what the manager exposes.
  auto bind = [&](Button& b, const char* handler) { b.onClick.push_back({Ref<Behaviour>(&g), handler, {}, false}); };
  bind(make("PauseBtn", &drive.transform()).addComponent<Button>(), "Pause");
  bind(*s.find("HUD/Drive/PausePanel/Resume")->getComponent<Button>(), "Resume");
  bind(*s.find("HUD/Operator/PausePanel/Resume")->getComponent<Button>(), "Resume");

  // afterStart is read when start runs, not now, so a test may set it after the rig is made.
  make("AfterStart", nullptr).addComponent<AfterStart>().fn = [this] {
    if (afterStart) afterStart();
  };
  // A new feeder is made on each load, so pairs added before a reload are gone.
  feeder_ = &make("StayFeeder", nullptr).addComponent<StayFeeder>();
  if (content) content(s);
  // Runs after content, so a test can override any of the manager's fields set above.
  if (customize) customize(s, g);
}

}  // namespace sc::test
