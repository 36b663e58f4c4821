// scenecheck, run as a program: its output lines and exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/TempDir.h"

// Runs the scenecheck program as a child process and compares its exit code and standard output
// with what a table expects. A temporary folder is first filled with small asset, prefab and scene
// files, some good and some with a planted mistake. Each row of the table is then one run: its
// arguments go to a helper that sends the child's output to a file in that folder, waits, and
// returns both results. Exit code 0 goes with files without problems, 1 with reported problems and
// 2 with arguments that cannot be used.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the child could not be started or was ended by a signal. No row expects
// -1, so such a run cannot pass by accident.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs scenecheck with `args`, no shell involved; stdout is captured, stderr dropped.
Outcome scenecheck(const std::vector<std::string>& args, const fs::path& tmp) {
  Outcome r;
#ifdef SC_SCENECHECK
  const char* exe = SC_SCENECHECK;
  if (!fs::exists(exe)) {
    ADD_FAILURE() << "scenecheck is not built: " << exe;
    return r;
  }
  std::string outFile = (tmp / "out.txt").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // All runs share the same out.txt, so it has to be emptied on opening; otherwise a short output
  // would keep the tail of a longer one before it.
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argvStore{exe};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers go into the strings of argvStore, so they are taken only after it is full: a
  // later insert could move the strings and leave argv dangling.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start scenecheck";
    return r;
  }
  int st = 0;
  // The output file is read only after the child has ended, when everything it wrote is there.
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(outFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
#else
  (void)args;
  (void)tmp;
  ADD_FAILURE() << "SC_SCENECHECK is not defined";
#endif
  return r;
}

TEST(SceneFileCheck, ExitCodesAndOneLinePerProblem) {
  // A folder of its own: another build's copy of this test may run at the same time.
  sc::test::TempDir dir;
  fs::path tmp = dir.path;
  fs::path a = tmp / "assets";
  fs::create_directories(a / "scenes");
  fs::create_directories(a / "prefabs");
  fs::create_directories(tmp / "loose");
  fs::create_directories(tmp / "other");
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before any run reads it.
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  write(a / "assets.json", R"({"materials": {"Red": {"color": "#ff0000"}}})");
  write(a / "prefabs/Lamp.json", R"({"name": "Lamp", "components": [{"type": "Light"}]})");
  write(a / "scenes/Good.json", R"({"objects": [
    {"name": "Box", "components": [{"type": "MeshRenderer", "material": "Red"}]},
    {"prefab": "prefabs/Lamp.json"}]})");
  write(a / "scenes/Bad.json",
        R"({"objects": [{"name": "L", "components": [{"type": "Lihgt"}, {"type": "Light", "intensity": -1}]}]})");
  write(a / "prefabs/Broken.json", R"({"name": "B", "components": [{"type": "MeshRenderer", "material": "Blue"}]})");
  // This scene has no assets.json above it within the test folder. It fails alone and passes once
  // --assets names a folder.
  write(tmp / "loose/Alone.json", R"({"objects": []})");
  write(tmp / "other/assets.json", R"({"textures": {"T": {"pattern": "zigzag"}}})");
  fs::create_directories(tmp / "modelled/models");
  write(tmp / "modelled/assets.json", R"({"models": {"M": {"file": "models/M.gltf"}}})");
  write(tmp / "modelled/models/M.gltf", "{}");

  std::string good = (a / "scenes/Good.json").string(), bad = (a / "scenes/Bad.json").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact output, or a fragment when `exact` is false
    bool exact = true;
  };
  std::vector<Case> cases = {
      {{good}, 0, ""},
      {{good, (a / "prefabs/Lamp.json").string(), (a / "assets.json").string()}, 0, ""},
      {{good, bad},
       1,
       bad + ":/objects/0/components/0/type: unknown component type 'Lihgt' (did you mean 'Light'?)\n" + bad +
           ":/objects/0/components/1/intensity: expected a number of 0 or more, got -1\n"},
      {{(a / "prefabs/Broken.json").string()},
       1,
       (a / "prefabs/Broken.json").string() + ":/components/0/material: unknown asset 'Blue'\n"},
      {{(tmp / "other/assets.json").string()}, 1, "/textures/T/pattern: pattern: unknown name 'zigzag'", false},
      {{(tmp / "modelled/assets.json").string()},
       1,
       "assets.json:/models/M/file: models/M.gltf: not a usable glTF",
       false},
      {{(a / "scenes/Missing.json").string()}, 1, "Missing.json:: cannot read the file\n", false},
      {{(tmp / "loose/Alone.json").string()}, 1, "no assets.json in any folder above this file", false},
      {{"--assets", a.string(), (tmp / "loose/Alone.json").string()}, 0, ""},
      {{}, 2, ""},
      {{"--bogus", good}, 2, ""},
      {{good, "--assets"}, 2, ""},
  };
  for (auto& c : cases) {
    std::string label;
    for (auto& s : c.args) label += s + " ";
    SCOPED_TRACE(label);
    Outcome r = scenecheck(c.args, tmp);
    EXPECT_EQ(r.status, c.status);
    // Fragments serve where only part of the output is pinned down; the other rows also fail on
    // any extra line.
    if (c.exact) EXPECT_EQ(r.out, c.out);
    else EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

}  // namespace
