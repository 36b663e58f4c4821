#pragma once
// Draws a scene with OpenGL 3.3 core (kept to what OpenGL ES 3.0 also has): the mesh primitives of
// every active MeshRenderer, one sun with a shadow map, ambient light, fog and a sky gradient,
// trails as ribbons on the ground. Needs a current GL context.
//
// Batching: every frame the visible renderers are transformed into world space on the CPU and
// drawn in one call per texture. A software rasteriser pays a fixed price per draw and per
// instance, so a city of thousands of small boxes costs a dozen calls instead of thousands.
#include "client/Gl.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/Meshes.h"
#include "client/Quality.h"
#include "client/SceneIndex.h"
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
  int shadowCasters = 0;                  // mesh renderers drawn into the shadow map
  long triangles = 0;                     // all passes
  long vertices = 0;                      // all passes
  int renderWidth = 0, renderHeight = 0;  // of the 3D view, before scaling to the window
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
  void drawScene(Scene& scene, int width, int height);
  bool present(GLuint uiLayer = 0);
  // The part of drawScene on this thread alone (what is in view, the frame's batches): it may run
  // before the last frame is shown, while a software GL still draws that one on its threads.
  // drawScene then hands it to the GL; without it, drawScene prepares first.
  void prepare(Scene& scene, int width, int height);
  // Builds the programs a first frame at this quality draws with, ahead of it.
  void warmUp();
  // A see-through copy of another scene's object and everything below it, drawn in this scene's
  // frame (the ghost of a best run: its vehicle in its own engine). Casts no shadow. Null: none.
  void setGhost(const GameObject* root, float opacity = 0.45f) {
    ghost_ = root;
    ghostOpacity_ = opacity;
  }
  const RenderStats& stats() const { return stats_; }
  // What the renderer keeps between frames for the assets it has drawn: GL textures, and model
  // primitives as it draws them.
  std::size_t texturesKept() const { return textures_.size(); }
  std::size_t modelMeshesKept() const { return modelMeshes_.size(); }
  // Times each stage of the frame (into stats), waiting for the GL after each: slower, for profiles.
  void setProfiling(bool on) { profiling_ = on; }
  bool profiling() const { return profiling_; }

  // Where the last frame was seen from.
  const Vec3& eye() const { return eye_; }
  // View and projection of the last frame (world to clip space).
  const Mat4& viewProjection() const { return viewProj_; }

 private:
  struct GpuVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
    std::uint8_t emission[4];  // rgb emission, a: the mesh's accent
  };
  struct TextureEntry {
    Ref<Texture> ref;
    GLuint tex = 0;
    Texture::Pattern pattern;
    Color a, b;
    float scale = 1;            // metres a tile
    Color average{1, 1, 1, 1};  // what the pattern looks like from afar
    bool mipmapped = false;
    bool trilinear = false;
    bool bilinear = false;
  };
  // A renderer to draw this frame.
  struct Item {
    const MeshData* mesh;
    Mat4 world;
    Color color, emission;
    GLuint tex;
    float tile;
    float depth;             // distance from the eye to its bounding sphere
    std::uintptr_t key = 0;  // which renderer (and part of a model) it is, for emitCache_
  };
  // What one renderer's vertices came to, kept while it stays as it was: most of a city does not
  // move, and on a software GL the processor that would transform it again also feeds the GL.
  // Everything the vertices are made from is compared, so a key that comes back for another
  // renderer only makes them again.
  struct EmitCache {
    const MeshData* mesh = nullptr;
    Mat4 world{0};
    Color color{}, emission{};
    float tile = -1;
    long usedFrame = 0;
    std::vector<GpuVertex> vertices;
  };
  // The same for a renderer's shadow caster: world positions and indices from its first vertex.
  struct ShadowCache {
    const void* mesh = nullptr;
    Mat4 world{0};
    long usedFrame = 0;
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
  };
  // A run of the frame's index buffer drawn with one texture.
  struct Segment {
    GLuint tex;
    std::size_t first, count;
    bool transparent, trail;
  };

  class StageClock {
   public:
    explicit StageClock(Renderer& r);
    void lap(RenderStage s);

   private:
    Renderer& r_;
    std::chrono::steady_clock::time_point last_;
  };
  bool profiling_ = false;
  const GameObject* ghost_ = nullptr;
  float ghostOpacity_ = 1;
  bool drawingGhost_ = false;  // addRenderer: the items are the ghost's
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
  };
  Frame drawn_;                      // the frame prepare worked out, drawScene drew and present brings to the window
  const Scene* prepared_ = nullptr;  // what drawn_ was prepared for, until drawScene takes it

  // The stages of a frame, in the order render runs them.
  Frame frameView(int width, int height);
  void frameSun(Frame& f);
  void placeShadowBox(Frame& f);
  void gather();
  void buildBatches();
  void drawShadowPass(const Frame& f);
  void beginScenePass(const Frame& f);
  void uploadBatches();
  void drawOpaque();
  void drawSky(const Frame& f);
  void drawTransparent();
  bool present(const Frame& f, GLuint uiLayer);
  void drawSegment(const Segment& g);
  // A caster whose bounding sphere reaches into this frame's shadow box.
  bool castsIntoShadowMap(const Vec3& centre, float radius) const;
  bool culled(const Vec3& centre, float radius, float dist, float pixels);

  void addRenderer(const MeshRenderer& r, const Mat4& world);
  void addGhost(const Transform& t, const Mat4& world);
  void ghostLook(Item& it) const;
  // A renderer that draws a model's mesh: one item a primitive.
  void addModel(const MeshRenderer& r, const ModelMesh& mesh, const Mat4& world);
  // The material's colour, emission and pattern on an item seen from `dist`; false when it is transparent.
  bool paint(Item& it, const Material* mat, float dist, float radius);
  const MeshData& modelMeshData(const Ref<Model>& owner, const ModelPrimitive& p);
  void emit(const Item& it);
  void emitTrails();
  void addSegment(GLuint tex, std::size_t first, bool transparent, bool trail);
  // Null for no texture (or plain white).
  const TextureEntry* textureFor(const Texture* t);
  void setFilter(TextureEntry& e);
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
  std::array<std::array<MeshData, 2>, kMeshShapeCount> meshes_;  // [shape][coarse, fine]
  std::array<float, kMeshShapeCount> radius_{};                  // bounding sphere of each unit shape
  // The scene program's variants, by what they switch on (see mainProgram), built on first use.
  std::unordered_map<unsigned, GLuint> mainPrograms_;
  std::array<GLuint, 3> skyPrograms_{};
  // With shadowTaps 0 (none), 1, 2 (four) or 3 (four, wider), plain or textured; the rest of what the
  // program does comes from the quality settings.
  GLuint mainProgram(int shadowTaps, bool textured);
  GLuint skyProgram(int grade);
  float maxAnisotropy_ = 1;
  bool software_ = false;  // a rasteriser on the processor (llvmpipe...)
  GLuint shadowProgram_ = 0;
  std::array<GLuint, 2> scenePrograms_{};  // this frame's: plain, textured
  GLuint currentProgram_ = 0;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLuint shadowVao_ = 0, shadowVbo_ = 0, shadowIbo_ = 0;
  GLuint skyVao_ = 0;
  GLuint whiteTex_ = 0;
  std::unordered_map<const Texture*, TextureEntry> textures_;
  // Model primitives as the renderer draws them, made on first use; each goes with its model (a
  // demo's models go with the demo's engine).
  struct ModelEntry {
    Ref<Model> owner;
    MeshData mesh;
  };
  std::unordered_map<const ModelPrimitive*, ModelEntry> modelMeshes_;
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
  std::vector<Mat4> worlds_;
  std::vector<char> active_;
  // Built each frame.
  std::vector<Item> opaque_, transparent_;
  std::vector<GpuVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<Segment> segments_;
  std::vector<Vec3> shadowVertices_;
  std::vector<std::uint32_t> shadowIndices_;
  std::unordered_map<std::uintptr_t, EmitCache> emitCache_;
  std::unordered_map<std::uintptr_t, ShadowCache> shadowCache_;
  // A caster's positions into the frame's shadow buffers, transformed again only when changed.
  ShadowCache& shadowCaster(const MeshRenderer& r, const void* mesh, const Mat4& world);
  void appendShadow(const ShadowCache& c);
  void forgetUnusedCaches();
  // Drops what was kept for textures and models that are gone.
  void forgetGoneAssets();
  const Scene* lastScene_ = nullptr;  // compared, never followed
  void makeVertices(const Item& it, std::vector<GpuVertex>& out);
  Vec3 eye_{0};
  std::array<Vec4, 6> frustum_{};
  float pixelsPerRadian_ = 1;  // projected size of one unit at one metre, in pixels
  Mat4 shadowView_{1};         // the light's view of this frame's shadow box
  float shadowRadius_ = 0;
  Mat4 viewProj_{1};
};

}  // namespace sc::client
