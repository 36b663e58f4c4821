#pragma once
// Draws a scene with OpenGL 3.3 core (kept to what OpenGL ES 3.0 also has): the mesh primitives of
// every active MeshRenderer, one sun with a shadow map, ambient light, fog and a sky gradient,
// trails as ribbons on the ground. Needs a current GL context.
//
// What is drawn is kept in GPU buffers between frames (SceneGeometry): still things in cells of
// world-space vertices, moving things placed by one matrix each, see-through things far to near.
// A frame writes only what moved, the frame's values go to every program in one uniform block, and
// every pattern is a layer of one texture array, so a frame draws the city in a handful of calls.
// The shadow map is drawn again only when the light's view or a caster in it changed.
#include "client/Gl.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "client/MeshLibrary.h"
#include "client/Particles.h"
#include "client/PatternTextures.h"
#include "client/PostProcess.h"
#include "client/Quality.h"
#include "client/RenderShaders.h"
#include "client/SceneGeometry.h"
#include "client/SceneIndex.h"
#include "client/ViewFade.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc {
class Log;
}

namespace sc::client {

// The stages of a frame, for timing them one by one.
enum class RenderStage { Setup, Gather, Shadow, Batches, Clear, Opaque, Sky, Transparent, Present };
inline constexpr int kRenderStageCount = 9;
const char* renderStageName(RenderStage s);

struct RenderStats {
  int drawCalls = 0;                      // every draw call of the last frame: shadow, scene and sky
  int shadowDrawCalls = 0;                // of which in the shadow pass
  int instances = 0;                      // mesh renderers drawn in the scene pass
  int culled = 0;                         // mesh renderers left out: outside the view, too far or too small
  int shadowCasters = 0;                  // mesh renderers in the shadow map's box
  int still = 0;                          // mesh renderers kept as still things
  int cellsBuilt = 0, listsWritten = 0;   // still cells made again, index lists written (SceneGeometry)
  int movingWritten = 0;                  // the moving things' buffers written again
  long triangles = 0;                     // all passes drawn
  long sceneTriangles = 0;                // of which in the scene pass
  long vertices = 0;                      // kept and streamed, all passes
  int renderWidth = 0, renderHeight = 0;  // of the 3D view, before scaling to the window
  int shadowSize = 0;                     // side of the shadow map in texels (0: none)
  int particles = 0, skidStretches = 0;   // drawn over the scene
  int faded = 0;                          // scenery drawn see-through, in front of the vehicle followed
  bool post = false;                      // brought to the window through the edge and glow pass
  bool drawn = false;                     // the scene was drawn (not kept from the last frame)
  // Milliseconds of each stage, GL work included; only while profiling.
  std::array<float, kRenderStageCount> stageMs{};
};

class Renderer {
 public:
  // Starts at quality `level` (see setQuality).
  Renderer(Log& log, int level);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Applies at once: shadow map size, multisampling, draw distance, render scale.
  void setQuality(int level);
  int quality() const { return quality_; }
  const QualitySettings& settings() const { return settings_; }

  // Draws the scene into the default framebuffer of width x height pixels, through the first
  // active, enabled camera in scene order, lit by the first such light (or a default sun).
  void render(Scene& scene, int width, int height);
  // render in two halves: drawScene leaves a scaled or multisampled frame in its off-screen
  // target and hands it to the GL's threads (a software GL draws it while this thread builds the
  // UI); present then brings it to the window. Without such a target present does nothing.
  // Given the UI's texture (UiLayer), a scaled view lays it over in the same pass and says so.
  // Unless forced, a frame that would look as the last one drawn (unchanged) and is kept in the
  // target is not drawn again: present shows the kept one.
  void drawScene(Scene& scene, int width, int height, bool force = false);
  bool present(GLuint uiLayer = 0);
  // The part of drawScene on this thread alone (what is in view, what moved): it may run before
  // the last frame is shown, while a software GL still draws that one on its threads. drawScene
  // then hands it to the GL; without it, drawScene prepares first.
  void prepare(Scene& scene, int width, int height);
  // Part `part` of the programs a first frame at this quality draws with, built ahead of it;
  // false once `part` is past the last.
  bool warmUp(int part);
  // After prepare: the scene would come out as the last frame drawn did.
  bool unchanged() const { return unchanged_; }
  // The last frame drawn is kept in an off-screen target that present shows again.
  bool keepsScene() const { return targetFbo_ != 0 && sceneKept_; }
  // The next present shows the kept frame again (with the UI of now), nothing prepared or drawn.
  void showKept() {
    presentDue_ = keepsScene();
    stats_.drawn = false;
    stats_.drawCalls = stats_.shadowDrawCalls = 0;
  }
  // The last frame drawn was of this scene as it is put together now (no object made or gone since).
  bool showing(const Scene& s) const { return framesDrawn_ > 0 && drawnVersion_ == s.structureVersion(); }
  // A see-through copy of another scene's object and everything below it, drawn in this scene's
  // frame (the ghost of a best run: its vehicle in its own engine). Casts no shadow. Null: none.
  void setGhost(const GameObject* root, float opacity = 0.45f);
  const RenderStats& stats() const { return stats_; }
  const SceneGeometry& geometry() const { return *geometry_; }
  // What the renderer keeps between frames for the assets it has drawn: pattern layers, and model
  // primitives as it draws them.
  std::size_t texturesKept() const;
  std::size_t modelMeshesKept() const;
  // Times each stage of the frame (into stats), waiting for the GL after each: slower, for profiles.
  void setProfiling(bool on) { profiling_ = on; }
  bool profiling() const { return profiling_; }

  // Where the last frame was seen from.
  const Vec3& eye() const { return eye_; }
  // View and projection of the last frame (world to clip space).
  const Mat4& viewProjection() const { return viewProj_; }
  // Dust, exhaust, skids and splashes, stepped on the scene's game time as frames are prepared.
  const ParticleField& particles() const { return particles_; }
  // Scenery faded between the following camera and its target.
  const ViewFade& viewFade() const { return viewFade_; }

 private:
  class StageClock {
   public:
    explicit StageClock(Renderer& r);
    void lap(RenderStage s);

   private:
    Renderer& r_;
    std::chrono::steady_clock::time_point last_;
  };
  bool profiling_ = false;
  const Scene* lastScene_ = nullptr;  // compared, never followed
  long prepares_ = 0;
  long framesDrawn_ = 0;
  bool presentDue_ = false;

  // What one frame is drawn with, worked out before anything is drawn.
  struct Frame {
    int width = 0, height = 0;  // of the window
    float renderScale = 1;
    int samples = 0;  // multisampling of this frame's target
    Vec3 eye{0}, fwd{0, 0, 1}, up{0, 1, 0};
    Color background;
    Vec3 toSun{0, 1, 0};
    Vec3 sun{1}, ambient{0.5f}, fog{0.7f};
    float fogDensity = 0;
    Mat4 lightViewProj{1};
    Mat4 viewProj{1};
    int shadowSize = 0;
    bool firstFrame = false;  // plain things drawn with the textured program (one fewer to compile)
  };
  Frame drawn_;                      // the frame prepare worked out, drawScene drew and present brings to the window
  const Scene* prepared_ = nullptr;  // what drawn_ was prepared for, until drawScene takes it
  bool unchanged_ = false;
  bool sceneKept_ = false;          // the target holds the frame last drawn
  std::uint64_t lastDrawnKey_ = 0;  // of the frame last drawn (its Frame and settings)
  std::uint64_t frameKey_ = 0;      // of the frame prepared
  unsigned long drawnVersion_ = 0;  // the structure version of the scene last drawn
  bool dirtySinceDrawn_ = true;     // the geometry changed since the frame last drawn
  std::uint64_t shadowKey_ = 0;     // the light's view the shadow map holds; 0: nothing
  bool shadowDirty_ = true;         // a caster changed since the map was drawn

  // The stages of a frame, in the order render runs them.
  Frame frameView(int width, int height);
  void frameSun(Frame& f);
  void placeShadowBox(Frame& f);
  void drawShadowPass(const Frame& f);
  void beginScenePass(const Frame& f);
  void drawOpaque(const Frame& f);
  void drawSky(const Frame& f);
  void drawTransparent(const Frame& f);
  bool present(const Frame& f, GLuint uiLayer);
  void writeFrameBlock(const Frame& f);
  // Steps the particles and the scenery faded in front of the vehicle the camera follows.
  void prepareLooks(Scene& scene, const Frame& f);
  void drawParticles(const Frame& f);
  // The edge and glow pass, for this frame's settings and target.
  PostLook postLook(const Frame& f) const;
  void draw(const SceneGeometry::Draw& d, GLuint program);
  void drawMoving(GLuint program, int part);
  // The shadow map's side for a quality's: a software or a phone's GL takes no more texels across
  // than the view has rows.
  int shadowMapSize(int renderHeight) const;
  void ensureShadowMap(int size);
  void ensureTarget(int width, int height, int samples);
  // Whether the framebuffers made lately are complete, asked once the GPU has caught up with them
  // (in a browser the answer waits for all it has still to draw); one that is not is let go.
  void checkFramebuffers();
  static constexpr int kMostCheckWaits = 8;  // frames the question waits for the GPU at most
  bool shadowUnchecked_ = false, targetUnchecked_ = false;
  GLsync frameFence_ = nullptr;  // the end of the last frame drawn while one is unchecked
  int checkWaits_ = 0;

  Log& log_;
  int quality_ = -1;
  QualitySettings settings_{};
  RenderStats stats_;
  // The scene program's variants, by what they switch on (see mainProgram), built on first use.
  std::unordered_map<unsigned, GLuint> mainPrograms_;
  std::array<GLuint, 3> skyPrograms_{};
  std::array<GLuint, 2> shadowPrograms_{};  // still, moving
  // With shadowTaps 0 (none), 1, 2 (four) or 3 (four, wider), plain or textured, still or moving;
  // the rest of what the program does comes from the quality settings.
  GLuint mainProgram(int shadowTaps, bool textured, bool moving);
  GLuint skyProgram(int grade);
  GLuint shadowProgram(bool moving);
  GLuint link(const std::string& name, const std::string& vs, const std::string& fs);
  float maxAnisotropy_ = 1;
  bool software_ = false;        // a rasteriser on the processor (llvmpipe...)
  bool compactShadows_ = false;  // software or a phone's: the shadow map no larger than the view
  GLuint frameUbo_ = 0;
  shaders::FrameBlock lastBlock_{};  // what frameUbo_ holds
  GLuint skyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  // Off-screen target for multisampling or a reduced render scale; none draws straight to the window.
  GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
  // A scaled view without multisampling draws into a texture, scaled up by one full-screen
  // triangle: a software GL's framebuffer blit costs several times that.
  GLuint targetTex_ = 0, upscaleProgram_ = 0, upscaleUiProgram_ = 0;
  int targetW_ = 0, targetH_ = 0, targetSamples_ = -1;
  int maxSamples_ = 0;

  SceneIndex index_;
  std::unique_ptr<MeshLibrary> meshes_;
  std::unique_ptr<PatternTextures> textures_;
  std::unique_ptr<SceneGeometry> geometry_;
  GeometryView view_;
  ParticleField particles_;
  std::unique_ptr<ParticleDraw> particleDraw_;
  std::unique_ptr<PostProcess> post_;
  // With multisampling and the glow: the resolved frame the pass reads.
  GLuint resolveFbo_ = 0, resolveTex_ = 0;
  int resolveW_ = 0, resolveH_ = 0;
  ViewFade viewFade_;
  std::chrono::steady_clock::time_point lastFadeStep_{};
  std::vector<SceneGeometry::Obstacle> obstacles_;
  std::vector<ViewFade::Key> inTheWay_;
  const Camera* camera_ = nullptr;  // this frame's, found by frameView
  Vec3 eye_{0};
  std::array<Vec4, 6> frustum_{};
  float pixelsPerRadian_ = 1;  // projected size of one unit at one metre, in pixels
  Mat4 shadowView_{1};         // the light's view of this frame's shadow box
  float shadowRadius_ = 0;
  Mat4 viewProj_{1};
};

}  // namespace sc::client
