#pragma once
// One run of the game: the engine and the services behind it, in an order where each outlives
// what uses it. The preferences, the adverts and the app service are made after the engine (they
// write to its log) but outlive it; the analytics worker posts to the engine, so it goes first.
//
// A guest run (a demo) is wired here too, with services of its own: a preferences store in
// memory that starts empty, adverts that show nothing, analytics that send nothing, and no
// links or quitting. Nothing of the player's saved progress or settings is read or written.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/JsonLinesAnalytics.h"
#include "engine/PrefsFile.h"
#include "engine/SystemApp.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace sc {

class LaterScenes;

// The game's rule for merging two copies of the store: which keys only ever rise.
bool risingPrefs(const std::string& key);

class Runtime {
 public:
  // dataDir must exist (prepareDataDir). When nothing can be written in it (read-only, a full
  // disk), the game plays with what is stored and one warning says progress cannot be saved.
  // canQuit: whether the platform lets the game quit (a browser tab does not).
  Runtime(const Options& options, const std::string& dataDir, SystemApp::Launcher launcher, bool canQuit = true);
  struct Guest {};
  Runtime(const Options& options, Guest);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Engine& engine() { return engine_; }
  Prefs& prefs() { return *prefs_; }
  // The player's store on disk; null for a guest, whose store is in memory only.
  PrefsFile* prefsFile() { return file_; }
  // False when the data folder did not take a write at start-up.
  bool canSave() const { return canSave_; }
  bool guest() const { return guest_; }
  // What the player must be told as the game opens (progress cannot be saved, or had to be
  // recovered), in plain words; "" when nothing.
  std::string startupNotice() const;
  // A backend may put its own advert service in place (the window build draws house adverts).
  void setAdverts(std::unique_ptr<Adverts> adverts);

  // Registers the game's behaviours and the scene files of the assets folder, with Bullet
  // physics; problems of the files are logged. Returns how many scenes there are.
  int registerScenes();
  // Problems of a scene file checked only at its first load (startGameFileCheck), after they
  // are logged: the window stops the game with them, as it would at start-up.
  std::function<void(const std::string& scene, const std::vector<std::string>& problems)> onSceneFileProblems;
  // Compiles a scene left for its first load now, so that its load only builds it; false when it
  // has problems (told as above). Other scenes are compiled already.
  bool compileScene(const std::string& name);
  // The scene a run starts in: the gameplay scene when a level was given, else the menu, else
  // the first registered one ("" when there is none).
  std::string firstScene() const;
  // What --level or --bonus asks to start on, written to the preferences as the menu would.
  void storeStartJob();

 private:
  const Options options_;
  BehaviourRegistry registry_;
  bool guest_ = false;
  std::unique_ptr<Prefs> prefs_;
  PrefsFile* file_ = nullptr;
  std::unique_ptr<Adverts> adverts_;
  std::unique_ptr<SystemApp> app_;
  Engine engine_;
  std::unique_ptr<Analytics> analytics_;
  std::vector<std::string> sceneNames_;
  std::shared_ptr<LaterScenes> later_;  // the scenes compiled at their first load, if any
  bool canSave_ = true;
};

}  // namespace sc
