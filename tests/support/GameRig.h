#pragma once
// The one game rig of the tests: an engine with its services wired as a run of the game wires
// them, and a gameplay scene to play in.
//
//   GameRig w;                              // recording services, the small game scene in code
//   w.open([&](Scene& s) { ... });          // its content; loads it and wakes it
//   GameRig real({.wiring = Wiring::Player, .scenes = SceneSource::Files, .level = 3});
//   real.open();                            // the game's own City_Scene on level 3
//
// The scene made in code is the game's gameplay scene cut down to what the game manager and the
// tests touch: both HUDs with their panels, the music, both cameras, and a machine with four
// jacks and the crane truck's arm (Machine/Body/Turret/...), wired to one game manager.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "engine/RecordingServices.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Ref.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Ui.h"
#include "vehicle/FollowCamera.h"

namespace sc {
class Runtime;
}  // namespace sc

namespace sc::test {

struct TempDir;

// How the engine's services are wired.
enum class Wiring {
  Recording,  // services that record what they are asked, preferences in memory
  Player,     // the game's own wiring (Runtime) on a fresh data folder
  Guest,      // a demo's wiring (a guest Runtime): nothing of the player's is read or written
};

// Where the scenes come from.
enum class SceneSource {
  Code,   // the small gameplay scene made in code, and a stub menu
  Files,  // the game's scene files, with Bullet physics, as the game registers them
};

struct RigOptions {
  Wiring wiring = Wiring::Recording;
  SceneSource scenes = SceneSource::Code;
  // The level open() plays (written to the preferences first); 0 leaves them as they are.
  int level = 0;
  // Names of the gameplay scene and of the menu (a stub, counted in menuLoads) made in code.
  std::string gameScene = "City_Scene";
  std::string menuScene = "MainMenu";
  // Where the code scene's machine stands and which way it heads.
  Vec3 machineAt{0, 0, 0};
  float machineYaw = 0;
  // A rigid body on the machine (the game manager makes it kinematic while operating); off where
  // Bullet runs and the machine must stand still.
  bool machineBody = true;
  // The command line of a Runtime wiring.
  Options run;
  // The player wiring's data folder: this one (it stays) instead of a fresh one.
  std::string dataDir;
  // The engine's log on the console (off: tests read it through lines()).
  bool echoLog = false;

  // The game as a player runs it: its Runtime and its scene files, saving to `dataDir`.
  static RigOptions playerGame(const std::string& dataDir, int level = 0) {
    RigOptions o;
    o.wiring = Wiring::Player;
    o.scenes = SceneSource::Files;
    o.dataDir = dataDir;
    o.level = level;
    return o;
  }
};

// Paths of the code scene's machine.
namespace rigpath {
inline constexpr const char* kMachine = "Machine";
inline constexpr const char* kTurret = "Machine/Body/Turret";
inline constexpr const char* kMainPipe = "Machine/Body/Turret/BoomMount/MainPipe";
inline constexpr const char* kInnerPipe = "Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe";
inline constexpr const char* kPipeHead =
    "Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead";
// The hook's jack (tag jeck) and the load it carries (tag luggage, inactive).
inline constexpr const char* kHook =
    "Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack";
}  // namespace rigpath

// The arm's keys the code scene's game manager is given.
inline constexpr KeyCode kTurnLeft = KeyCode::A, kTurnRight = KeyCode::D, kTiltUp = KeyCode::W, kTiltDown = KeyCode::S,
                         kSlideOut = KeyCode::F, kSlideIn = KeyCode::B, kHeadDown = KeyCode::J, kHeadUp = KeyCode::K;

// Sends a trigger-stay event for each pair on every fixed physics step, as the physics world would
// while a collider stays inside a trigger; Time::deltaTime() is the fixed step there.
class StayFeeder : public Behaviour {
  SC_BEHAVIOUR(StayFeeder)

 public:
  static void describe(Describe<StayFeeder>&) {}
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> pairs;  // trigger, other
  void fixedUpdate() override;
};

class GameRig {
 public:
  explicit GameRig(RigOptions options = {});
  ~GameRig();
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

 private:
  // The wiring, before the references into it.
  struct Wired;
  std::unique_ptr<Wired> wired_;

 public:
  const RigOptions options;
  Engine& engine;
  Prefs& prefs;
  // The services of the recording wiring; a Runtime wires its own, and these hear nothing.
  RecordingAdverts& adverts;
  RecordingAnalytics& analytics;
  RecordingApp& app;
  // The game's Runtime in the player and guest wirings (null otherwise).
  Runtime* runtime = nullptr;
  // The data folder of the player wiring ("" otherwise).
  std::string dataDir;

  // The code scene: more objects on each load, after the standard ones; then more wiring of its
  // game manager; and a callback run from a start that comes after the game manager's (wake
  // order) and before any frame step: the place to look at what start alone did.
  std::function<void(Scene&)> content;
  std::function<void(Scene&, GameManagerScript&)> customize;
  std::function<void()> afterStart;
  int gameLoads = 0;
  int menuLoads = 0;

  // Loads the gameplay scene now and wakes it (with `c` as the code scene's content, if given).
  void open(std::function<void(Scene&)> c = nullptr);
  // Loads it and runs its first frames (start, then the frame steps).
  void play(int frames = 1);
  // A new attempt: the same scene built again.
  void reload();

  Scene& scene() { return engine.scene(); }
  // The object at `path` of the current scene; throws when there is none.
  GameObject& obj(const std::string& path);
  bool active(const std::string& path) { return obj(path).activeSelf(); }
  Transform& part(const std::string& path) { return obj(path).transform(); }
  // The game manager of the current scene (throws when there is none).
  GameManagerScript& gm();
  float timeScale() { return engine.time().timeScale(); }

  void frames(int n, float dt = 1.0f / 60.0f) { engine.runFrames(n, dt); }
  void seconds(float s, float dt = 1.0f / 60.0f) { engine.runSeconds(s, dt); }
  // One frame in which the given keys of the operator pad go down (true) or up (false).
  void frameWith(std::initializer_list<std::pair<KeyCode, bool>> keys, float dt = 1.0f / 60.0f);
  // `k` held on the pad for `n` frames (it stays held afterwards).
  void hold(KeyCode k, int n, float dt = 1.0f / 60.0f);
  int errors() const;
  // Forgets every saved value (the recording wiring's store in memory; throws in the others).
  void clearPrefs();
  // Registers a scene made by `build` and loads it now.
  Scene& load(const std::string& name, std::function<void(Scene&)> build);
  // The log's lines, all of them or only warnings and errors.
  std::string logText(bool problemsOnly = false) const;

  // Objects and trigger events for the code scene's content.
  GameObject& object(const std::string& name, const std::string& tag = "Untagged", Transform* parent = nullptr);
  // A scene object with its own collider, as the objects that touch goals have.
  Collider& body(const std::string& name, const std::string& tag = "Untagged", Transform* parent = nullptr);
  // A trigger volume carrying behaviour B.
  template <class B>
  B& goal(const std::string& name, Transform* parent = nullptr) {
    GameObject& o = object(name, "Untagged", parent);
    o.addComponent<BoxCollider>().isTrigger = true;
    return o.addComponent<B>();
  }
  static Collider& volumeOf(Behaviour& b) { return b.gameObject().getComponent<Collider>().get(); }
  void enter(Behaviour& b, Collider& other);
  void exit(Behaviour& b, Collider& other);
  void collide(Behaviour& b, Collider& other, std::vector<ContactPoint> contacts = {ContactPoint{}});
  // Keeps `other` inside b's volume from now on (one stay event per physics step).
  void stayIn(Behaviour& b, Collider& other);
  void leave(Behaviour& b, Collider& other);
  // The code scene's parts.
  AudioSource& gmAudio();
  const Sprite* musicImage();
  const Sprite* sprite(const char* name);
  float musicVolume();
  Animator& jack(int k);
  RigidBody& machineBody();
  FollowCamera& followCam();
  // A result panel is up.
  bool completed();
  bool lost();

 private:
  void buildGameScene(Scene& s);
  StayFeeder* feeder_ = nullptr;
  Ref<GameManagerScript> gm_;
};

}  // namespace sc::test
