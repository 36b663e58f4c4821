#pragma once
// The shared asset file (assets/assets.json): textures, sprites, materials, sound clips and
// animation clips, by name. See assets/FORMAT.md.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SceneFileJson.h"
#include "platform/Assets.h"

namespace sc {

// Adds every good entry of the asset file to the store and reports every bad one (under
// `displayName`). True when the file had no problems.
bool loadAssetText(const std::string& text, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems);
bool loadAssetFile(const std::filesystem::path& file, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems);

// Reads a whole file; false when it cannot be read.
bool readTextFile(const std::filesystem::path& file, std::string& out);

}  // namespace sc
