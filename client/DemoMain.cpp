// sitecrew-demo: the demo city in a window at a chosen quality and size, timed.
//   sitecrew-demo [--quality N] [--frames N] [--size WxH] [--screenshot FILE] [--no-hud] [--vsync]
//                [--view 0|1|2] [--scene NAME [--level N]] [--drive] [--bare] [--profile]
// Prints frames per second, draw calls a frame and the peak memory of the process. --bare then
// draws a fair bare frame of as many triangles (drawBare: lit, depth-tested, at the scene's render
// size, with a shadow map of its size) as often, for the ratio of the two.
// --profile times each stage of the frame, waiting for the GL after each (so fps drop a little).
// --drive drives the level's vehicle round in a wide circle, so the view and the vehicle move every
// frame as in play.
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
#include "vehicle/DrivingController.h"

using namespace sc;
using namespace sc::client;

namespace {

// A fair bare draw to hold the scene's frames against: `triangles` small triangles over the view at a
// few depths, in a vertex buffer made once, lit by a sun at each vertex, depth-tested, drawn at the
// scene's render size (and scaled up to the window as the scene is when that is smaller), with the
// same triangles drawn into a shadow map of the scene's size and sampled once a pixel where the
// scene has one. What the scene does beyond that (textures, fog, softer shadows, gloss, its sky,
// see-through things, its UI and the game around it) is what the ratio prices. Frames a second.
double drawBare(Client& client, long triangles, int renderW, int renderH, int shadowSize, int frames) {
  const bool shadows = shadowSize > 0;
  const bool scaled = renderW > 0 && renderH > 0 && (renderW != client.width() || renderH != client.height());
  if (renderW <= 0 || renderH <= 0) renderW = client.width(), renderH = client.height();
  const std::string defs = std::string("#define SHADOWS ") + (shadows ? "1" : "0") + "\n";
  const GLuint main = buildProgram("bare", defs + R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
out vec3 vColor;
out vec3 vShadow;
void main() {
  vColor = vec3(0.55, 0.6, 0.65) * (0.35 + 0.65 * max(dot(aNormal, normalize(vec3(0.3, 0.8, 0.5))), 0.0));
  vShadow = aPos * 0.5 + 0.5 - vec3(0.0, 0.0, 0.002);
  gl_Position = vec4(aPos, 1.0);
})",
                                   defs + R"(
in vec3 vColor;
in vec3 vShadow;
uniform sampler2DShadow uShadow;
out vec4 oColor;
void main() {
#if SHADOWS
  oColor = vec4(vColor * (0.45 + 0.55 * texture(uShadow, vShadow)), 1.0);
#else
  oColor = vec4(vColor, 1.0);
#endif
})");
  const GLuint depthOnly = buildProgram("bare shadow", R"(
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); })",
                                        "out vec4 oColor;\nvoid main() { oColor = vec4(1.0); }\n");
  const GLuint upscale = buildProgram("bare upscale", R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})",
                                      R"(
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vec4(texture(uTex, vUV).rgb, 1.0); })");
  // Two triangles a square of a grid over the view; squares at a handful of depths, facing a
  // little every way, as a city's faces do.
  std::vector<float> v;
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2))));
  for (long t = 0; t < triangles; ++t) {
    const int cell = static_cast<int>(t / 2), cx = cell % side, cy = (cell / side) % side;
    const float x0 = -1 + 2.0f * static_cast<float>(cx) / static_cast<float>(side),
                y0 = -1 + 2.0f * static_cast<float>(cy) / static_cast<float>(side), d = 2.0f / static_cast<float>(side);
    const float z = 0.2f + 0.5f * static_cast<float>((cx * 7 + cy * 3) % 11) / 11.0f;
    const float n[3] = {static_cast<float>(cx % 3) * 0.3f - 0.3f, 1, static_cast<float>(cy % 3) * 0.3f - 0.3f};
    auto put = [&](float px, float py) { v.insert(v.end(), {px, py, z, n[0], n[1], n[2]}); };
    if (t % 2 == 0) put(x0, y0), put(x0 + d, y0 + d), put(x0 + d, y0);
    else put(x0, y0), put(x0, y0 + d), put(x0 + d, y0 + d);
  }
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  GLuint shadowTex = 0, shadowFbo = 0, colorTex = 0, depthRb = 0, targetFbo = 0;
  if (shadows) {
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
  }
  if (scaled) {
    glGenTextures(1, &colorTex);
    glBindTexture(GL_TEXTURE_2D, colorTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, renderW, renderH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, renderW, renderH);
    glGenFramebuffers(1, &targetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  }
  glUseProgram(main);
  glUniform1i(glGetUniformLocation(main, "uShadow"), 1);
  glUseProgram(upscale);
  glUniform1i(glGetUniformLocation(upscale, "uTex"), 0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    glBindVertexArray(vao);
    glEnable(GL_DEPTH_TEST);
    if (shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glViewport(0, 0, shadowSize, shadowSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      glUseProgram(depthOnly);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles * 3));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, renderW, renderH);
    glClearColor(0.7f, 0.78f, 0.86f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(main);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles * 3));
    if (scaled) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, client.width(), client.height());
      glDisable(GL_DEPTH_TEST);
      glUseProgram(upscale);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, colorTex);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    SDL_GL_SwapWindow(client.window());
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (GLuint p : {main, depthOnly, upscale}) glDeleteProgram(p);
  for (GLuint f : {shadowFbo, targetFbo})
    if (f) glDeleteFramebuffers(1, &f);
  for (GLuint t : {shadowTex, colorTex})
    if (t) glDeleteTextures(1, &t);
  if (depthRb) glDeleteRenderbuffers(1, &depthRb);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  return frames / secs;
}

}  // namespace

int main(int argc, char** argv) {
  int quality = 3, frames = 300, w = 1280, h = 720, view = 0;
  bool vsync = false, bare = false, profile = false, drive = false;
  float driveThrottle = 0.45f, driveSteer = 0.35f;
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
    else if (a == "--drive") drive = true;
    else if (a == "--drive-straight") drive = true, driveThrottle = 1, driveSteer = 0.04f;
    else {
      std::cerr << "sitecrew-demo: unknown option " << a << "\n"
                << "usage: sitecrew-demo [--quality N] [--frames N] [--size WxH] [--screenshot FILE] [--no-hud] "
                   "[--vsync] [--view N] [--scene NAME [--level N]] [--drive] [--bare] [--profile]\n";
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
    if (Ref<DrivingController> car = DrivingController::current(); drive && car.valid()) {
      car->externalInput = true;
      car->throttleInput = driveThrottle;
      car->steerInput = driveSteer;
    }
    for (int i = 0; i < 10; ++i) client.step(1.0f / 60);  // warm up: textures, buffers
    client.renderer().setProfiling(profile);
    std::array<double, kRenderStageCount> stageMs{};
    long drawCalls = 0, uiCalls = 0, uiVertices = 0, shadowCalls = 0, instances = 0, triangles = 0, vertices = 0;
    long sceneTriangles = 0, cellsBuilt = 0, listsWritten = 0, movingWritten = 0;
    long particles = 0, skids = 0, faded = 0;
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
      sceneTriangles += client.renderer().stats().sceneTriangles;
      cellsBuilt += client.renderer().stats().cellsBuilt;
      listsWritten += client.renderer().stats().listsWritten;
      movingWritten += client.renderer().stats().movingWritten;
      vertices += client.renderer().stats().vertices;
      particles += client.renderer().stats().particles;
      skids += client.renderer().stats().skidStretches;
      faded += client.renderer().stats().faded;
      uiCalls += client.uiDrawCalls();
      uiVertices += client.uiVertices();
      for (int s = 0; s < kRenderStageCount; ++s)
        stageMs[static_cast<std::size_t>(s)] += client.renderer().stats().stageMs[static_cast<std::size_t>(s)];
      const auto& t = client.timings();
      sum.prepare += t.prepare;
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
    std::printf(
        "main thread a frame: input %.2f ms, game %.2f ms, scene drawing %.2f ms (of which what is in view and what "
        "moved %.3f ms), UI %.2f ms, swap %.2f ms\n",
        1000 * sum.events / frames, 1000 * sum.frame / frames, 1000 * sum.render / frames, 1000 * sum.prepare / frames,
        1000 * sum.ui / frames, 1000 * sum.swap / frames);
    std::printf("draw calls a frame: %ld scene (%ld of them shadow), %ld UI; %ld objects drawn\n", drawCalls / frames,
                shadowCalls / frames, uiCalls / frames, instances / frames);
    std::printf("UI vertices a frame: %ld\n", uiVertices / frames);
    std::printf(
        "kept geometry written again, a hundred frames: %ld cells, %ld index lists, %ld groups of moving things\n",
        100 * cellsBuilt / frames, 100 * listsWritten / frames, 100 * movingWritten / frames);
    std::printf("triangles a frame: %ld, vertices %ld\n", triangles / frames, vertices / frames);
    std::printf("particles a frame: %ld in the air, %ld skid stretches; scenery faded in the way: %ld\n",
                particles / frames, skids / frames, faded / frames);
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
    if (profile) {
      std::printf("stages a frame (ms):");
      for (int s = 0; s < kRenderStageCount; ++s)
        std::printf(" %s %.2f", renderStageName(static_cast<RenderStage>(s)),
                    stageMs[static_cast<std::size_t>(s)] / frames);
      std::printf("\n");
    }
    if (bare) {
      const RenderStats& st = client.renderer().stats();
      const double bareFps = drawBare(client, std::max(1L, sceneTriangles / frames), st.renderWidth, st.renderHeight,
                                      st.shadowSize, frames);
      std::printf(
          "fair bare draw of %ld triangles a frame (lit, depth-tested, at %dx%d%s): %.1f fps; the scene runs at %.0f%% "
          "of "
          "it\n",
          std::max(1L, sceneTriangles / frames), st.renderWidth, st.renderHeight,
          st.shadowSize > 0 ? (", shadow map " + std::to_string(st.shadowSize)).c_str() : ", no shadow map", bareFps,
          100.0 * (frames / secs) / bareFps);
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
