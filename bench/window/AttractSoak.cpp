// bench_attract: the idle menu's demo loop in a window for a while, with the memory it holds
// after each demo. A loop that keeps nothing of a demo once it has ended levels off after the
// first round of levels. Run by hand under a virtual display:
//   xvfb-run -a -s "-screen 0 1280x720x24 -noreset" build/release/bench/bench_attract [MINUTES]
// Each window step plays up to four demo frames, so the demos run faster than real time.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/Demo.h"
#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/Renderer.h"

using namespace sc;
using namespace sc::client;

namespace {

// Resident and peak resident memory of this process, in MiB.
void memory(double& rss, double& peak) {
  rss = peak = 0;
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    auto mib = [&line] { return std::atof(line.c_str() + line.find(':') + 1) / 1024.0; };
    if (line.rfind("VmRSS:", 0) == 0) rss = mib();
    if (line.rfind("VmHWM:", 0) == 0) peak = mib();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
  char tmpl[] = "/tmp/sitecrew-attract-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  Options options;
  options.attract = 1;
  options.ads = false;
  int status = 0;
  {
    Runtime rt(options, tmpl, SystemApp::logOnly);
    rt.engine().log().setEcho(false, false);
    rt.registerScenes();
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.audio = false;
    cfg.followFocus = false;
    try {
      Client client(rt.engine(), cfg);
      DemoDirector demos(rt, options);
      client.setDemos(&demos);
      rt.engine().loadSceneNow("MainMenu");
      const auto start = std::chrono::steady_clock::now();
      auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
      };
      std::printf("%8s %6s %6s %9s %9s %9s %7s\n", "minutes", "demos", "level", "rss MiB", "peak MiB", "textures",
                  "models");
      int done = 0;
      bool was = false;
      while (elapsed() < minutes) {
        if (!client.step(0.25f)) break;
        const bool now = demos.playing();
        if (was && !now) {
          double rss, peak;
          memory(rss, peak);
          std::printf("%8.1f %6d %6d %9.1f %9.1f %9zu %7zu\n", elapsed(), ++done, demos.level(), rss, peak,
                      client.renderer().texturesKept(), client.renderer().modelMeshesKept());
          std::fflush(stdout);
        }
        was = now;
      }
    } catch (const WindowError& e) {
      std::fprintf(stderr, "bench_attract: %s\n", e.what());
      status = 1;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return status;
}
