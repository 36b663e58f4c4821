// sitecrew-demo: the demo city in a window at a chosen quality and size, timed.
//   sitecrew-demo [--quality N] [--frames N] [--size WxH] [--screenshot FILE] [--no-hud] [--vsync]
//                [--view 0|1|2] [--scene NAME [--level N]] [--bare] [--profile]
// Prints frames per second, draw calls a frame and the peak memory of the process. --bare then
// draws the same number of triangles a frame with the plainest shader, for the ratio of the two.
// --profile times each stage of the frame, waiting for the GL after each (so fps drop a little).
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/DemoHud.h"
#include "client/DemoScene.h"
#include "client/GlUtil.h"
#include "client/Renderer.h"
#include "gameplay/PrefKeys.h"

using namespace sc;
using namespace sc::client;

int main(int argc, char** argv) {
  int quality = 3, frames = 300, w = 1280, h = 720, view = 0;
  bool vsync = false, bare = false, profile = false;
  std::string shot, sceneName, level;
  DemoOptions demo;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "sitecrew-demo: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--quality") quality = std::atoi(value().c_str());
    else if (a == "--frames") frames = std::max(1, std::atoi(value().c_str()));
    else if (a == "--size") {
      std::string v = value();
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
        std::cerr << "sitecrew-demo: --size wants WxH, like 1280x720\n";
        return 2;
      }
    } else if (a == "--screenshot") shot = value();
    else if (a == "--no-hud") demo.hud = false;
    else if (a == "--view") view = std::atoi(value().c_str());
    else if (a == "--scene") sceneName = value();
    else if (a == "--level") level = value();
    else if (a == "--vsync") vsync = true;
    else if (a == "--bare") bare = true;
    else if (a == "--profile") profile = true;
    else {
      std::cerr << "sitecrew-demo: unknown option " << a << "\n"
                << "usage: sitecrew-demo [--quality N] [--frames N] [--size WxH] [--screenshot FILE] [--no-hud] "
                   "[--vsync] [--view N] [--scene NAME [--level N]] [--bare] [--profile]\n";
      return 2;
    }
  }
  // The game's own scenes come with its services (in a data folder of their own, gone at the end);
  // the demo city needs none.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      if (!dir.empty()) std::filesystem::remove_all(dir);
    }
  } cleanup;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Engine> own;
  std::string dataDir;
  if (!sceneName.empty()) {
    char tmpl[] = "/tmp/sitecrew-demo-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::cerr << "sitecrew-demo: cannot make a data folder\n";
      return 1;
    }
    dataDir = cleanup.dir = tmpl;
    rt = std::make_unique<Runtime>(Options{}, dataDir, SystemApp::logOnly);
    rt->registerScenes();
    if (!level.empty()) rt->prefs().setInt(PrefKeys::Level, std::atoi(level.c_str()));
  } else {
    own = std::make_unique<Engine>();
  }
  Engine& engine = rt ? rt->engine() : *own;
  engine.log().setEcho(true, false);
  registerDemoScene(engine, demo);
  const std::string first = sceneName.empty() ? std::string(kDemoSceneName) : sceneName;
  if (!engine.hasScene(first)) {
    std::cerr << "sitecrew-demo: there is no scene '" << first << "'\n";
    return 2;
  }
  WindowConfig cfg;
  cfg.width = w;
  cfg.height = h;
  cfg.vsync = vsync;
  cfg.audio = false;
  cfg.drawEveryFrame = true;  // a benchmark of the drawing: every frame, changed or not
  try {
    Client client(engine, cfg);
    engine.loadSceneNow(first);
    engine.setQualityLevel(quality, true);
    // Other camera views: the city from above, the truck close up.
    if (auto hud = engine.scene().findObjectOfType<DemoHud>(); hud && view > 0)
      for (int i = 0; i < view; ++i) hud->CameraView();
    for (int i = 0; i < 10; ++i) client.step(1.0f / 60);  // warm up: textures, buffers
    client.renderer().setProfiling(profile);
    std::array<double, kRenderStageCount> stageMs{};
    long drawCalls = 0, uiCalls = 0, uiVertices = 0, shadowCalls = 0, instances = 0, triangles = 0, vertices = 0;
    auto cpu = [] {
      rusage r{};
      getrusage(RUSAGE_SELF, &r);
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
    };
    const double cpu0 = cpu();
    auto t0 = std::chrono::steady_clock::now();
    PixelImage img;
    Client::Timings sum;
    for (int i = 0; i < frames; ++i) {
      client.step(1.0f / 60, (!shot.empty() && i == frames - 1) ? &img : nullptr);
      drawCalls += client.renderer().stats().drawCalls;
      shadowCalls += client.renderer().stats().shadowDrawCalls;
      instances += client.renderer().stats().instances;
      triangles += client.renderer().stats().triangles;
      vertices += client.renderer().stats().vertices;
      uiCalls += client.uiDrawCalls();
      uiVertices += client.uiVertices();
      for (int s = 0; s < kRenderStageCount; ++s)
        stageMs[static_cast<std::size_t>(s)] += client.renderer().stats().stageMs[static_cast<std::size_t>(s)];
      const auto& t = client.timings();
      sum.events += t.events;
      sum.frame += t.frame;
      sum.render += t.render;
      sum.ui += t.ui;
      sum.swap += t.swap;
    }
    client.showFrame();  // the last one too, in the time
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpuSecs = cpu() - cpu0;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("quality %d, %dx%d, %d frames: %.1f fps (%.2f ms a frame)\n", quality, client.width(), client.height(),
                frames, frames / secs, 1000 * secs / frames);
    std::printf("processor time a frame, all threads: %.2f ms\n", 1000 * cpuSecs / frames);
    std::printf("main thread a frame: input %.2f ms, game %.2f ms, scene drawing %.2f ms, UI %.2f ms, swap %.2f ms\n",
                1000 * sum.events / frames, 1000 * sum.frame / frames, 1000 * sum.render / frames,
                1000 * sum.ui / frames, 1000 * sum.swap / frames);
    std::printf("draw calls a frame: %ld scene (%ld of them shadow), %ld UI; %ld objects drawn\n", drawCalls / frames,
                shadowCalls / frames, uiCalls / frames, instances / frames);
    std::printf("UI vertices a frame: %ld\n", uiVertices / frames);
    std::printf("triangles a frame: %ld, vertices %ld\n", triangles / frames, vertices / frames);
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
    if (profile) {
      std::printf("stages a frame (ms):");
      for (int s = 0; s < kRenderStageCount; ++s)
        std::printf(" %s %.2f", renderStageName(static_cast<RenderStage>(s)),
                    stageMs[static_cast<std::size_t>(s)] / frames);
      std::printf("\n");
    }
    if (bare) {
      // The same triangles a frame, one draw, no lighting, no textures: what the frame costs
      // beyond moving that many triangles through the rasteriser.
      const long tris = std::max(1L, triangles / frames);
      const char* vs = "layout(location = 0) in vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.5, 1.0); }\n";
      const char* fs = "out vec4 oColor;\nvoid main() { oColor = vec4(0.5, 0.6, 0.7, 1.0); }\n";
      GLuint prog = buildProgram("bare", vs, fs);
      // Small triangles tiled over the whole view, as a scene's cover it.
      std::vector<float> v;
      const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tris) / 2))));
      for (long t = 0; t < tris; ++t) {
        const int cell = static_cast<int>(t / 2), cx = cell % side, cy = (cell / side) % side;
        const float x0 = -1 + 2.0f * static_cast<float>(cx) / static_cast<float>(side),
                    y0 = -1 + 2.0f * static_cast<float>(cy) / static_cast<float>(side);
        const float d = 2.0f / static_cast<float>(side);
        if (t % 2 == 0) v.insert(v.end(), {x0, y0, x0 + d, y0, x0 + d, y0 + d});
        else v.insert(v.end(), {x0, y0, x0 + d, y0 + d, x0, y0 + d});
      }
      GLuint vao = 0, vbo = 0;
      glGenVertexArrays(1, &vao);
      glBindVertexArray(vao);
      glGenBuffers(1, &vbo);
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
      glUseProgram(prog);
      glViewport(0, 0, client.width(), client.height());
      auto b0 = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) {
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Streamed each frame, as the renderer streams its batches.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tris * 3));
        SDL_GL_SwapWindow(client.window());
      }
      const double bsecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
      std::printf("bare draw of %ld triangles a frame: %.1f fps; the scene runs at %.0f%% of it\n", tris,
                  frames / bsecs, 100.0 * (frames / secs) / (frames / bsecs));
      glDeleteBuffers(1, &vbo);
      glDeleteVertexArrays(1, &vao);
      glDeleteProgram(prog);
    }
    if (!shot.empty()) {
      std::string err;
      if (!writePng(shot, img, err)) {
        std::cerr << "sitecrew-demo: " << err << "\n";
        return 1;
      }
    }
  } catch (const WindowError& e) {
    std::cerr << "sitecrew-demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
