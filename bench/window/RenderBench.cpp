// bench_render: level 2 of the city drawn at 1280x720 at the lowest and the highest quality,
// each against a bare draw of the same number of triangles (one shaded grid over the screen,
// depth tested) and a bare clear and swap, in one window and one run. Blocks of frames of each
// alternate, so all three share the machine's load; the figures are medians of the blocks.
// Meant for software GL under a virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/release/bench/bench_render [FRAMES]
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/Renderer.h"

using namespace sc;
using namespace sc::client;

namespace {

using Clock = std::chrono::steady_clock;

GLuint compile(GLenum kind, const char* src) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

// A grid of `triangles` triangles over the whole view, each vertex lit by its normal.
struct BareDraw {
  GLuint program = 0, vao = 0, vbo = 0;
  GLsizei count = 0;
  explicit BareDraw(long triangles) {
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
out vec3 vColor;
void main() {
  vColor = vec3(0.3) + 0.7 * max(dot(aNormal, normalize(vec3(0.3, 0.8, 0.5))), 0.0);
  gl_Position = vec4(aPos, 1.0);
})";
    const char* fs = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); })";
    program = glCreateProgram();
    GLuint a = compile(GL_VERTEX_SHADER, vs), b = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, a);
    glAttachShader(program, b);
    glLinkProgram(program);
    glDeleteShader(a);
    glDeleteShader(b);
    long cells = std::max(1L, triangles / 2);
    int side = 1;
    while (static_cast<long>(side) * side < cells) ++side;
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(cells) * 36);
    long made = 0;
    for (int y = 0; y < side && made < cells; ++y)
      for (int x = 0; x < side && made < cells; ++x, ++made) {
        float x0 = -1 + 2.0f * x / side, x1 = -1 + 2.0f * (x + 1) / side;
        float y0 = -1 + 2.0f * y / side, y1 = -1 + 2.0f * (y + 1) / side;
        float z = 0.5f * static_cast<float>((x * 7 + y * 3) % 11) / 11.0f;
        float n[3] = {static_cast<float>(x % 3) * 0.3f, 1, static_cast<float>(y % 3) * 0.3f};
        auto put = [&](float px, float py) { v.insert(v.end(), {px, py, z, n[0], n[1], n[2]}); };
        put(x0, y0), put(x1, y0), put(x1, y1), put(x0, y0), put(x1, y1), put(x0, y1);
      }
    count = static_cast<GLsizei>(v.size() / 6);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glBindVertexArray(0);
  }
  ~BareDraw() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
  }
  // One frame into the window: clear, the grid (or nothing), swap.
  void frame(SDL_Window* w, int width, int height, bool draw) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.5f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw) {
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_CULL_FACE);
      glUseProgram(program);
      glBindVertexArray(vao);
      glDrawArrays(GL_TRIANGLES, 0, count);
      glBindVertexArray(0);
      glUseProgram(0);
    }
    SDL_GL_SwapWindow(w);
  }
};

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
  const int blocks = 5;
  char tmpl[] = "/tmp/sitecrew-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dataDir = tmpl;
  int status = 0;
  {
    Runtime rt(Options{}, dataDir, SystemApp::logOnly);
    rt.engine().log().setEcho(false, false);
    rt.registerScenes();
    rt.prefs().setInt("Level", 2);
    Engine& engine = rt.engine();
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.audio = false;
    cfg.drawEveryFrame = true;  // a benchmark of the drawing: every frame, changed or not
    try {
      Client client(engine, cfg);
      engine.loadSceneNow("City_Scene");
      for (int quality : {0, 5}) {
        engine.setQualityLevel(quality, true);
        for (int i = 0; i < 20; ++i) client.step(1.0f / 60);  // warm up: textures, buffers, targets
        long triangles = client.renderer().stats().triangles;
        BareDraw bare(triangles);
        std::vector<double> game, drawn, clear;
        Client::Timings sum;
        auto timeBlock = [&](auto&& one) {
          auto t0 = Clock::now();
          for (int i = 0; i < frames; ++i) one();
          client.showFrame();  // the game shows a frame at the start of the next: the last one too
          glFinish();
          return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
        };
        for (int b = 0; b < blocks; ++b) {
          game.push_back(timeBlock([&] {
            client.step(1.0f / 60);
            const auto& t = client.timings();
            sum.frame += t.frame, sum.render += t.render, sum.ui += t.ui, sum.swap += t.swap;
          }));
          drawn.push_back(timeBlock([&] { bare.frame(client.window(), client.width(), client.height(), true); }));
          clear.push_back(timeBlock([&] { bare.frame(client.window(), client.width(), client.height(), false); }));
        }
        const double n = static_cast<double>(frames) * blocks;
        double g = median(game), d = median(drawn), c = median(clear);
        std::printf(
            "quality %d, %dx%d, %ld triangles: game %.2f ms (%.0f fps), bare draw %.2f ms, bare clear+swap %.2f ms;"
            " game / bare draw %.2f\n",
            quality, client.width(), client.height(), triangles, g, 1000 / g, d, c, g / d);
        std::printf("  game's main thread a frame: game %.2f ms, scene drawing %.2f ms, UI %.2f ms, swap %.2f ms\n",
                    1000 * sum.frame / n, 1000 * sum.render / n, 1000 * sum.ui / n, 1000 * sum.swap / n);
      }
    } catch (const WindowError& e) {
      std::fprintf(stderr, "bench_render: %s\n", e.what());
      status = 1;
    }
  }
  std::filesystem::remove_all(dataDir);
  return status;
}
