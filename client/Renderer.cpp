#include "client/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

#include "client/GlUtil.h"
#include "client/Patterns.h"
#include "platform/Log.h"

namespace sc::client {

namespace {

// ---- shaders ----

// Lighting is worked out per vertex (flat faces get the same result as per pixel), since a
// software rasteriser pays for every instruction of the pixel shader on every pixel.
const char* kMainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aAccent;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform float uTileSize;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
out vec4 vColor;
out vec3 vEmission;
out vec3 vAmbient;
out vec3 vSun;
out vec2 vUV;
out vec3 vShadow;
out float vAccent;
out vec3 vWorld;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 s = vec3(length(iM0.xyz), length(iM1.xyz), length(iM2.xyz));
  // Rotation times scale: the normal goes through M * S^-2.
  vec3 n = normalize(mat3(m) * (aNormal / max(s * s, vec3(1e-8))));
  float ndl = max(dot(n, uSunDir), 0.0);
  vAmbient = uAmbient * (0.78 + 0.22 * n.y);
  vSun = uSunColor * ndl;
  // Box-projected texture: a whole number of tiles across each face, starting at its bottom left.
  vec3 tiles = max(vec3(1.0), floor(s / uTileSize + 0.5));
  vec3 p = (aPos + 0.5) * tiles;
  vec3 an = abs(aNormal);
  vec2 uv;
  if (an.x >= an.y && an.x >= an.z) uv = vec2(aNormal.x > 0.0 ? -p.z : p.z, p.y);
  else if (an.y >= an.z) uv = vec2(p.x, p.z);
  else uv = vec2(aNormal.z > 0.0 ? p.x : -p.x, p.y);
  vUV = vec2(uv.x, -uv.y);
  vColor = iColor;
  vEmission = iEmission.rgb;
  vAccent = aAccent;
  // The light's box is orthographic: w stays 1. Faces turned from the sun get more bias.
  vec4 sp = uShadowMat * w;
  vShadow = sp.xyz * 0.5 + 0.5;
  vShadow.z -= 0.00015 + 0.0006 * (1.0 - ndl);
  vWorld = w.xyz;
  gl_Position = uViewProj * w;
}
)";

// SHADOWS is 0 (none), 1 (one tap) or 2 (four taps), TEXTURED 0 or 1. A software rasteriser runs
// both sides of a branch, so these are chosen when the shader is built, not by uniforms.
const char* kMainFs = R"(
in vec4 vColor;
in vec3 vEmission;
in vec3 vAmbient;
in vec3 vSun;
in vec2 vUV;
in vec3 vShadow;
in float vAccent;
in vec3 vWorld;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform float uFogDensity;
uniform float uDrawDistance;
out vec4 oColor;
float shadowAt(vec3 sc) {
#if SHADOWS == 0
  return 1.0;
#else
  // Outside the map is lit.
  float inside = step(0.0, sc.x) * step(sc.x, 1.0) * step(0.0, sc.y) * step(sc.y, 1.0) * step(sc.z, 1.0);
#if SHADOWS == 1
  float s = texture(uShadow, sc);
#else
  float t = uShadowTexel;
  float s = 0.25 * (texture(uShadow, sc + vec3(-t, -t, 0.0)) + texture(uShadow, sc + vec3(t, -t, 0.0)) +
                    texture(uShadow, sc + vec3(-t, t, 0.0)) + texture(uShadow, sc + vec3(t, t, 0.0)));
#endif
  return mix(1.0, s, inside);
#endif
}
void main() {
#if TEXTURED
  vec4 base = texture(uTex, vUV) * vColor;
#else
  vec4 base = vColor;
#endif
  base.rgb = mix(base.rgb, vec3(0.80, 0.82, 0.85), vAccent);
  vec3 lit = base.rgb * (vAmbient + vSun * shadowAt(vShadow)) + vEmission;
  // Fog thickens with distance and takes everything near the draw distance.
  float d = length(vWorld - uEye);
  float fd = d * uFogDensity;
  float fog = max(1.0 - exp(-fd * fd), clamp((d - uDrawDistance * 0.7) / (uDrawDistance * 0.3), 0.0, 1.0));
  oColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* kShadowFs = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w - uEye);
  float up = ray.y;
  vec3 sky = mix(uHorizon, uZenith, pow(clamp(up, 0.0, 1.0), 0.6));
  vec3 ground = uHorizon * 0.92;
  vec3 c = up >= 0.0 ? sky : mix(uHorizon, ground, clamp(-up * 6.0, 0.0, 1.0));
  float s = max(dot(ray, uSunDir), 0.0);
  c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 24.0) * 0.18);
  oColor = vec4(c, 1.0);
}
)";

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

void setInstanceAttribs() {
  const GLsizei stride = sizeof(float) * 24;
  for (int i = 0; i < 6; ++i) {
    GLuint loc = static_cast<GLuint>(3 + i);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sizeof(float) * 4 * i)));
    glVertexAttribDivisor(loc, 1);
  }
}

std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
  // Rows of the clip matrix (glm is column major: m[col][row]).
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                           row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (auto& v : p) v /= glm::length(Vec3(v));
  return p;
}

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

}  // namespace

Camera* activeCamera(Scene& scene) {
  for (auto& o : scene.objects()) {
    if (!o->alive() || o->destroyPending() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->alive() && cam->enabled()) return cam;
  }
  return nullptr;
}

Light* activeLight(Scene& scene) {
  for (auto& o : scene.objects()) {
    if (!o->alive() || o->destroyPending() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (auto* l = dynamic_cast<Light*>(c.get()); l && l->alive() && l->enabled()) return l;
  }
  return nullptr;
}

Renderer::Renderer(Log& log) : log_(log) {
  for (int v = 0; v < 6; ++v) {
    std::string defs = "#define SHADOWS " + std::to_string(v % 3) + "\n#define TEXTURED " + std::to_string(v / 3) + "\n";
    mainPrograms_[static_cast<std::size_t>(v)] = buildProgram("scene", kMainVs, defs + kMainFs);
  }
  mainProgram_ = mainPrograms_[0];
  shadowProgram_ = buildProgram("shadow", kShadowVs, kShadowFs);
  skyProgram_ = buildProgram("sky", kSkyVs, kSkyFs);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);

  glGenBuffers(1, &instanceVbo_);
  for (int s = 0; s < kMeshShapeCount; ++s)
    for (int lod = 0; lod < 2; ++lod) {
      MeshData d = buildMesh(static_cast<MeshShape>(s), lod);
      Mesh& m = meshes_[static_cast<std::size_t>(s)][static_cast<std::size_t>(lod)];
      glGenVertexArrays(1, &m.vao);
      glBindVertexArray(m.vao);
      glGenBuffers(1, &m.vbo);
      glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)), d.vertices.data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, pos)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, accent)));
      glGenBuffers(1, &m.ibo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(std::uint32_t)),
                   d.indices.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      setInstanceAttribs();
      m.count = static_cast<GLsizei>(d.indices.size());
      m.radius = std::max(glm::length(d.boundsMin), glm::length(d.boundsMax));
    }
  glBindVertexArray(0);

  // Trails: position, normal and accent per vertex; the instance attributes stay constant.
  glGenVertexArrays(1, &trailVao_);
  glBindVertexArray(trailVao_);
  glGenBuffers(1, &trailVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, accent)));
  glBindVertexArray(0);

  glGenVertexArrays(1, &skyVao_);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  setQuality(3);
}

Renderer::~Renderer() {
  for (auto& pair : meshes_)
    for (auto& m : pair) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.tex);
  glDeleteTextures(1, &whiteTex_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &trailVao_);
  glDeleteBuffers(1, &trailVbo_);
  glDeleteVertexArrays(1, &skyVao_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  for (GLuint p : mainPrograms_) glDeleteProgram(p);
  glDeleteProgram(shadowProgram_);
  glDeleteProgram(skyProgram_);
}

void Renderer::setQuality(int level) {
  level = std::clamp(level, 0, 5);
  quality_ = level;
  settings_ = qualitySettings(level);
  settings_.msaaSamples = std::min(settings_.msaaSamples, maxSamples_);
  // The render targets follow on the next frame; nothing else waits.
  log_.info("graphics quality " + std::to_string(level) + ": shadows " + std::to_string(settings_.shadowMapSize) +
            ", msaa " + std::to_string(settings_.msaaSamples) + ", draw distance " +
            std::to_string(static_cast<int>(settings_.drawDistance)) + " m, render scale " +
            std::to_string(static_cast<int>(settings_.renderScale * 100)) + "%");
}

void Renderer::setFilter(TextureEntry& e) {
  glBindTexture(GL_TEXTURE_2D, e.tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, settings_.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  e.mipmapped = settings_.mipmaps;
}

const Renderer::TextureEntry* Renderer::textureFor(const Texture* t) {
  if (!t) return nullptr;
  if (t->pattern == Texture::Pattern::Solid && t->colorA == Color{1, 1, 1, 1}) return nullptr;
  auto it = textures_.find(t);
  if (it != textures_.end()) {
    TextureEntry& e = it->second;
    // A texture freed and another made at the same address, or the pattern edited: make it anew.
    if (e.ref.valid() && e.pattern == t->pattern && e.a == t->colorA && e.b == t->colorB) {
      e.scale = t->scale > 0.01f ? t->scale : 1.0f;
      if (e.mipmapped != settings_.mipmaps) setFilter(e);
      return &e;
    }
    glDeleteTextures(1, &e.tex);
    textures_.erase(it);
  }
  TextureEntry e;
  e.ref = Ref<Texture>(const_cast<Texture*>(t));
  e.pattern = t->pattern;
  e.a = t->colorA;
  e.b = t->colorB;
  e.scale = t->scale > 0.01f ? t->scale : 1.0f;
  auto px = patternPixels(t->pattern, t->colorA, t->colorB);
  double sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < px.size(); ++i) sum[i % 4] += px[i];
  const double n = static_cast<double>(px.size() / 4) * 255.0;
  e.average = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
               static_cast<float>(sum[3] / n)};
  glGenTextures(1, &e.tex);
  glBindTexture(GL_TEXTURE_2D, e.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPatternSize, kPatternSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  setFilter(e);
  return &(textures_[t] = std::move(e));
}

void Renderer::ensureShadowMap(int size) {
  if (size == shadowSize_) return;
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  shadowFbo_ = shadowTex_ = 0;
  shadowSize_ = size;
  if (size <= 0) return;
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log_.warn("shadow map of " + std::to_string(size) + " px is not supported here; shadows are off");
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::ensureTarget(int width, int height, int samples) {
  if (samples == targetSamples_ && width == targetW_ && height == targetH_) return;
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  targetFbo_ = targetColor_ = targetDepth_ = 0;
  targetSamples_ = samples;
  targetW_ = width;
  targetH_ = height;
  if (samples < 0) return;  // straight to the window
  glGenRenderbuffers(1, &targetColor_);
  glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &targetDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &targetFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log_.warn("an off-screen target of " + std::to_string(width) + "x" + std::to_string(height) + " with " +
              std::to_string(samples) + " samples is not supported here; drawing straight to the window");
    glDeleteFramebuffers(1, &targetFbo_);
    targetFbo_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- gathering ----

void Renderer::gather(Scene& scene) {
  for (auto& [k, b] : opaque_) {
    b.items.clear();
  }
  transparent_.clear();
  for (auto& v : shadowCasters_) v.clear();
  for (GameObject* root : scene.roots()) visit(root->transform(), Mat4(1));
  opaqueList_.clear();
  for (auto& [k, b] : opaque_)
    if (!b.items.empty()) opaqueList_.push_back(&b);
}

void Renderer::visit(Transform& t, const Mat4& parent) {
  GameObject& o = t.gameObject();
  if (!o.alive() || o.destroyPending() || !o.activeSelf()) return;
  Mat4 world = parent * t.localMatrix();
  for (auto& c : o.components())
    if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->alive() && r->enabled()) addRenderer(*r, world);
  for (Transform* c : t.children()) visit(*c, world);
}

void Renderer::addRenderer(const MeshRenderer& r, const Mat4& world) {
  const int shape = static_cast<int>(r.shape);
  if (shape < 0 || shape >= kMeshShapeCount) return;
  const Vec3 centre(world[3]);
  const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
  const float radius = meshes_[static_cast<std::size_t>(shape)][1].radius * scale;
  const float dist = glm::length(centre - eye_);
  const bool inRange = dist - radius <= settings_.drawDistance;
  // Size on screen: under a pixel it is not drawn, under a few dozen the coarse mesh will do.
  const float pixels = radius * pixelsPerRadian_ / std::max(dist, 0.01f);

  Instance inst;
  std::memcpy(inst.m, glm::value_ptr(world), sizeof inst.m);

  if (r.castShadows && shadowRadius_ > 0 && glm::length(centre - shadowCentre_) - radius < shadowRadius_ * 1.5f)
    shadowCasters_[shape].push_back(inst);

  if (!inRange || pixels < 0.75f || !sphereVisible(frustum_, centre, radius)) {
    ++stats_.culled;
    return;
  }
  const int lod = pixels < 40 ? 0 : 1;
  const Material* mat = r.drawnMaterial(0);
  Color col = mat ? mat->color : Color{0.75f, 0.75f, 0.75f, 1};
  Color em = mat ? mat->emission : Color{0, 0, 0, 1};
  const TextureEntry* te = textureFor(mat ? mat->mainTexture.tryGet() : nullptr);
  float tile = 1;
  GLuint texId = whiteTex_;
  if (te) {
    // Seen from far enough the pattern is a blur of its average colour: draw that, untextured.
    tile = te->scale;
    const float tilePixels = tile * pixelsPerRadian_ / std::max(dist - radius, 0.01f);
    if (tilePixels >= settings_.texturePixels) {
      texId = te->tex;
    } else {
      col = {col.r * te->average.r, col.g * te->average.g, col.b * te->average.b, col.a * te->average.a};
      tile = 1;
    }
  }
  inst.color[0] = col.r;
  inst.color[1] = col.g;
  inst.color[2] = col.b;
  inst.color[3] = col.a;
  inst.emission[0] = em.r;
  inst.emission[1] = em.g;
  inst.emission[2] = em.b;
  inst.emission[3] = 0;
  ++stats_.instances;
  if ((mat && mat->transparent) || col.a < 0.999f) {
    transparent_.push_back({shape, lod, texId, tile, dist, inst});
    return;
  }
  std::uint32_t tileKey;
  std::memcpy(&tileKey, &tile, sizeof tileKey);
  std::uint64_t key = (static_cast<std::uint64_t>(shape * 2 + lod) << 56) ^ (static_cast<std::uint64_t>(texId) << 32) ^ tileKey;
  Batch& b = opaque_[key];
  b.shape = shape;
  b.lod = lod;
  b.tex = texId;
  b.tileSize = tile;
  b.items.push_back(inst);
}

// ---- drawing ----

std::size_t Renderer::stage(const Instance* items, std::size_t count) {
  std::size_t first = staged_.size();
  staged_.insert(staged_.end(), items, items + count);
  return first;
}

void Renderer::drawStaged(int shape, int lod, std::size_t first, std::size_t count, bool shadowPass) {
  if (count == 0) return;
  const Mesh& m = meshes_[static_cast<std::size_t>(shape)][static_cast<std::size_t>(lod)];
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // The instances of the whole frame are in one buffer; point at this draw's run of them.
  const std::uintptr_t base = first * sizeof(Instance);
  for (int i = 0; i < 6; ++i)
    glVertexAttribPointer(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + sizeof(float) * 4 * static_cast<std::uintptr_t>(i)));
  glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++stats_.drawCalls;
  stats_.triangles += static_cast<long>(count) * (m.count / 3);
  if (shadowPass) ++stats_.shadowDrawCalls;
}

void Renderer::drawTrails(Scene& scene) {
  std::vector<MeshVertex> verts;
  struct Run {
    GLint first;
    GLsizei count;
    Color color;
  };
  std::vector<Run> runs;
  for (auto& o : scene.objects()) {
    if (!o->alive() || o->destroyPending() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      auto* t = dynamic_cast<TrailRenderer*>(c.get());
      if (!t || !t->alive() || t->points().size() < 2) continue;
      const auto& pts = t->points();
      GLint first = static_cast<GLint>(verts.size());
      for (std::size_t i = 0; i < pts.size(); ++i) {
        Vec3 a = pts[i > 0 ? i - 1 : 0], b = pts[i + 1 < pts.size() ? i + 1 : i];
        Vec3 dir = b - a;
        dir.y = 0;
        if (glm::length(dir) < 1e-5f) dir = Vec3(0, 0, 1);
        Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), glm::normalize(dir))) * (t->width * 0.5f);
        Vec3 p = pts[i] + Vec3(0, 0.04f, 0);
        verts.push_back({p - side, {0, 1, 0}, 0});
        verts.push_back({p + side, {0, 1, 0}, 0});
      }
      runs.push_back({first, static_cast<GLsizei>(verts.size()) - first, t->color});
    }
  }
  if (runs.empty()) return;
  glBindVertexArray(trailVao_);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STREAM_DRAW);
  glVertexAttrib4f(3, 1, 0, 0, 0);
  glVertexAttrib4f(4, 0, 1, 0, 0);
  glVertexAttrib4f(5, 0, 0, 1, 0);
  glVertexAttrib4f(6, 0, 0, 0, 1);
  glVertexAttrib4f(8, 0, 0, 0, 0);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -2);
  for (auto& r : runs) {
    glVertexAttrib4f(7, r.color.r, r.color.g, r.color.b, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, r.first, r.count);
    ++stats_.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
}

void Renderer::render(Scene& scene, int width, int height) {
  stats_ = {};
  if (width <= 0 || height <= 0) return;

  // Camera.
  Camera* cam = activeCamera(scene);
  Vec3 eye(0, 40, -80), fwd = glm::normalize(Vec3(0, -0.4f, 1)), up(0, 1, 0);
  float fov = 60, nearClip = 0.3f, farClip = 1500;
  Color background{0.55f, 0.72f, 0.9f, 1};
  if (cam) {
    Transform& t = cam->transform();
    eye = t.position();
    fwd = t.forward();
    up = t.up();
    fov = std::clamp(cam->fieldOfView, 5.0f, 150.0f);
    nearClip = std::max(0.01f, cam->nearClip);
    farClip = std::max(nearClip + 1.0f, cam->farClip);
    background = cam->background;
  }
  farClip = std::min(farClip, settings_.drawDistance + 50.0f);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float renderScale = settings_.msaaSamples > 0 ? 1.0f : std::clamp(settings_.renderScale, 0.25f, 1.0f);
  const Mat4 view = glm::lookAtLH(eye, eye + fwd, up);
  const Mat4 proj = glm::perspectiveLH_NO(fov * kDeg2Rad, aspect, nearClip, farClip);
  viewProj_ = proj * view;
  pixelsPerRadian_ = static_cast<float>(height) * renderScale * 0.5f / std::tan(fov * kDeg2Rad * 0.5f);
  eye_ = eye;
  viewDir_ = fwd;
  frustum_ = frustumPlanes(viewProj_);

  // Sun.
  Light* light = activeLight(scene);
  Vec3 sunForward = glm::normalize(Vec3(-0.45f, -0.75f, 0.5f));
  Color sunColor{1, 0.97f, 0.9f, 1}, ambient{0.45f, 0.48f, 0.55f, 1}, fog{0.7f, 0.78f, 0.86f, 1};
  float intensity = 1, fogDensity = 0.002f;
  if (light) {
    sunForward = light->transform().forward();
    sunColor = light->color;
    ambient = light->ambient;
    fog = light->fog;
    intensity = light->intensity;
    fogDensity = light->fogDensity;
  }
  const Vec3 toSun = -glm::normalize(sunForward);

  // Shadows: an ortho box of the light around what the camera looks at.
  const bool shadows = settings_.shadowMapSize > 0 && toSun.y > 0.05f;
  ensureShadowMap(shadows ? settings_.shadowMapSize : 0);
  Mat4 lightViewProj(1);
  shadowRadius_ = 0;
  if (shadows && shadowTex_) {
    shadowRadius_ = settings_.shadowDistance * 0.5f;
    Vec3 flat = Vec3(fwd.x, 0, fwd.z);
    flat = glm::length(flat) > 1e-3f ? glm::normalize(flat) : Vec3(0, 0, 1);
    Vec3 centre = eye + flat * (shadowRadius_ * 0.8f);
    centre.y = std::max(0.0f, eye.y - 20.0f);
    const Vec3 lup = std::abs(toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lview = glm::lookAtLH(Vec3(0), -toSun, lup);
    // Snap the centre to whole shadow texels so the edges do not crawl as the camera moves.
    Vec3 lc = Vec3(lview * Vec4(centre, 1));
    const float texel = 2 * shadowRadius_ / static_cast<float>(settings_.shadowMapSize);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    centre = Vec3(glm::inverse(lview) * Vec4(lc, 1));
    shadowCentre_ = centre;
    const float depth = 400;
    lview = glm::lookAtLH(centre + toSun * (depth * 0.5f), centre, lup);
    Mat4 lproj = glm::orthoLH_NO(-shadowRadius_, shadowRadius_, -shadowRadius_, shadowRadius_, 0.0f, depth);
    lightViewProj = lproj * lview;
  }

  gather(scene);

  // Every instance of the frame goes up in one buffer.
  staged_.clear();
  std::array<std::size_t, kMeshShapeCount> shadowFirst{};
  for (int s = 0; s < kMeshShapeCount; ++s) shadowFirst[s] = stage(shadowCasters_[s].data(), shadowCasters_[s].size());
  for (Batch* b : opaqueList_) b->first = stage(b->items.data(), b->items.size());
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
  struct Run {
    std::size_t i, first, count;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < transparent_.size();) {
    std::size_t j = i, first = staged_.size();
    while (j < transparent_.size() && transparent_[j].shape == transparent_[i].shape && transparent_[j].lod == transparent_[i].lod &&
           transparent_[j].tex == transparent_[i].tex && transparent_[j].tileSize == transparent_[i].tileSize)
      staged_.push_back(transparent_[j++].inst);
    runs.push_back({i, first, j - i});
    i = j;
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(1, staged_.size()) * sizeof(Instance)),
               staged_.empty() ? nullptr : staged_.data(), GL_STREAM_DRAW);

  // Shadow pass.
  if (shadowRadius_ > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    for (int s = 0; s < kMeshShapeCount; ++s)
      drawStaged(s, 0, shadowFirst[s], shadowCasters_[s].size(), true);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // Scene pass: into the window, or an off-screen target when multisampled or scaled down.
  const float rs = settings_.msaaSamples > 0 ? 1.0f : std::clamp(settings_.renderScale, 0.25f, 1.0f);
  const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * rs)));
  const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * rs)));
  ensureTarget(rw, rh, settings_.msaaSamples > 0 ? settings_.msaaSamples : (rs < 1 ? 0 : -1));
  stats_.renderWidth = targetFbo_ ? rw : width;
  stats_.renderHeight = targetFbo_ ? rh : height;
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  glViewport(0, 0, stats_.renderWidth, stats_.renderHeight);
  glClearColor(fog.r, fog.g, fog.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the world is left-handed; outward faces turn clockwise on screen
  glDisable(GL_BLEND);

  const std::size_t variant = shadowRadius_ <= 0 ? 0 : (settings_.softShadows ? 2 : 1);
  const GLuint programs[2] = {mainPrograms_[variant], mainPrograms_[3 + variant]};  // plain, textured
  const Vec3 sun = rgb(sunColor) * intensity, amb = rgb(ambient), fogc = rgb(fog);
  for (GLuint p : programs) {
    glUseProgram(p);
    auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
    glUniformMatrix4fv(loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniformMatrix4fv(loc("uShadowMat"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform1i(loc("uTex"), 0);
    glUniform1i(loc("uShadow"), 1);
    glUniform1f(loc("uShadowTexel"), shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
    glUniform3fv(loc("uSunDir"), 1, glm::value_ptr(toSun));
    glUniform3fv(loc("uSunColor"), 1, glm::value_ptr(sun));
    glUniform3fv(loc("uAmbient"), 1, glm::value_ptr(amb));
    glUniform3fv(loc("uFogColor"), 1, glm::value_ptr(fogc));
    glUniform1f(loc("uFogDensity"), fogDensity);
    glUniform3fv(loc("uEye"), 1, glm::value_ptr(eye));
    glUniform1f(loc("uDrawDistance"), settings_.drawDistance);
    glUniform1f(loc("uTileSize"), 1.0f);
    tileLocs_[p == programs[1] ? 1 : 0] = loc("uTileSize");
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_ ? shadowTex_ : 0);
  glActiveTexture(GL_TEXTURE0);
  // Plain batches first, then textured ones: one program switch.
  std::stable_sort(opaqueList_.begin(), opaqueList_.end(),
                   [this](const Batch* x, const Batch* y) { return (x->tex != whiteTex_) < (y->tex != whiteTex_); });
  GLuint current = 0;
  auto use = [&](GLuint tex, float tile) {
    GLuint p = programs[tex != whiteTex_ ? 1 : 0];
    if (p != current) {
      glUseProgram(p);
      current = p;
    }
    mainProgram_ = p;
    glBindTexture(GL_TEXTURE_2D, tex);
    glUniform1f(tileLocs_[p == programs[1] ? 1 : 0], tile);
  };
  for (Batch* b : opaqueList_) {
    use(b->tex, b->tileSize);
    drawStaged(b->shape, b->lod, b->first, b->items.size(), false);
  }
  use(whiteTex_, 1);
  drawTrails(scene);

  // Sky where nothing was drawn.
  glUseProgram(skyProgram_);
  const Mat4 inv = glm::inverse(viewProj_);
  glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(glGetUniformLocation(skyProgram_, "uEye"), 1, glm::value_ptr(eye));
  const Vec3 zenith = rgb(background);
  glUniform3fv(glGetUniformLocation(skyProgram_, "uZenith"), 1, glm::value_ptr(zenith));
  glUniform3fv(glGetUniformLocation(skyProgram_, "uHorizon"), 1, glm::value_ptr(fogc));
  glUniform3fv(glGetUniformLocation(skyProgram_, "uSunDir"), 1, glm::value_ptr(toSun));
  glUniform3fv(glGetUniformLocation(skyProgram_, "uSunColor"), 1, glm::value_ptr(sun));
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthFunc(GL_LESS);

  // Transparent things, far to near, runs of one shape and texture drawn together.
  if (!runs.empty()) {
    current = 0;  // the sky's program is bound
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Run& r : runs) {
      const Transparent& t = transparent_[r.i];
      use(t.tex, t.tileSize);
      drawStaged(t.shape, t.lod, r.first, r.count, false);
    }
    glDisable(GL_BLEND);
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);

  if (targetFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, stats_.renderWidth, stats_.renderHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      stats_.renderWidth == width ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CCW);
}

}  // namespace sc::client
