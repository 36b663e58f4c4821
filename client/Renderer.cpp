#include "client/Renderer.h"

#include <algorithm>
#include <chrono>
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

// Vertices arrive in world space. Lighting is worked out per vertex (flat faces get the same
// result as per pixel), since a software rasteriser pays for every instruction of the pixel
// shader on every pixel.
const char* kMainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aEmission;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
out vec4 vColor;
out vec3 vEmission;
out vec3 vAmbient;
out vec3 vSun;
out vec2 vUV;
out vec3 vShadow;
out float vAccent;
out vec3 vWorld;
out vec3 vFogGlow;
out vec3 vNormal;
out float vFog;
out vec4 vMul;
out vec3 vAdd;
void main() {
  float ndl = max(dot(aNormal, uSunDir), 0.0);
#if DETAIL
  // Sky light: bluer from above, a warm bounce from the ground below; faces low down and facing
  // sideways or down get less of it (what an occlusion pass would find near the ground).
  vec3 sky = uAmbient * vec3(1.04, 1.08, 1.2);
  vec3 ground = uAmbient * vec3(0.78, 0.7, 0.6);
  float up = aNormal.y * 0.5 + 0.5;
  float low = clamp(aPos.y / 1.8, 0.0, 1.0);
  float occlusion = mix(1.0, 0.62 + 0.38 * low, 1.0 - max(aNormal.y, 0.0));
  vAmbient = mix(ground, sky, up) * occlusion;
#else
  vAmbient = uAmbient * (0.78 + 0.22 * aNormal.y);
#endif
  vSun = uSunColor * ndl;
#if SHADOWS == 0
  // Nothing shades the sun: one light a vertex, one fewer value to carry to every pixel.
  vAmbient += vSun;
#endif
  vUV = aUV;
  vColor = aColor;
  vEmission = aEmission.rgb;
  vAccent = aEmission.a;
  // The light's box is orthographic: w stays 1. Faces turned from the sun get more bias.
  vec4 sp = uShadowMat * vec4(aPos, 1.0);
  vShadow = sp.xyz * 0.5 + 0.5;
  vShadow.z -= 0.00015 + 0.0006 * (1.0 - ndl);
  vWorld = aPos;
  // The fog takes the sky's glow round the sun, so far things melt into the sky behind them.
  float s = max(dot(normalize(aPos - uEye), uSunDir), 0.0);
  vFogGlow = uSunColor * (pow(s, 24.0) * 0.18);
#if !PIXEL_FOG
  // Kept as what is left of the colour and what the fog adds: a multiply and an add a pixel.
  float fog = fogAt(length(aPos - uEye));
  vFog = 1.0 - fog;
  vFogGlow = (uFogColor + vFogGlow) * fog;
#endif
#if GLOSS
  vNormal = aNormal;
#endif
#if FOLD
  // No shadow, no gloss, fog by the vertex: all but the texture is known here, so a pixel pays
  // one multiply and one add, and a triangle carries two values instead of seven.
  vec3 surface = aColor.rgb * (1.0 - aEmission.a) * vAmbient;
  vec3 extra = vec3(0.80, 0.82, 0.85) * aEmission.a * vAmbient + aEmission.rgb;
  vMul = vec4(surface * vFog, aColor.a);
  vAdd = extra * vFog + vFogGlow;
#if !TEXTURED
  vMul.rgb += vAdd;
#endif
#endif
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// SHADOWS is 0 (none), 1 (one tap), 2 (four taps) or 3 (four over a wider disc), TEXTURED 0 or
// 1, DETAIL 0 or 1 (sky light), FOLD 1 where the vertex works out all but the texture. A software rasteriser runs both
// sides of a branch, so these are chosen when the shader is built, not by uniforms.
const char* kMainFs = R"(
in vec4 vColor;
in vec3 vEmission;
in vec3 vAmbient;
in vec3 vSun;
in vec2 vUV;
in vec3 vShadow;
in float vAccent;
in vec3 vWorld;
in vec3 vFogGlow;
in vec3 vNormal;
in float vFog;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 oColor;
#if FOLD
in vec4 vMul;
in vec3 vAdd;
void main() {
#if TEXTURED
  vec4 t = texture(uTex, vUV);
  oColor = vec4(grade(t.rgb * vMul.rgb + vAdd), t.a * vMul.a);
#else
  oColor = vec4(grade(vMul.rgb), vMul.a);
#endif
}
#else
float shadowAt(vec3 sc) {
#if SHADOWS == 0
  return 1.0;
#else
  // Outside the map is lit.
  float inside = step(0.0, sc.x) * step(sc.x, 1.0) * step(0.0, sc.y) * step(sc.y, 1.0) * step(sc.z, 1.0);
#if SHADOWS == 1
  float s = texture(uShadow, sc);
#elif SHADOWS == 2
  float t = uShadowTexel;
  float s = 0.25 * (texture(uShadow, sc + vec3(-t, -t, 0.0)) + texture(uShadow, sc + vec3(t, -t, 0.0)) +
                    texture(uShadow, sc + vec3(-t, t, 0.0)) + texture(uShadow, sc + vec3(t, t, 0.0)));
#else
  // Four filtered taps over a wider square: a softer edge for the price of the narrow one.
  float t = uShadowTexel * 1.75;
  float s = 0.25 * (texture(uShadow, sc + vec3(-t, -0.35 * t, 0.0)) + texture(uShadow, sc + vec3(t, 0.35 * t, 0.0)) +
                    texture(uShadow, sc + vec3(-0.35 * t, t, 0.0)) + texture(uShadow, sc + vec3(0.35 * t, -t, 0.0)));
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
  float shadow = shadowAt(vShadow);
#if SHADOWS == 0
  vec3 lit = base.rgb * vAmbient + vEmission;
#else
  vec3 lit = base.rgb * (vAmbient + vSun * shadow) + vEmission;
#endif
#if GLOSS
  // A glint where the sun's reflection meets the eye, and the sky's sheen on faces seen at a
  // slant (roads and glass far ahead, the sides of the vehicles).
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Powers by multiplying: a software GL works pow out as exp2(log2), far dearer a pixel.
  float h = max(dot(n, normalize(v + uSunDir)), 0.0);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
  float glint = h8 * h8 * h8;
  float r = 1.0 - max(dot(n, v), 0.0);
  float sheen = r * r * r;
  lit = mix(lit, uFogColor, sheen * 0.45) + uSunColor * (glint * 0.5 * shadow);
#endif
#if PIXEL_FOG
  float fog = fogAt(length(vWorld - uEye));
  oColor = vec4(grade(mix(lit, uFogColor + vFogGlow, fog)), base.a);
#else
  oColor = vec4(grade(lit * vFog + vFogGlow), base.a);
#endif
}
#endif
)";

// Fog thickens with distance and takes everything near the draw distance. PIXEL_FOG 1 works it
// out for each pixel, 0 for each vertex (a large face then fogs a little unevenly).
const char* kFog = R"(
uniform float uFogDensity;
uniform float uDrawDistance;
float fogAt(float d) {
  float fd = d * uFogDensity;
  return max(1.0 - exp(-fd * fd), clamp((d - uDrawDistance * 0.7) / (uDrawDistance * 0.3), 0.0, 1.0));
}
)";

// GRADE 1: a gentle contrast curve and a little more colour; 2: stronger, with a soft vignette.
// The scene and the sky take the same grade.
const char* kGrade = R"(
uniform vec2 uViewport;
vec3 grade(vec3 c) {
#if GRADE
#if GRADE == 1
  const float curve = 0.3, colour = 1.1;
#else
  const float curve = 0.45, colour = 1.18;
#endif
  c = clamp(c, 0.0, 1.0);
  c = mix(c, c * c * (3.0 - 2.0 * c), curve);
  float l = dot(c, vec3(0.3, 0.59, 0.11));
  c = clamp(mix(vec3(l), c, colour), 0.0, 1.0);
#if GRADE == 2
  vec2 p = gl_FragCoord.xy / uViewport - 0.5;
  c *= 1.0 - 0.28 * dot(p, p);
#endif
#endif
  return c;
}
)";

const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

const char* kShadowFs = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

const char* kUpscaleVs = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUpscaleFs = R"(
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColor;
#ifdef UI
uniform sampler2D uUi;
#endif
void main() {
  vec3 c = texture(uTex, vUV).rgb;
#ifdef UI
  vec4 ui = texelFetch(uUi, ivec2(gl_FragCoord.xy), 0);  // premultiplied
  c = ui.rgb + c * (1.0 - ui.a);
#endif
  oColor = vec4(c, 1.0);
}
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
  oColor = vec4(grade(c), 1.0);
}
)";

// Metres of the light's box along the light, centred on the ground it shades.
constexpr float kShadowDepth = 400;

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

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

bool usable(const Component* c) {
  return c && c->enabled() && c->gameObject().activeInHierarchy() && !c->gameObject().destroyPending();
}

}  // namespace

Renderer::Renderer(Log& log, int level) : log_(log) {
  // The scene program's variants are built when a frame first needs them (mainProgram): a
  // quality level uses few of them, and a software GL compiles each for a long while.
  shadowProgram_ = buildProgram("shadow", kShadowVs, kShadowFs);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  // Anisotropic filtering is nearly free on a graphics chip and ruinous on a software rasteriser.
  const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  software_ = softwareRenderer(glRenderer ? glRenderer : "");
  if (!software_ &&
      (glHasExtension("GL_EXT_texture_filter_anisotropic") || glHasExtension("GL_ARB_texture_filter_anisotropic")))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);

  for (int s = 0; s < kMeshShapeCount; ++s) {
    for (int lod = 0; lod < 2; ++lod)
      meshes_[static_cast<std::size_t>(s)][static_cast<std::size_t>(lod)] = buildMesh(static_cast<MeshShape>(s), lod);
    const MeshData& m = meshes_[static_cast<std::size_t>(s)][1];
    radius_[static_cast<std::size_t>(s)] = std::max(glm::length(m.boundsMin), glm::length(m.boundsMax));
  }

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  auto at = [](std::size_t off) { return reinterpret_cast<const void*>(off); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), at(offsetof(GpuVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), at(offsetof(GpuVertex, emission)));

  glGenVertexArrays(1, &shadowVao_);
  glBindVertexArray(shadowVao_);
  glGenBuffers(1, &shadowVbo_);
  glGenBuffers(1, &shadowIbo_);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glBindVertexArray(0);

  glGenVertexArrays(1, &skyVao_);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  setQuality(level);
}

Renderer::~Renderer() {
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.tex);
  glDeleteTextures(1, &whiteTex_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &shadowVao_);
  glDeleteBuffers(1, &shadowVbo_);
  glDeleteBuffers(1, &shadowIbo_);
  glDeleteVertexArrays(1, &skyVao_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  if (targetTex_) glDeleteTextures(1, &targetTex_);
  if (frameFence_) glDeleteSync(frameFence_);
  if (upscaleProgram_) glDeleteProgram(upscaleProgram_);
  if (upscaleUiProgram_) glDeleteProgram(upscaleUiProgram_);
  for (auto& [k, p] : mainPrograms_)
    if (p) glDeleteProgram(p);
  glDeleteProgram(shadowProgram_);
  for (GLuint p : skyPrograms_)
    if (p) glDeleteProgram(p);
}

void Renderer::setQuality(int level) {
  level = std::clamp(level, 0, 5);
  quality_ = level;
  settings_ = qualitySettings(level);
  settings_.msaaSamples = std::min(settings_.msaaSamples, maxSamples_);
  // On a software rasteriser multisampling costs a fifth of the memory budget and most of the
  // frame for smoother edges only: the levels keep their other differences.
  if (software_) settings_.msaaSamples = 0;
  // The render targets follow on the next frame; nothing else waits.
  log_.info("graphics quality " + std::to_string(level) + ": shadows " + std::to_string(settings_.shadowMapSize) +
            ", msaa " + std::to_string(settings_.msaaSamples) + ", draw distance " +
            std::to_string(static_cast<int>(settings_.drawDistance)) + " m, render scale " +
            std::to_string(static_cast<int>(settings_.renderScale * 100)) + "%");
}
GLuint Renderer::mainProgram(int shadowTaps, bool textured) {
  const int grade = std::clamp(settings_.grade, 0, 2);
  const unsigned k = static_cast<unsigned>(shadowTaps) | (textured ? 4u : 0u) | (settings_.skyLight ? 8u : 0u) |
                     (settings_.pixelFog ? 16u : 0u) | (settings_.gloss ? 32u : 0u) | static_cast<unsigned>(grade) << 6;
  GLuint& p = mainPrograms_[k];
  // Built when a quality level first needs it, so starting the game compiles only what it draws with.
  if (!p) {
    auto def = [](const char* name, int v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    const std::string defs = def("SHADOWS", shadowTaps) + def("TEXTURED", textured) +
                             def("DETAIL", settings_.skyLight) + def("GRADE", grade) +
                             def("PIXEL_FOG", settings_.pixelFog) + def("GLOSS", settings_.gloss) +
                             def("FOLD", shadowTaps == 0 && !settings_.pixelFog && !settings_.gloss);
    p = buildProgram("scene", defs + kFog + kMainVs, defs + kGrade + kFog + kMainFs);
  }
  return p;
}

void Renderer::warmUp() {
  // The taps as the scene pass picks them with the sun up (with it down, one program too many).
  const int taps = settings_.shadowMapSize <= 0 ? 0 : !settings_.softShadows ? 1 : settings_.wideShadows ? 3 : 2;
  mainProgram(taps, true);
  skyProgram(settings_.grade);
}

GLuint Renderer::skyProgram(int grade) {
  grade = std::clamp(grade, 0, 2);
  GLuint& p = skyPrograms_[static_cast<std::size_t>(grade)];
  if (!p) {
    const std::string defs = "#define GRADE " + std::to_string(grade) + "\n";
    p = buildProgram("sky", kSkyVs, defs + kGrade + kSkyFs);
  }
  return p;
}

void Renderer::setFilter(TextureEntry& e) {
  glBindTexture(GL_TEXTURE_2D, e.tex);
  // The nearest texel costs a software rasteriser a quarter of a filtered one.
  const bool b = settings_.bilinear;
  const GLint minFilter = !settings_.mipmaps    ? (b ? GL_LINEAR : GL_NEAREST)
                          : settings_.trilinear ? GL_LINEAR_MIPMAP_LINEAR
                          : b                   ? GL_LINEAR_MIPMAP_NEAREST
                                                : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, b ? GL_LINEAR : GL_NEAREST);
  // Slanted roads and facades stay sharp instead of blurring (an extension nearly everywhere, WebGL 2 too).
  if (maxAnisotropy_ > 1)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    settings_.trilinear ? std::min(4.0f, maxAnisotropy_) : 1.0f);
  e.mipmapped = settings_.mipmaps;
  e.trilinear = settings_.trilinear;
  e.bilinear = settings_.bilinear;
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
      if (e.mipmapped != settings_.mipmaps || e.trilinear != settings_.trilinear || e.bilinear != settings_.bilinear)
        setFilter(e);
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
  uploadMipmappedRgba(px.data(), kPatternSize);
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
  // 16 bits a texel: the light's box is a few hundred metres deep, so a step is under a centimetre,
  // and the map takes half the memory.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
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
  shadowUnchecked_ = true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
void Renderer::ensureTarget(int width, int height, int samples) {
  if (samples == targetSamples_ && width == targetW_ && height == targetH_) return;
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  if (targetTex_) glDeleteTextures(1, &targetTex_);
  targetFbo_ = targetColor_ = targetDepth_ = targetTex_ = 0;
  targetSamples_ = samples;
  targetW_ = width;
  targetH_ = height;
  if (samples < 0) return;  // straight to the window
  if (samples == 0) {
    glGenTextures(1, &targetTex_);
    glBindTexture(GL_TEXTURE_2D, targetTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glGenRenderbuffers(1, &targetColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    // Blitted into the window's framebuffer, whose format it must match: WebGL2's has no alpha.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, glIsEs() ? GL_RGB8 : GL_RGBA8, width, height);
  }
  glGenRenderbuffers(1, &targetDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &targetFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  if (targetTex_) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTex_, 0);
  else glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
  targetUnchecked_ = true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::checkFramebuffers() {
  if (!shadowUnchecked_ && !targetUnchecked_) return;
  // Asked once the GPU has finished the frame before, which a fence tells without waiting: the
  // answer waits for everything the GPU still has to do, in a browser a whole first frame and
  // the programs it compiles. A few frames on, it is asked anyway.
  if (!frameFence_) return;  // made this frame: asked after its end
  GLint status = GL_UNSIGNALED;
  glGetSynciv(frameFence_, GL_SYNC_STATUS, 1, nullptr, &status);
  if (status != GL_SIGNALED && ++checkWaits_ < kMostCheckWaits) return;
  glDeleteSync(frameFence_);
  frameFence_ = nullptr;
  checkWaits_ = 0;
  // Until now the frames went to them as made; one that is not complete drew nothing.
  if (shadowUnchecked_ && shadowFbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log_.warn("shadow map of " + std::to_string(shadowSize_) + " px is not supported here; shadows are off");
      glDeleteFramebuffers(1, &shadowFbo_);
      glDeleteTextures(1, &shadowTex_);
      shadowFbo_ = shadowTex_ = 0;
    }
  }
  if (targetUnchecked_ && targetFbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log_.warn("an off-screen target of " + std::to_string(targetW_) + "x" + std::to_string(targetH_) + " with " +
                std::to_string(targetSamples_) + " samples is not supported here; drawing straight to the window");
      glDeleteFramebuffers(1, &targetFbo_);
      targetFbo_ = 0;
    }
  }
  shadowUnchecked_ = targetUnchecked_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- gathering ----

void Renderer::gather() {
  forgetUnusedCaches();
  opaque_.clear();
  transparent_.clear();
  shadowVertices_.clear();
  shadowIndices_.clear();
  // Parents come before their children, so each world matrix is one multiply.
  const auto& nodes = index_.nodes();
  worlds_.resize(nodes.size());
  active_.assign(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const SceneIndex::Node& n = nodes[i];
    Transform* t = n.transform.tryGet();
    if (!t) continue;
    const GameObject& o = t->gameObject();
    if (!o.activeSelf() || o.destroyPending() || (n.parent >= 0 && !active_[static_cast<std::size_t>(n.parent)]))
      continue;
    active_[i] = 1;
    worlds_[i] = n.parent >= 0 ? worlds_[static_cast<std::size_t>(n.parent)] * t->localMatrix() : t->localMatrix();
    for (const auto& m : n.meshes)
      if (MeshRenderer* r = m.tryGet(); r && r->enabled()) addRenderer(*r, worlds_[i]);
  }
  if (ghost_ && ghost_->activeInHierarchy()) {
    drawingGhost_ = true;
    addGhost(ghost_->transform(), ghost_->transform().localToWorld());
    drawingGhost_ = false;
  }
}

// A ghost is see-through, untextured and washed towards a pale blue, so it reads as no vehicle
// of the world.
void Renderer::ghostLook(Item& it) const {
  const Color tint{0.62f, 0.83f, 1.0f, 1};
  it.tex = whiteTex_;
  it.tile = 0;
  it.color = {it.color.r * 0.45f + tint.r * 0.55f, it.color.g * 0.45f + tint.g * 0.55f,
              it.color.b * 0.45f + tint.b * 0.55f, it.color.a * ghostOpacity_};
}

void Renderer::addGhost(const Transform& t, const Mat4& world) {
  const GameObject& o = t.gameObject();
  if (!o.activeSelf() || o.destroyPending()) return;
  for (const Ref<MeshRenderer>& r : o.getComponents<MeshRenderer>())
    if (r.valid() && r->enabled()) addRenderer(*r, world);
  for (const Transform* c : t.children()) addGhost(*c, world * c->localMatrix());
}

const MeshData& Renderer::modelMeshData(const Ref<Model>& owner, const ModelPrimitive& p) {
  auto it = modelMeshes_.find(&p);
  // A model freed and another made at the same address: make it anew.
  if (it != modelMeshes_.end() && it->second.owner.tryGet() == owner.tryGet()) return it->second.mesh;
  ModelEntry& e = modelMeshes_[&p];
  e.owner = owner;
  MeshData& m = e.mesh;
  m = MeshData();
  m.vertices.reserve(p.positions.size());
  for (std::size_t i = 0; i < p.positions.size(); ++i) m.vertices.push_back({p.positions[i], p.normals[i], 0.0f});
  m.indices = p.indices;
  m.boundsMin = p.boundsMin;
  m.boundsMax = p.boundsMax;
  return m;
}

void Renderer::addModel(const MeshRenderer& r, const ModelMesh& mesh, const Mat4& world) {
  const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
  const Vec3 centre(world * Vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1));
  const float radius = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f * scale;
  const float dist = glm::length(centre - eye_);
  const float pixels = radius * pixelsPerRadian_ / std::max(dist, 0.01f);

  if (r.castShadows && !drawingGhost_ && castsIntoShadowMap(centre, radius)) {
    ShadowCache& c = shadowCaster(r, &mesh, world);
    if (c.positions.empty())
      for (const ModelPrimitive& p : mesh.primitives) {
        if (p.transparent) continue;
        const auto base = static_cast<std::uint32_t>(c.positions.size());
        for (const Vec3& v : p.positions) c.positions.push_back(Vec3(world * Vec4(v, 1)));
        for (std::uint32_t i : p.indices) c.indices.push_back(base + i);
      }
    appendShadow(c);
    ++stats_.shadowCasters;
  }
  if (culled(centre, radius, dist, pixels)) return;
  ++stats_.instances;
  std::uintptr_t part = 0;
  for (const ModelPrimitive& p : mesh.primitives) {
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(&r) + part++;
    // Small details vanish before the body does.
    const float pr = glm::length(p.boundsMax - p.boundsMin) * 0.5f * scale;
    if (pr * pixelsPerRadian_ / std::max(dist, 0.01f) < settings_.minPixels) continue;
    Item it;
    it.mesh = &modelMeshData(r.model, p);
    it.world = world;
    it.depth = std::max(0.0f, dist - radius);
    it.key = key;
    bool transparent = p.transparent;
    if (p.slot >= 0) {
      const Material* mat = r.drawnMaterial(static_cast<std::size_t>(p.slot));
      if (!mat) mat = r.drawnMaterial(0);
      transparent = paint(it, mat, dist, radius) || transparent;
      it.color = {it.color.r * p.color.r, it.color.g * p.color.g, it.color.b * p.color.b, it.color.a * p.color.a};
    } else {
      it.color = p.color;
      it.emission = p.emission;
      it.tex = whiteTex_;
      it.tile = 0;
    }
    if (drawingGhost_) ghostLook(it);
    if (transparent || it.color.a < 0.999f) transparent_.push_back(it);
    else opaque_.push_back(it);
  }
}

bool Renderer::paint(Item& it, const Material* mat, float dist, float radius) {
  it.color = mat ? mat->color : Color{0.75f, 0.75f, 0.75f, 1};
  it.emission = mat ? mat->emission : Color{0, 0, 0, 1};
  it.tex = whiteTex_;
  it.tile = 0;
  if (const TextureEntry* te = textureFor(mat ? mat->mainTexture.tryGet() : nullptr)) {
    // Seen from far enough the pattern is a blur of its average colour: draw that, untextured.
    const float tilePixels = te->scale * pixelsPerRadian_ / std::max(dist - radius, 0.01f);
    if (tilePixels >= settings_.texturePixels) {
      it.tex = te->tex;
      it.tile = te->scale;
    } else {
      const Color& a = te->average;
      it.color = {it.color.r * a.r, it.color.g * a.g, it.color.b * a.b, it.color.a * a.a};
    }
  }
  return mat && mat->transparent;
}

void Renderer::addRenderer(const MeshRenderer& r, const Mat4& world) {
  if (const ModelMesh* mm = r.modelMesh(); mm && !r.model->broken) return addModel(r, *mm, world);
  const int shape = static_cast<int>(r.shape);
  if (shape < 0 || shape >= kMeshShapeCount) return;
  const auto s = static_cast<std::size_t>(shape);
  const Vec3 centre(world[3]);
  const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
  const float radius = radius_[s] * scale;
  const float dist = glm::length(centre - eye_);
  // Size on screen: under a pixel it is not drawn, under a few dozen the coarse mesh will do.
  const float pixels = radius * pixelsPerRadian_ / std::max(dist, 0.01f);

  if (r.castShadows && !drawingGhost_ && castsIntoShadowMap(centre, radius)) {
    // Into the shadow map as bare positions, coarse meshes: shadows are soft enough.
    const MeshData& m = meshes_[s][0];
    ShadowCache& c = shadowCaster(r, &m, world);
    if (c.positions.empty()) {
      for (const MeshVertex& v : m.vertices) c.positions.push_back(Vec3(world * Vec4(v.pos, 1)));
      c.indices = m.indices;
    }
    appendShadow(c);
    ++stats_.shadowCasters;
  }

  if (culled(centre, radius, dist, pixels)) return;
  const Material* mat = r.drawnMaterial(0);
  Item it;
  it.mesh = &meshes_[s][pixels < settings_.finePixels ? 0 : 1];
  it.world = world;
  it.depth = std::max(0.0f, dist - radius);
  it.key = reinterpret_cast<std::uintptr_t>(&r);
  const bool transparent = paint(it, mat, dist, radius);
  if (drawingGhost_) ghostLook(it);
  ++stats_.instances;
  if (transparent || it.color.a < 0.999f) transparent_.push_back(it);
  else opaque_.push_back(it);
}

namespace {

bool sameBits(const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof(Mat4)) == 0; }
bool sameBits(const Color& a, const Color& b) { return std::memcmp(&a, &b, sizeof(Color)) == 0; }

}  // namespace

Renderer::ShadowCache& Renderer::shadowCaster(const MeshRenderer& r, const void* mesh, const Mat4& world) {
  ShadowCache& c = shadowCache_[reinterpret_cast<std::uintptr_t>(&r)];
  c.usedFrame = framesDrawn_;
  if (c.mesh != mesh || !sameBits(c.world, world)) {
    c.mesh = mesh;
    c.world = world;
    c.positions.clear();
    c.indices.clear();
  }
  return c;
}

void Renderer::appendShadow(const ShadowCache& c) {
  const auto base = static_cast<std::uint32_t>(shadowVertices_.size());
  shadowVertices_.insert(shadowVertices_.end(), c.positions.begin(), c.positions.end());
  for (std::uint32_t i : c.indices) shadowIndices_.push_back(base + i);
}

void Renderer::forgetUnusedCaches() {
  // What has not been drawn for a few seconds goes; it is made again if it comes back in view.
  constexpr long kKeep = 256;
  if (framesDrawn_ % kKeep != 0) return;
  std::erase_if(emitCache_, [&](const auto& e) { return e.second.usedFrame + kKeep < framesDrawn_; });
  std::erase_if(shadowCache_, [&](const auto& e) { return e.second.usedFrame + kKeep < framesDrawn_; });
  forgetGoneAssets();
}

void Renderer::forgetGoneAssets() {
  std::size_t gone = 0;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.ref.valid()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.tex);
    it = textures_.erase(it);
    ++gone;
  }
  gone += std::erase_if(modelMeshes_, [](const auto& e) { return !e.second.owner.valid(); });
  // The caches of world-space vertices point at model meshes: none may outlive what it points at.
  if (gone) {
    emitCache_.clear();
    shadowCache_.clear();
  }
}

// World-space vertices of one renderer, appended to the frame's buffers: made again only when
// something they are made from changed.
void Renderer::emit(const Item& it) {
  EmitCache& c = emitCache_[it.key];
  c.usedFrame = framesDrawn_;
  if (c.mesh != it.mesh || !sameBits(c.world, it.world) || !sameBits(c.color, it.color) ||
      !sameBits(c.emission, it.emission) || c.tile != it.tile) {
    c.mesh = it.mesh;
    c.world = it.world;
    c.color = it.color;
    c.emission = it.emission;
    c.tile = it.tile;
    c.vertices.clear();
    makeVertices(it, c.vertices);
  }
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), c.vertices.begin(), c.vertices.end());
  for (std::uint32_t i : it.mesh->indices) indices_.push_back(base + i);
}

void Renderer::makeVertices(const Item& it, std::vector<GpuVertex>& out) {
  const MeshData& m = *it.mesh;
  const Mat4& w = it.world;
  const glm::mat3 r(w);
  const Vec3 s(glm::length(Vec3(w[0])), glm::length(Vec3(w[1])), glm::length(Vec3(w[2])));
  // Rotation times scale: a normal goes through M * S^-2.
  const Vec3 inv2(1 / std::max(s.x * s.x, 1e-12f), 1 / std::max(s.y * s.y, 1e-12f), 1 / std::max(s.z * s.z, 1e-12f));
  // Box-projected texture: a whole number of tiles across each face, from its bottom left.
  const Vec3 tiles = it.tile > 0 ? glm::max(Vec3(1), glm::floor(s / it.tile + 0.5f)) : Vec3(1);
  const std::uint8_t col[4] = {unorm(it.color.r), unorm(it.color.g), unorm(it.color.b), unorm(it.color.a)};
  for (const MeshVertex& v : m.vertices) {
    GpuVertex g;
    const Vec3 p = Vec3(w * Vec4(v.pos, 1));
    Vec3 n = r * (v.normal * inv2);
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    g.pos[0] = p.x;
    g.pos[1] = p.y;
    g.pos[2] = p.z;
    g.normal[0] = n.x;
    g.normal[1] = n.y;
    g.normal[2] = n.z;
    const Vec3 q = (v.pos + 0.5f) * tiles;
    const Vec3 an = glm::abs(v.normal);
    float u, t;
    if (an.x >= an.y && an.x >= an.z) {
      u = v.normal.x > 0 ? -q.z : q.z;
      t = q.y;
    } else if (an.y >= an.z) {
      u = q.x;
      t = q.z;
    } else {
      u = v.normal.z > 0 ? q.x : -q.x;
      t = q.y;
    }
    g.uv[0] = u;
    g.uv[1] = -t;
    std::memcpy(g.color, col, 4);
    g.emission[0] = unorm(it.emission.r);
    g.emission[1] = unorm(it.emission.g);
    g.emission[2] = unorm(it.emission.b);
    g.emission[3] = unorm(v.accent);
    out.push_back(g);
  }
}

void Renderer::emitTrails() {
  const std::size_t first = indices_.size();
  for (const auto& ref : index_.trails()) {
    TrailRenderer* t = ref.tryGet();
    if (!usable(t) || t->points().size() < 2) continue;
    const auto& pts = t->points();
    const std::uint8_t col[4] = {unorm(t->color.r), unorm(t->color.g), unorm(t->color.b), 255};
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      Vec3 dir = pts[i + 1 < pts.size() ? i + 1 : i] - pts[i > 0 ? i - 1 : 0];
      dir.y = 0;
      if (glm::length(dir) < 1e-5f) dir = Vec3(0, 0, 1);
      const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), glm::normalize(dir))) * (t->width * 0.5f);
      for (float k : {-1.0f, 1.0f}) {
        GpuVertex g{};
        const Vec3 p = pts[i] + side * k + Vec3(0, 0.04f, 0);
        g.pos[0] = p.x;
        g.pos[1] = p.y;
        g.pos[2] = p.z;
        g.normal[1] = 1;
        std::memcpy(g.color, col, 4);
        vertices_.push_back(g);
      }
    }
    for (std::uint32_t i = 0; i + 1 < pts.size(); ++i) {
      const std::uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
      // Both windings: the ribbon shows from above whichever way it was driven.
      indices_.insert(indices_.end(), {a, b, d, a, d, c, a, d, b, a, c, d});
    }
  }
  addSegment(whiteTex_, first, false, true);
}

void Renderer::addSegment(GLuint tex, std::size_t first, bool transparent, bool trail) {
  if (indices_.size() > first) segments_.push_back({tex, first, indices_.size() - first, transparent, trail});
}

// ---- drawing ----

void Renderer::render(Scene& scene, int width, int height) {
  drawScene(scene, width, height);
  present();
}

void Renderer::prepare(Scene& scene, int width, int height) {
  stats_ = {};
  presentDue_ = false;
  prepared_ = nullptr;
  if (width <= 0 || height <= 0) return;
  StageClock clock(*this);
  // Another scene (a load, a demo's engine or the player's again): what the last one's assets
  // left behind goes at once.
  if (&scene != lastScene_) {
    lastScene_ = &scene;
    forgetGoneAssets();
  }
  index_.refresh(scene);
  Frame f = frameView(width, height);
  frameSun(f);
  placeShadowBox(f);
  clock.lap(RenderStage::Setup);
  gather();
  clock.lap(RenderStage::Gather);
  buildBatches();
  clock.lap(RenderStage::Batches);
  drawn_ = f;
  prepared_ = &scene;
}

void Renderer::drawScene(Scene& scene, int width, int height) {
  if (prepared_ != &scene || drawn_.width != width || drawn_.height != height) prepare(scene, width, height);
  if (!prepared_) return;
  prepared_ = nullptr;
  const Frame& f = drawn_;
  StageClock clock(*this);
  checkFramebuffers();
  // The shadow map first, flushed: a software GL draws it on its threads while this one fills
  // the frame's buffers; the first draw that samples it waits for it.
  drawShadowPass(f);
  if (shadowRadius_ > 0) glFlush();
  clock.lap(RenderStage::Shadow);
  beginScenePass(f);
  uploadBatches();
  clock.lap(RenderStage::Clear);
  drawOpaque();
  clock.lap(RenderStage::Opaque);
  drawSky(f);
  clock.lap(RenderStage::Sky);
  drawTransparent();
  clock.lap(RenderStage::Transparent);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CCW);
  presentDue_ = true;
  if (shadowUnchecked_ || targetUnchecked_) {
    if (frameFence_) glDeleteSync(frameFence_);
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }
  if (targetFbo_) glFlush();
  ++framesDrawn_;
}

bool Renderer::present(GLuint uiLayer) {
  if (!presentDue_) return false;
  presentDue_ = false;
  StageClock clock(*this);
  const bool withUi = present(drawn_, uiLayer);
  clock.lap(RenderStage::Present);
  return withUi;
}

const char* renderStageName(RenderStage s) {
  static const char* const kNames[kRenderStageCount] = {"setup",  "gather", "shadow",      "batches", "clear+upload",
                                                        "opaque", "sky",    "transparent", "present"};
  return kNames[static_cast<int>(s)];
}

Renderer::StageClock::StageClock(Renderer& r) : r_(r) {
  if (!r_.profiling_) return;
  glFinish();
  last_ = std::chrono::steady_clock::now();
}

void Renderer::StageClock::lap(RenderStage s) {
  if (!r_.profiling_) return;
  // Waiting for the GL puts each stage's drawing in its own time, at the price of the overlap.
  glFinish();
  const auto now = std::chrono::steady_clock::now();
  r_.stats_.stageMs[static_cast<int>(s)] = std::chrono::duration<float, std::milli>(now - last_).count();
  last_ = now;
}

// ---- frame stages ----

Renderer::Frame Renderer::frameView(int width, int height) {
  // Camera: the first active one in scene order; without one, the defaults a camera starts with,
  // looking down at the middle of the city.
  static const Camera kDefaultCamera;
  Camera* cam = nullptr;
  for (const auto& c : index_.cameras())
    if (Camera* p = c.tryGet(); usable(p)) {
      cam = p;
      break;
    }
  Frame f;
  f.width = width;
  f.height = height;
  f.eye = Vec3(0, 40, -80);
  f.fwd = glm::normalize(Vec3(0, -0.4f, 1));
  f.up = Vec3(0, 1, 0);
  const Camera& c = cam ? *cam : kDefaultCamera;
  float fov = std::clamp(c.fieldOfView, 5.0f, 150.0f);
  const float nearClip = std::max(0.01f, c.nearClip);
  float farClip = std::max(nearClip + 1.0f, c.farClip);
  f.background = c.background;
  if (cam) {
    Transform& t = cam->transform();
    f.eye = t.position();
    f.fwd = t.forward();
    f.up = t.up();
  }
  farClip = std::min(farClip, settings_.drawDistance + 50.0f);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // The first frame goes straight to the window: it is shown sooner without a multisampled
  // target to make and resolve, and one frame's edges do not show.
  f.samples = framesDrawn_ > 0 ? settings_.msaaSamples : 0;
  f.renderScale = f.samples > 0 ? 1.0f : std::clamp(settings_.renderScale, 0.25f, 1.0f);
  const Mat4 view = glm::lookAtLH(f.eye, f.eye + f.fwd, f.up);
  const Mat4 proj = glm::perspectiveLH_NO(fov * kDeg2Rad, aspect, nearClip, farClip);
  viewProj_ = proj * view;
  pixelsPerRadian_ = static_cast<float>(height) * f.renderScale * 0.5f / std::tan(fov * kDeg2Rad * 0.5f);
  eye_ = f.eye;
  frustum_ = frustumPlanes(viewProj_);
  return f;
}

void Renderer::frameSun(Frame& f) {
  // Sun: the first active light, or the defaults a light starts with, from high on one side.
  static const Light kDefaultLight;
  Light* light = nullptr;
  for (const auto& l : index_.lights())
    if (Light* p = l.tryGet(); usable(p)) {
      light = p;
      break;
    }
  const Light& l = light ? *light : kDefaultLight;
  const Vec3 sunForward = light ? light->transform().forward() : glm::normalize(Vec3(-0.45f, -0.75f, 0.5f));
  f.toSun = -glm::normalize(sunForward);
  f.sun = rgb(l.color) * l.intensity;
  f.ambient = rgb(l.ambient);
  f.fog = rgb(l.fog);
  f.fogDensity = l.fogDensity;
}

void Renderer::placeShadowBox(Frame& f) {
  // Shadows: an ortho box of the light around what the camera looks at.
  const bool shadows = settings_.shadowMapSize > 0 && f.toSun.y > 0.05f;
  ensureShadowMap(shadows ? settings_.shadowMapSize : 0);
  f.lightViewProj = Mat4(1);
  shadowRadius_ = 0;
  if (!shadows || !shadowTex_) return;
  const Vec3 toSun = f.toSun;
  shadowRadius_ = settings_.shadowDistance * 0.5f;
  Vec3 flat = Vec3(f.fwd.x, 0, f.fwd.z);
  flat = glm::length(flat) > 1e-3f ? glm::normalize(flat) : Vec3(0, 0, 1);
  Vec3 centre = f.eye + flat * (shadowRadius_ * 0.8f);
  centre.y = std::max(0.0f, f.eye.y - 20.0f);
  const Vec3 lup = std::abs(toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 lview = glm::lookAtLH(Vec3(0), -toSun, lup);
  // Snap the centre to whole shadow texels so the edges do not crawl as the camera moves.
  Vec3 lc = Vec3(lview * Vec4(centre, 1));
  const float texel = 2 * shadowRadius_ / static_cast<float>(settings_.shadowMapSize);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  centre = Vec3(glm::inverse(lview) * Vec4(lc, 1));
  lview = glm::lookAtLH(centre + toSun * (kShadowDepth * 0.5f), centre, lup);
  const Mat4 lproj = glm::orthoLH_NO(-shadowRadius_, shadowRadius_, -shadowRadius_, shadowRadius_, 0.0f, kShadowDepth);
  f.lightViewProj = lproj * lview;
  shadowView_ = lview;
}

// Too far, too small on screen or outside the view: counted and left out.
bool Renderer::culled(const Vec3& centre, float radius, float dist, float pixels) {
  if (dist - radius <= settings_.drawDistance && pixels >= settings_.minPixels &&
      sphereVisible(frustum_, centre, radius))
    return false;
  ++stats_.culled;
  return true;
}

bool Renderer::castsIntoShadowMap(const Vec3& centre, float radius) const {
  // Whatever the light's box holds, seen along the light: its square, and as deep as the box.
  if (shadowRadius_ <= 0) return false;
  const Vec3 c = Vec3(shadowView_ * Vec4(centre, 1));
  const float reach = shadowRadius_ + radius;
  return std::abs(c.x) < reach && std::abs(c.y) < reach && c.z > -radius && c.z < kShadowDepth + radius;
}

void Renderer::buildBatches() {
  // The frame's geometry: opaque by texture (plain first), the trails, then the transparent
  // ones far to near in runs of one texture.
  vertices_.clear();
  indices_.clear();
  segments_.clear();
  // Near things first within each texture, so the depth test turns away what is behind them.
  std::sort(opaque_.begin(), opaque_.end(), [this](const Item& a, const Item& b) {
    if (a.tex != b.tex) return (a.tex == whiteTex_) != (b.tex == whiteTex_) ? a.tex == whiteTex_ : a.tex < b.tex;
    return a.depth < b.depth;
  });
  for (std::size_t i = 0; i < opaque_.size();) {
    const std::size_t first = indices_.size();
    const GLuint tex = opaque_[i].tex;
    for (; i < opaque_.size() && opaque_[i].tex == tex; ++i) emit(opaque_[i]);
    addSegment(tex, first, false, false);
  }
  emitTrails();
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Item& a, const Item& b) { return a.depth > b.depth; });
  for (std::size_t i = 0; i < transparent_.size();) {
    const std::size_t first = indices_.size();
    const GLuint tex = transparent_[i].tex;
    for (; i < transparent_.size() && transparent_[i].tex == tex; ++i) emit(transparent_[i]);
    addSegment(tex, first, true, false);
  }
  stats_.vertices = static_cast<long>(vertices_.size() + shadowVertices_.size());
  stats_.triangles = static_cast<long>((indices_.size() + shadowIndices_.size()) / 3);
}

void Renderer::drawShadowPass(const Frame& f) {
  if (shadowRadius_ <= 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Faces turned away from the light are behind the ones turned to it: the same map without
  // them, at two thirds of its cost on a software GL.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  if (shadowIndices_.empty()) return;
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
  glBindVertexArray(shadowVao_);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVertices_.size() * sizeof(Vec3)), shadowVertices_.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowIndices_.size() * sizeof(std::uint32_t)),
               shadowIndices_.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowIndices_.size()), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  ++stats_.shadowDrawCalls;
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::beginScenePass(const Frame& f) {
  // Into the window, or an off-screen target when multisampled or scaled down.
  const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.width) * f.renderScale)));
  const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.renderScale)));
  ensureTarget(rw, rh, f.samples > 0 ? f.samples : (f.renderScale < 1 ? 0 : -1));
  stats_.renderWidth = targetFbo_ ? rw : f.width;
  stats_.renderHeight = targetFbo_ ? rh : f.height;
  glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  glViewport(0, 0, stats_.renderWidth, stats_.renderHeight);
  glClearColor(f.fog.x, f.fog.y, f.fog.z, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the world is left-handed; outward faces turn clockwise on screen
  glDisable(GL_BLEND);

  const int taps = shadowRadius_ <= 0 ? 0 : !settings_.softShadows ? 1 : settings_.wideShadows ? 3 : 2;
  // The first frame draws plain surfaces with the textured program too (over the white texture,
  // the same colours): a software GL compiles a program on its first draw, and the window shows
  // sooner with one fewer. The plain program, cheaper per pixel, follows from the second.
  const GLuint textured = mainProgram(taps, true);
  scenePrograms_ = {framesDrawn_ > 0 ? mainProgram(taps, false) : textured, textured};
  const Vec2 viewport(static_cast<float>(stats_.renderWidth), static_cast<float>(stats_.renderHeight));
  for (GLuint p : scenePrograms_) {
    glUseProgram(p);
    auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
    glUniformMatrix4fv(loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniformMatrix4fv(loc("uShadowMat"), 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
    glUniform1i(loc("uTex"), 0);
    glUniform1i(loc("uShadow"), 1);
    glUniform1f(loc("uShadowTexel"), shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
    glUniform3fv(loc("uSunDir"), 1, glm::value_ptr(f.toSun));
    glUniform3fv(loc("uSunColor"), 1, glm::value_ptr(f.sun));
    glUniform3fv(loc("uAmbient"), 1, glm::value_ptr(f.ambient));
    glUniform3fv(loc("uFogColor"), 1, glm::value_ptr(f.fog));
    glUniform1f(loc("uFogDensity"), f.fogDensity);
    glUniform3fv(loc("uEye"), 1, glm::value_ptr(f.eye));
    glUniform1f(loc("uDrawDistance"), settings_.drawDistance);
    glUniform2fv(loc("uViewport"), 1, glm::value_ptr(viewport));
  }
  currentProgram_ = 0;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::uploadBatches() {
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(1, vertices_.size()) * sizeof(GpuVertex)),
               vertices_.empty() ? nullptr : vertices_.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(std::max<std::size_t>(1, indices_.size()) * sizeof(std::uint32_t)),
               indices_.empty() ? nullptr : indices_.data(), GL_STREAM_DRAW);
}

void Renderer::drawSegment(const Segment& g) {
  const GLuint p = scenePrograms_[g.tex != whiteTex_ ? 1 : 0];
  if (p != currentProgram_) {
    glUseProgram(p);
    currentProgram_ = p;
  }
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(g.first * sizeof(std::uint32_t)));
  ++stats_.drawCalls;
}

void Renderer::drawOpaque() {
  for (const Segment& g : segments_) {
    if (g.transparent) continue;
    if (g.trail) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -2);
    }
    drawSegment(g);
    if (g.trail) glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void Renderer::drawSky(const Frame& f) {
  // Where nothing was drawn: after the opaque pass, so the depth test spares the covered pixels.
  const GLuint sky = skyProgram(settings_.grade);
  glUseProgram(sky);
  currentProgram_ = sky;
  const Mat4 inv = glm::inverse(viewProj_);
  const Vec3 zenith = rgb(f.background);
  const Vec2 viewport(static_cast<float>(stats_.renderWidth), static_cast<float>(stats_.renderHeight));
  glUniformMatrix4fv(glGetUniformLocation(sky, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(glGetUniformLocation(sky, "uEye"), 1, glm::value_ptr(f.eye));
  glUniform3fv(glGetUniformLocation(sky, "uZenith"), 1, glm::value_ptr(zenith));
  glUniform3fv(glGetUniformLocation(sky, "uHorizon"), 1, glm::value_ptr(f.fog));
  glUniform3fv(glGetUniformLocation(sky, "uSunDir"), 1, glm::value_ptr(f.toSun));
  glUniform3fv(glGetUniformLocation(sky, "uSunColor"), 1, glm::value_ptr(f.sun));
  glUniform2fv(glGetUniformLocation(sky, "uViewport"), 1, glm::value_ptr(viewport));
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthFunc(GL_LESS);
}

void Renderer::drawTransparent() {
  // Over it all, far to near, without writing depth.
  bool blending = false;
  glBindVertexArray(vao_);
  for (const Segment& g : segments_) {
    if (!g.transparent) continue;
    if (!blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      blending = true;
    }
    drawSegment(g);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

bool Renderer::present(const Frame& f, GLuint uiLayer) {
  // A scaled view is drawn up to the window's size, the UI over it in the same pass; a
  // multisampled one is resolved into it.
  bool withUi = false;
  if (targetFbo_ && targetTex_) {
    withUi = uiLayer != 0;
    GLuint& program = withUi ? upscaleUiProgram_ : upscaleProgram_;
    if (!program)
      program = buildProgram(withUi ? "upscale with ui" : "upscale", kUpscaleVs,
                             (withUi ? "#define UI 1\n" : "") + std::string(kUpscaleFs));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    if (withUi) {
      glUniform1i(glGetUniformLocation(program, "uUi"), 1);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, uiLayer);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targetTex_);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats_.drawCalls;
    if (withUi) {
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, 0);
      glActiveTexture(GL_TEXTURE0);
    }
  } else if (targetFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, stats_.renderWidth, stats_.renderHeight, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT,
                      stats_.renderWidth == f.width ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CCW);
  return withUi;
}

}  // namespace sc::client
