#pragma once
// The engine: clock, input, scenes, the frame, delayed calls and sequences, services.
//
// One frame, in this order:
//   1. input      the caller has fed this frame's events (Input::beginFrame ran before them)
//   2. clock      unscaled delta capped at 1/3 s; delta = unscaled * time scale
//   3. start      behaviours woken but not started get start(), in wake order; then the calls
//                 posted to the main thread (widget taps, the pause key), and what they switched
//                 on starts too; a freeze made by then (Pause) takes the frame's delta back, so
//                 the frame stands still from here on (a thaw moves the game from the next frame)
//   4. physics    fixed 0.02 s steps of scaled time; trigger and collision events after each
//   5. update     per-frame call of every active behaviour, in scene order
//   6. timers     delayed calls that are due (due time, then scheduling order); sequences resume
//   7. late       animation, late update (cameras, followers), trails; then the backend renders
//   8. end        destroyed objects go; a requested scene load replaces the scene
// Every callback runs inside guard(): a MissingReference (or any other exception) is logged
// with the class, object and callback, and the rest of that callback is skipped.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/Time.h"

namespace sc {

class Behaviour;
class Collider;
struct Collision;

enum class TriggerPhase { Enter, Stay, Exit };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  Input& input() { return input_; }
  Log& log() { return log_; }
  AssetStore& assets() { return assets_; }
  Prefs& prefs();
  void setPrefs(Prefs* prefs) { prefs_ = prefs; }
  Services& services() { return services_; }

  // Scenes are built by registered builders (scene files or code).
  using SceneBuilder = std::function<void(Scene&)>;
  void registerScene(const std::string& name, SceneBuilder build);
  bool hasScene(const std::string& name) const { return builders_.count(name) != 0; }
  std::vector<std::string> sceneNames() const {
    std::vector<std::string> out;
    for (auto& [name, build] : builders_) out.push_back(name);
    return out;
  }
  // Requested now, done at the end of the frame.
  void loadScene(const std::string& name);
  // Builds and wakes a scene at once (start-up, tests). Must not be called inside a frame.
  void loadSceneNow(const std::string& name);
  Scene& scene();
  bool hasActiveScene() const { return scene_ != nullptr; }
  // True from a scene's load until its first frame: it is woken but nothing in it has started.
  bool sceneAwaitsFirstFrame() const { return scene_ != nullptr && sceneFresh_; }
  const std::string& pendingScene() const { return pendingScene_; }
  // Makes a new physics world for each scene; without one, scenes have no physics.
  void setPhysicsFactory(std::function<std::unique_ptr<PhysicsWorld>(Scene&)> f) { physicsFactory_ = std::move(f); }

  // One frame of the loop above. Headless runs pass a fixed delta.
  void frame(float unscaledDelta);
  void runFrames(int count, float unscaledDelta = 1.0f / 60.0f);
  void runSeconds(float seconds, float unscaledDelta = 1.0f / 60.0f);

  // The screen the game is shown on, in pixels: the window's, or 1280 x 720 without one. A view
  // frames what it shows for it.
  Vec2 screenSize() const { return screen_; }
  void setScreenSize(Vec2 size) {
    if (size.x >= 1 && size.y >= 1) screen_ = size;
  }

  // Graphics quality level 0..5.
  int qualityLevel() const { return quality_; }
  void setQualityLevel(int level, bool applyExpensiveChanges);
  // Master volume of all sound.
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v) { listenerVolume_ = v; }

  void quit();
  bool quitRequested() const { return quit_; }
  bool openUrl(const std::string& url);

  // Sound events of this frame, drained by the audio backend.
  std::vector<AudioEvent>& audioEvents() { return audio_; }

  // Runs fn on the main thread at the start of the next frame; safe from any thread.
  void postToMainThread(std::function<void()> fn);

  // Physics event delivery: to behaviours on the collider's object and, when the collider moves
  // with a body on another object, on the body's object too.
  void dispatchTrigger(TriggerPhase phase, Collider& self, Collider& other);
  void dispatchCollision(Collider& self, Collision& collision);
  // The same, for a caller that knows the object of self's body (null: it has none), as the
  // physics world does, so no walk up the tree is needed.
  void dispatchTrigger(TriggerPhase phase, Collider& self, GameObject* selfBody, Collider& other);
  void dispatchCollision(Collider& self, GameObject* selfBody, Collision& collision);

  // Runs fn guarded for component c; returns false when it threw. A template, not a
  // std::function: every behaviour's every callback goes through here.
  template <class Fn>
  bool guard(Component& c, const char* callback, Fn&& fn) {
    try {
      fn();
      return true;
    } catch (...) {
      logGuardedFailure(c, callback);
      return false;
    }
  }
  // Guarded call of a bound UI handler.
  void callHandler(const Ref<Behaviour>& target, const std::string& handler, const HandlerArg& arg);

  // Observers for the trace and tools. onSceneLoading comes as a load begins (the scene before is
  // still there, nothing of the next one yet), onSceneLoaded once the new one is awake.
  std::function<void(const std::string&)> onSceneLoading;
  std::function<void(const std::string&)> onSceneLoaded;
  std::function<void(float)> onTimeScaleChanged;
  std::function<void(int)> onQualityChanged;

 private:
  // Logs the exception being handled, for guard().
  void logGuardedFailure(Component& c, const char* callback);
  // The bookkeeping behind Behaviour's delayed calls and sequences and the scene's activation;
  // game code goes through Behaviour (invoke, startSequence) and GameObject (setActive).
  friend class Behaviour;
  friend class Component;
  friend class Scene;
  void scheduleCall(Behaviour& owner, const char* name, float delay, std::function<void()> fn);
  void cancelCalls(const Behaviour& owner);
  int pendingCalls(const Behaviour& owner) const;
  void startSequence(Behaviour& owner, Sequence seq);
  void stopSequences(const Behaviour& owner);
  int runningSequences(const Behaviour& owner) const;
  void behaviourActivated(Behaviour& b);
  void behaviourDeactivated(Behaviour& b);

  struct Call {
    double due;
    long seq;
    Ref<Behaviour> owner;
    std::string name;
    std::function<void()> fn;
  };
  struct Seq {
    Ref<Behaviour> owner;
    Sequence::Handle handle;
  };
  void runPosted();
  template <class F>
  void forEachBehaviour(Scene& s, unsigned char skip, F&& f);
  struct EventTargets;
  static void collectTargets(Collider& self, GameObject* selfBody, unsigned char skip, EventTargets& out);
  void runStarts();
  void physicsStep();
  void runUpdates();
  void runTimers();
  void runLate();
  void endOfFrame();
  void doLoad(const std::string& name);
  void resumeSequence(Seq& s);
  void wakeScene();
  void destroySeq(Seq& s);

  Time time_;
  Input input_;
  Log log_;
  AssetStore assets_;
  Prefs* prefs_ = nullptr;
  std::unique_ptr<Prefs> fallbackPrefs_;
  Services services_;
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  std::function<std::unique_ptr<PhysicsWorld>(Scene&)> physicsFactory_;
  std::vector<Ref<Behaviour>> toStart_;
  std::vector<Call> calls_;
  long callSeq_ = 0;
  std::vector<Seq> seqs_;
  // Sequences in the middle of a step (one may start another), and those stopped meanwhile,
  // which are freed once they are off that stack.
  std::vector<Sequence::Handle> running_;
  std::vector<Sequence::Handle> deferred_;
  double physicsAccumulator_ = 0;
  int quality_ = 3;
  Vec2 screen_{1280, 720};
  float listenerVolume_ = 1;
  bool quit_ = false;
  bool inFrame_ = false;
  bool loading_ = false;
  bool sceneFresh_ = false;
  long wakeCounter_ = 0;
  std::vector<AudioEvent> audio_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace sc
