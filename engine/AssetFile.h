#pragma once
// The shared asset file (assets/assets.json): textures, sprites, materials, sound clips and
// animation clips, by name. See assets/FORMAT.md.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneFileJson.h"
#include "platform/Assets.h"

namespace sc {

// Reads a file of the assets folder by its relative path ("models/Truck.gltf"); false when it cannot.
using AssetFileReader = std::function<bool(const std::string& relPath, std::string& out)>;

// Adds every good entry of the asset file to the store and reports every bad one (under
// `displayName`). True when the file had no problems. Models are read through `readFile`; a
// model whose file is missing or bad is reported and kept, marked broken, so the scenes that
// name it still load (their renderers draw their shapes instead).
bool loadAssetText(const std::string& text, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems, const AssetFileReader& readFile = {});
// The same a part at a time, for a caller that yields between parts (start-up in the browser):
// the first next() reads every entry but the models, each later one a model. `problems` must
// outlive it.
class AssetFileLoad {
 public:
  AssetFileLoad(std::string text, const std::string& displayName, AssetStore& store, std::vector<FileProblem>& problems,
                AssetFileReader readFile = {});
  ~AssetFileLoad();
  AssetFileLoad(const AssetFileLoad&) = delete;
  AssetFileLoad& operator=(const AssetFileLoad&) = delete;
  // Reads the next part; false once there is none left.
  bool next();
  // No problems so far.
  bool ok() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
// The same for a file on disk; its models are read from the file's folder.
bool loadAssetFile(const std::filesystem::path& file, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems);

// A path an asset file may name: relative, inside its folder (no "..", no root, no drive).
bool isAssetRelativePath(const std::string& relPath);

// Reads a whole file; false when it cannot be read.
bool readTextFile(const std::filesystem::path& file, std::string& out);

}  // namespace sc
