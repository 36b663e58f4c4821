// The preferences file: one write (temp file, fsync, backup link, rename, folder fsync) and one
// load, with a store of the game's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/PrefsFile.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "sc-bench-XXXXXX").string();
    path = mkdtemp(t.data()) ? t : std::string("/tmp");
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void fill(sc::PrefsFile& p) {
  for (int i = 0; i < 20; ++i) p.setString("Badge " + std::to_string(i), "locked");
  p.setInt("Level", 3);
  p.setFloat("Volume", 0.5f);
}

void BM_PrefsWrite(benchmark::State& state) {
  Folder dir;
  sc::PrefsFile p(dir.path);
  fill(p);
  int i = 0;
  for (auto _ : state) p.setInt("BrickCount", ++i);
}
BENCHMARK(BM_PrefsWrite)->Unit(benchmark::kMillisecond);

void BM_PrefsLoad(benchmark::State& state) {
  Folder dir;
  {
    sc::PrefsFile p(dir.path);
    fill(p);
  }
  for (auto _ : state) {
    sc::PrefsFile p(dir.path);
    benchmark::DoNotOptimize(p.getInt("Level"));
  }
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
