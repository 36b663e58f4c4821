#pragma once
// The ghost of a level's best run: the run kept by GhostStore played again, frame for frame, on a
// guest runtime of its own (Runtime::Guest, as a demo's) beside the player's attempt, and drawn
// as a see-through copy of its vehicle. It never touches the player's world: its engine, physics,
// preferences and services are its own, and the class-wide state both share is swapped around
// each of its frames (GameStatics), so the player's run, and its trace, are what they would be
// without it. The setting `sc.ghost` (on unless 0) turns it off.
//
// The ghost keeps to the player's clock: after each of the player's frames it plays as many of
// its own as bring its game time since the level loaded up to the player's (a few more at a
// time while its own run stands paused), so the two race from the same start.
//
//   GhostRunner ghost(runtime, options, store);
//   each frame: engine.frame(1/60); ghost.afterPlayerFrame();   draw ghost.vehicle() if showing()
#include <memory>
#include <string>

#include "app/GameStatics.h"
#include "app/Options.h"
#include "app/Scenario.h"
#include "platform/Ref.h"

namespace sc {

class Engine;
class GameObject;
class GhostStore;
class Runtime;
class Trace;

class GhostRunner {
 public:
  static constexpr int kMaxFramesPerStep = 8;

  // Listens to the home engine's scene loads while it lives.
  GhostRunner(Runtime& home, const Options& options, GhostStore& store);
  ~GhostRunner();
  GhostRunner(const GhostRunner&) = delete;
  GhostRunner& operator=(const GhostRunner&) = delete;

  // Starts a ghost when a level has loaded (and one is kept for it, and the setting is on), ends
  // it when the level goes, and plays its frames up to the player's game time.
  void afterPlayerFrame();
  bool showing() const { return guest_ != nullptr; }
  // The ghost's engine and its vehicle now (null when there is none).
  Engine* engine();
  GameObject* vehicle() const;
  // The ghost's game time since its level loaded (-1 before), and whether its run has played to
  // its end.
  double time() const;
  bool finished() const;
  void stop();

 private:
  bool start(int level);
  Runtime& home_;
  Options options_;
  GhostStore& store_;
  std::function<void(const std::string&)> prevLoaded_;
  int wanted_ = 0;  // a level whose scene has just loaded, 0: the scene loaded is no level
  bool left_ = false;
  double homeStart_ = 0, guestStart_ = 0;
  bool inLevel_ = false;  // the ghost's level scene has loaded
  GameStatics statics_;   // the ghost's, while the player's are in place
  Script script_;
  // The guest, in the order it goes: the stepper, its runner and trace, then the runtime.
  std::unique_ptr<Runtime> guest_;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<ScenarioRunner> runner_;
  std::unique_ptr<ScenarioStepper> stepper_;
  Ref<GameObject> vehicle_;
};

}  // namespace sc
