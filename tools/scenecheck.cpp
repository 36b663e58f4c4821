// scenecheck FILE...: checks scene files, prefabs and the asset file the way the game loads
// them, and prints one line per problem, "FILE:POINTER: problem".
// Exit status: 0 when every file is good, 1 when any has a problem, 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/AssetFile.h"
#include "engine/SceneFile.h"
#include "gameplay/GameRegistry.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace fs = std::filesystem;
using namespace sc;

namespace {

void usage(std::FILE* to) {
  std::fputs(
      "usage: scenecheck [--assets DIR] FILE...\n"
      "Checks scene files, prefab files and the asset file (assets.json).\n"
      "Prefab paths and asset names are looked up in the assets folder: DIR, or else the nearest\n"
      "folder above each FILE that holds assets.json.\n",
      to);
}

// The folder above `file` that holds assets.json.
std::optional<fs::path> findAssetsDir(const fs::path& file) {
  for (fs::path dir = file.parent_path();; dir = dir.parent_path()) {
    fs::path probe = dir.empty() ? fs::path("assets.json") : dir / "assets.json";
    std::error_code ec;
    if (fs::is_regular_file(probe, ec)) return dir;
    if (dir.empty() || dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

// One loader per assets folder, with that folder's assets loaded.
struct Checker {
  Engine engine;
  BehaviourRegistry registry;
  std::unique_ptr<SceneFiles> files;
  explicit Checker(const fs::path& dir) {
    engine.log().setEcho(false, false);
    registerGameBehaviours(registry);
    files = std::make_unique<SceneFiles>(engine, registry, dir);
    std::vector<FileProblem> ignored;  // reported when assets.json itself is checked
    files->loadAssets("assets.json", ignored);
  }
};

enum class Kind { Assets, Scene, Prefab };

Kind kindOf(const fs::path& file) {
  if (file.filename() == "assets.json") return Kind::Assets;
  std::string text;
  if (!readTextFile(file, text)) return Kind::Scene;  // reported as unreadable by the scene check
  std::vector<FileProblem> ignored;
  json::Diag d(file.string(), ignored);
  auto root = json::parse(text, d);
  if (root && root->is_object() && !root->contains("objects") && (root->contains("name") || root->contains("prefab")))
    return Kind::Prefab;
  return Kind::Scene;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> assetsOpt;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    if (a == "--assets") {
      if (i + 1 >= argc) {
        std::fputs("scenecheck: --assets needs a folder\n", stderr);
        usage(stderr);
        return 2;
      }
      assetsOpt = fs::path(argv[++i]);
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "scenecheck: unknown option '%s'\n", a.c_str());
      usage(stderr);
      return 2;
    }
    inputs.push_back(a);
  }
  if (inputs.empty()) {
    usage(stderr);
    return 2;
  }

  std::map<std::string, std::unique_ptr<Checker>> checkers;
  std::set<std::string> printed;
  bool bad = false;
  auto print = [&](const std::vector<FileProblem>& ps) {
    for (auto& p : ps) {
      bad = true;
      if (printed.insert(p.text()).second) std::cout << p.text() << "\n";
    }
  };

  for (const std::string& in : inputs) {
    fs::path file(in);
    std::vector<FileProblem> problems;
    Kind kind = kindOf(file);
    if (kind == Kind::Assets) {
      AssetStore store;
      loadAssetFile(file, file.lexically_normal().string(), store, problems);
      print(problems);
      continue;
    }
    std::optional<fs::path> dir = assetsOpt ? assetsOpt : findAssetsDir(file);
    if (!dir) {
      print({{file.lexically_normal().string(), "",
              "no assets.json in any folder above this file; name the assets folder with --assets DIR"}});
      continue;
    }
    auto& checker = checkers[dir->lexically_normal().string()];
    if (!checker) checker = std::make_unique<Checker>(*dir);
    // Named relative to the assets folder when it is inside it, so names match the game's.
    std::string rel = file.string();
    fs::path r = file.lexically_relative(dir->empty() ? fs::path(".") : *dir);
    if (!r.empty() && *r.begin() != "..") rel = r.string();
    else rel = fs::absolute(file).lexically_normal().string();
    if (kind == Kind::Prefab) checker->files->compilePrefab(rel, problems);
    else checker->files->compileScene(rel, problems);
    print(problems);
  }
  std::cout.flush();
  return bad ? 1 : 0;
}
