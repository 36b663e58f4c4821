#pragma once
// Draws a scene with OpenGL 3.3 core (kept to what OpenGL ES 3.0 also has): the mesh primitives of
// every active MeshRenderer, instanced by shape and texture; one sun with a shadow map; ambient
// light, fog and a sky gradient; trails as ribbons on the ground. Needs a current GL context.
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/Meshes.h"
#include "client/Quality.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc {
class Log;
}

namespace sc::client {

struct RenderStats {
  int drawCalls = 0;        // every draw call of the last frame: shadow, scene, sky and trails
  int shadowDrawCalls = 0;  // of which in the shadow pass
  int instances = 0;        // mesh renderers drawn in the scene pass
  int culled = 0;           // mesh renderers left out: outside the view or the draw distance
  long triangles = 0;       // submitted, all passes
  int renderWidth = 0, renderHeight = 0;  // of the 3D view, before scaling to the window
};

// The camera a scene is seen through: the first active, enabled Camera in scene order.
Camera* activeCamera(Scene& scene);
// The sun: the first active, enabled Light in scene order; null means the default sun.
Light* activeLight(Scene& scene);

class Renderer {
 public:
  explicit Renderer(Log& log);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Applies at once: shadow map size, multisampling, draw distance.
  void setQuality(int level);
  int quality() const { return quality_; }
  const QualitySettings& settings() const { return settings_; }

  // Draws the scene into the default framebuffer of width x height pixels.
  void render(Scene& scene, int width, int height);
  const RenderStats& stats() const { return stats_; }

  // View and projection of the last frame (world to clip space).
  const Mat4& viewProjection() const { return viewProj_; }

 private:
  struct Instance {
    float m[16];
    float color[4];
    float emission[4];
  };
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    float radius = 0.87f;  // bounding sphere of the unit shape
  };
  struct TextureEntry {
    Ref<Texture> ref;
    GLuint tex = 0;
    Texture::Pattern pattern;
    Color a, b;
    float scale = 1;                // metres a tile
    Color average{1, 1, 1, 1};      // what the pattern looks like from afar
    bool mipmapped = false;
  };
  struct Batch {
    int shape = 0;
    int lod = 1;
    GLuint tex = 0;
    float tileSize = 1;
    std::vector<Instance> items;
    std::size_t first = 0;  // in the frame's instance buffer
  };

  void gather(Scene& scene);
  void visit(Transform& t, const Mat4& parent);
  void addRenderer(const MeshRenderer& r, const Mat4& world);
  // Null for no texture (or plain white).
  const TextureEntry* textureFor(const Texture* t);
  void setFilter(TextureEntry& e);
  void ensureShadowMap(int size);
  void ensureTarget(int width, int height, int samples);
  std::size_t stage(const Instance* items, std::size_t count);
  void drawStaged(int shape, int lod, std::size_t first, std::size_t count, bool shadowPass);
  void drawTrails(Scene& scene);

  Log& log_;
  int quality_ = -1;
  QualitySettings settings_{};
  RenderStats stats_;
  std::array<std::array<Mesh, 2>, kMeshShapeCount> meshes_;  // [shape][coarse, fine]
  std::array<GLuint, 6> mainPrograms_{};  // shadows none, one tap, four taps; plain, then textured
  GLuint mainProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
  GLuint instanceVbo_ = 0;
  std::size_t instanceCapacity_ = 0;
  GLuint whiteTex_ = 0;
  std::unordered_map<const Texture*, TextureEntry> textures_;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  // Off-screen target for multisampling or a reduced render scale; none draws straight to the window.
  GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
  int targetW_ = 0, targetH_ = 0, targetSamples_ = -1;
  int maxSamples_ = 0;
  GLuint skyVao_ = 0;
  GLuint trailVao_ = 0, trailVbo_ = 0;

  // Gathered each frame.
  std::map<std::uint64_t, Batch> opaque_;
  std::vector<Batch*> opaqueList_;
  struct Transparent {
    int shape;
    int lod;
    GLuint tex;
    float tileSize;
    float depth;
    Instance inst;
  };
  std::vector<Transparent> transparent_;
  std::vector<Instance> staged_;
  GLint tileLocs_[2] = {-1, -1};
  std::vector<Instance> shadowCasters_[kMeshShapeCount];
  Vec3 eye_{0};
  Vec3 viewDir_{0, 0, 1};
  std::array<Vec4, 6> frustum_{};
  float pixelsPerRadian_ = 1;  // projected size of one unit at one metre, in pixels
  Vec3 shadowCentre_{0};
  float shadowRadius_ = 0;
  Mat4 viewProj_{1};
};

}  // namespace sc::client
