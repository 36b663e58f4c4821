#pragma once
// Scene files and prefabs (assets/scenes/*.json, assets/prefabs/*.json; the format is described
// in assets/FORMAT.md). A file is parsed and checked once into a compiled scene; building that
// is fast, so a scene can be reloaded (Restart) as often as the game likes.
//
//   SceneFiles files(engine, registry, "assets");
//   files.loadAssets("assets.json", problems);
//   files.registerScene("City_Scene", "scenes/City_Scene.json", problems);
//
// Every problem of a file is reported, with the file, the JSON pointer of the bad value and what
// is wrong; a scene with problems is not registered.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/SceneFileJson.h"

namespace sc {

class AssetFileLoad;
class BehaviourRegistry;
class Engine;
class Scene;
struct SceneTemplate;

class SceneFiles {
 public:
  // Behaviour classes come from `registry`; assets from the engine's store; file names in
  // scenes ("prefab": "prefabs/House.json") are relative to `assetsDir`.
  SceneFiles(Engine& engine, const BehaviourRegistry& registry, std::filesystem::path assetsDir);
  ~SceneFiles();
  SceneFiles(const SceneFiles&) = delete;
  SceneFiles& operator=(const SceneFiles&) = delete;

  // Uses `text` in place of the file at `relPath` (tests, tools).
  void addSource(const std::string& relPath, std::string text);

  // Loads an asset file into the engine's asset store; good entries are added even when others
  // are bad. True when it had no problems.
  bool loadAssets(const std::string& relPath, std::vector<FileProblem>& problems);
  // The same a part at a time (AssetFileLoad), this object outliving it; null when the file cannot
  // be read (a problem then).
  std::unique_ptr<AssetFileLoad> loadAssetsInParts(const std::string& relPath, std::vector<FileProblem>& problems);

  // Parses and checks a scene file, or a prefab file as a scene of its one object. Null when the
  // file (or a prefab it uses) has problems; every problem found is appended.
  std::shared_ptr<const SceneTemplate> compileScene(const std::string& relPath, std::vector<FileProblem>& problems);
  std::shared_ptr<const SceneTemplate> compilePrefab(const std::string& relPath, std::vector<FileProblem>& problems);

  // Compiles a scene file and registers it with the engine under `name`.
  bool registerScene(const std::string& name, const std::string& relPath, std::vector<FileProblem>& problems);

  // How a file is named in problems: the assets folder joined with the relative path.
  std::string displayName(const std::string& relPath) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Creates the objects of a compiled scene in `scene` (during a scene load), in file order.
void buildScene(const SceneTemplate& scene, Scene& into);
std::size_t objectCount(const SceneTemplate& scene);

// Loads assetsDir/assets.json and registers every assetsDir/scenes/*.json as a scene named by its
// file name ("City_Scene"). Problems are appended as "FILE:POINTER: problem" lines; true when
// there were none.
bool registerSceneFiles(Engine& engine, const BehaviourRegistry& registry, const std::filesystem::path& assetsDir,
                        std::vector<std::string>* problems);

// What registerSceneFiles makes, made once for another engine to take: the scenes compiled and
// checked, and the assets they use, held in an engine of their own until then. With
// scenesWhenLoaded, only the assets are loaded: each scene file is compiled at its first load
// (where start-up cannot compile on a worker, it pays only for what it shows).
struct CompiledSceneFiles {
  std::filesystem::path assetsDir;
  std::unique_ptr<Engine> holder;
  std::vector<std::pair<std::string, std::shared_ptr<const SceneTemplate>>> scenes;
  std::vector<std::pair<std::string, std::string>> later;  // name, file: compiled at first load
  std::vector<std::string> problems;                       // as registerSceneFiles reports them
};
std::shared_ptr<CompiledSceneFiles> compileSceneFiles(const BehaviourRegistry& registry,
                                                      const std::filesystem::path& assetsDir,
                                                      bool scenesWhenLoaded = false);
// compileSceneFiles a part at a time (the asset file's entries, each of its models, each scene),
// for a caller that yields between parts (start-up in the browser). `registry` must outlive it.
class SceneFilesCompile {
 public:
  SceneFilesCompile(const BehaviourRegistry& registry, const std::filesystem::path& assetsDir, bool scenesWhenLoaded);
  ~SceneFilesCompile();
  SceneFilesCompile(const SceneFilesCompile&) = delete;
  SceneFilesCompile& operator=(const SceneFilesCompile&) = delete;
  // Does the next part; false once every part is done.
  bool step();
  // What compileSceneFiles gives (the parts left are done first).
  std::shared_ptr<CompiledSceneFiles> take();

  struct Parts;

 private:
  std::shared_ptr<CompiledSceneFiles> out_;
  std::unique_ptr<Parts> parts_;
};
// What a scene file compiled at its first load had wrong ("FILE:POINTER: problem" lines): the
// scene is then built empty.
using SceneFileProblems = std::function<void(const std::string& scene, const std::vector<std::string>& problems)>;
// The scenes left for their first load. compile() does one now, so that its load only builds it
// (start-up then does the two in tasks of their own); false when it has problems (reported once,
// as at a load; every load of it builds it empty). A scene not left for later has nothing to do.
class LaterScenes {
 public:
  LaterScenes(Engine& engine, const BehaviourRegistry& registry, const std::filesystem::path& assetsDir,
              SceneFileProblems problems);
  ~LaterScenes();
  LaterScenes(const LaterScenes&) = delete;
  LaterScenes& operator=(const LaterScenes&) = delete;
  void add(const std::string& name, const std::string& relPath);
  bool compile(const std::string& name);
  void build(const std::string& name, Scene& into);

 private:
  struct Entry {
    std::string file;
    std::shared_ptr<const SceneTemplate> compiled;
    bool failed = false;
  };
  SceneFiles compiler_;  // one for them all: a prefab two scenes use is read once
  SceneFileProblems problems_;
  std::map<std::string, Entry> scenes_;
};
// Moves the assets into `engine`'s store and registers the scenes with it; `files` is used up.
// Scenes left for their first load are compiled then with `registry`, which must outlive the
// engine's scenes; their problems go to `problems` (or, without it, the engine's log). Returns
// those scenes (null when there are none).
std::shared_ptr<LaterScenes> registerCompiledScenes(Engine& engine, CompiledSceneFiles& files,
                                                    const BehaviourRegistry& registry,
                                                    SceneFileProblems problems = nullptr);

}  // namespace sc
