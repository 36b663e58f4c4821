#include "client/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>

#include "client/GlState.h"
#include "client/GlUtil.h"
#include "client/Mix.h"
#include "client/RenderShaders.h"
#include "platform/Log.h"
#include "vehicle/FollowCamera.h"

namespace sc::client {

namespace {

// Metres of the light's box along the light, centred on the ground it shades.
constexpr float kShadowDepth = 400;
// The upscale pass's texture units: the view, the UI.
constexpr int kUpscaleUnit = 4, kUpscaleUiUnit = 5;
// Scenery larger than this (the ground, a whole block) is never faded out of the way.
constexpr float kFadeMostRadius = 40;

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// A point is inside when its clip x, y and z lie between -w and w, so adding or taking a row from
// the fourth gives one plane with its normal pointing inwards. The near plane as row 3 plus row 2
// holds for a clip depth of -1..1, which frameView's projection uses.
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
  // Rows of the clip matrix (glm is column major: m[col][row]).
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                           row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  // With the normal at unit length, a dot product with a point is a distance in metres and can be
  // compared with a radius.
  for (auto& v : p) v /= glm::length(Vec3(v));
  return p;
}

// Accepts null, so callers can test what tryGet returns directly. A component whose object is
// about to be destroyed no longer counts.
bool usable(const Component* c) {
  return c && c->enabled() && c->gameObject().activeInHierarchy() && !c->gameObject().destroyPending();
}

// A phone's graphics, by GL_RENDERER; in the browser, where the name is hidden, every GL is
// taken for one (phones are what play there).
bool phoneRenderer(const std::string& name) {
#ifdef __EMSCRIPTEN__
  (void)name;
  return true;
#else
  for (const char* phone : {"Mali", "Adreno", "PowerVR", "Apple", "Immortalis", "Xclipse"})
    if (name.find(phone) != std::string::npos) return true;
  return false;
#endif
}

void copy3(float* to, const Vec3& v) {
  to[0] = v.x;
  to[1] = v.y;
  to[2] = v.z;
}

}  // namespace

Renderer::Renderer(Log& log, int level) : log_(log) {
  gl::forget();  // a new context
  // The scene program's variants are built when a frame first needs them (mainProgram): a
  // quality level uses few of them, and a software GL compiles each for a long while.
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  // Anisotropic filtering is nearly free on a graphics chip and ruinous on a software rasteriser.
  const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string rendererName = glRenderer ? glRenderer : "";
  software_ = softwareRenderer(rendererName);
  compactShadows_ = software_ || phoneRenderer(rendererName);
  if (!software_ &&
      (glHasExtension("GL_EXT_texture_filter_anisotropic") || glHasExtension("GL_ARB_texture_filter_anisotropic")))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);

  // Scenery in the way of the vehicle followed keeps a fifth of itself: enough to tell it is there.
  viewFade_.seeThrough = 0.2f;
  meshes_ = std::make_unique<MeshLibrary>();
  textures_ = std::make_unique<PatternTextures>();
  geometry_ = std::make_unique<SceneGeometry>(*meshes_, *textures_);
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &frameUbo_);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(shaders::FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  setQuality(level);
}

Renderer::~Renderer() {
  geometry_.reset();
  textures_.reset();
  meshes_.reset();
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &frameUbo_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  if (targetTex_) glDeleteTextures(1, &targetTex_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  if (resolveTex_) glDeleteTextures(1, &resolveTex_);
  particleDraw_.reset();
  post_.reset();
  if (frameFence_) glDeleteSync(frameFence_);
  for (GLuint p : {upscaleProgram_, upscaleUiProgram_, shadowPrograms_[0], shadowPrograms_[1]})
    if (p) glDeleteProgram(p);
  for (auto& [k, p] : mainPrograms_)
    if (p) glDeleteProgram(p);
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

// ---- programs ----

GLuint Renderer::link(const std::string& name, const std::string& vs, const std::string& fs) {
  const GLuint p = buildProgram(name, vs, fs);
  // What every program reads the same way, set once: the frame's block, the texture units.
  if (const GLuint block = glGetUniformBlockIndex(p, "Frame"); block != GL_INVALID_INDEX)
    glUniformBlockBinding(p, block, shaders::kFrameBinding);
  if (const GLuint block = glGetUniformBlockIndex(p, "Bones"); block != GL_INVALID_INDEX)
    glUniformBlockBinding(p, block, shaders::kBonesBinding);
  gl::useProgram(p);
  for (auto [sampler, unit] : {std::pair{"uTex", shaders::kPatternUnit}, std::pair{"uShadow", shaders::kShadowUnit}})
    if (const GLint at = glGetUniformLocation(p, sampler); at >= 0) glUniform1i(at, unit);
  return p;
}

GLuint Renderer::mainProgram(int shadowTaps, bool textured, bool moving) {
  const int grade = std::clamp(settings_.grade, 0, 2);
  const unsigned k = static_cast<unsigned>(shadowTaps) | (textured ? 4u : 0u) | (settings_.skyLight ? 8u : 0u) |
                     (settings_.pixelFog ? 16u : 0u) | (settings_.gloss ? 32u : 0u) |
                     static_cast<unsigned>(grade) << 6 | (moving ? 256u : 0u);
  GLuint& p = mainPrograms_[k];
  // Built when a quality level first needs it, so starting the game compiles only what it draws with.
  if (!p) {
    auto def = [](const char* name, int v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    const std::string defs = def("SHADOWS", shadowTaps) + def("TEXTURED", textured) +
                             def("DETAIL", settings_.skyLight) + def("GRADE", grade) +
                             def("PIXEL_FOG", settings_.pixelFog) + def("GLOSS", settings_.gloss) +
                             def("FOLD", shadowTaps == 0 && !settings_.pixelFog && !settings_.gloss) +
                             def("MOVING", moving) + def("BONE_ROWS", 3 * shaders::kBonesPerGroup);
    p = link("scene", defs + shaders::kFrameBlock + shaders::kFog + shaders::kBones + shaders::kMainVs,
             defs + shaders::kFrameBlock + shaders::kGrade + shaders::kFog + shaders::kMainFs);
  }
  return p;
}

bool Renderer::warmUp(int part) {
  // The taps as the scene pass picks them with the sun up (with it down, one program too many).
  const int taps = settings_.shadowMapSize <= 0 ? 0 : !settings_.softShadows ? 1 : settings_.wideShadows ? 3 : 2;
  switch (part) {
    case 0: mainProgram(taps, true, false); return true;
    case 1: skyProgram(settings_.grade); return true;
    case 2:
      if (settings_.shadowMapSize > 0) shadowProgram(false);
      return true;
    default: return false;
  }
}

GLuint Renderer::skyProgram(int grade) {
  grade = std::clamp(grade, 0, 2);
  GLuint& p = skyPrograms_[static_cast<std::size_t>(grade)];
  if (!p) {
    const std::string defs = "#define GRADE " + std::to_string(grade) + "\n";
    p = link("sky", shaders::kSkyVs, defs + shaders::kFrameBlock + shaders::kGrade + shaders::kSkyFs);
  }
  return p;
}

GLuint Renderer::shadowProgram(bool moving) {
  GLuint& p = shadowPrograms_[moving ? 1 : 0];
  if (!p) {
    const std::string defs = std::string("#define MOVING ") + (moving ? "1" : "0") + "\n#define BONE_ROWS " +
                             std::to_string(3 * shaders::kBonesPerGroup) + "\n";
    p = link("shadow", defs + shaders::kFrameBlock + shaders::kBones + shaders::kShadowVs, shaders::kShadowFs);
  }
  return p;
}

void Renderer::draw(const SceneGeometry::Draw& d, GLuint program) {
  if (d.count == 0) return;
  gl::useProgram(program);
  gl::bindVertexArray(d.vao);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(d.first * sizeof(std::uint32_t)));
  ++stats_.drawCalls;
}

// The moving things, a group of renderers at a time with the group's matrices bound: their plain
// (0), textured (1) or shadow (2) triangles.
void Renderer::drawMoving(GLuint program, int part) {
  for (const SceneGeometry::MovingGroup& g : geometry_->movingGroups()) {
    const SceneGeometry::Draw d = part == 0 ? g.plain : part == 1 ? g.textured : g.shadow;
    if (d.count == 0) continue;
    gl::bindUniformRange(shaders::kBonesBinding, geometry_->bones(), g.bonesOffset, g.bonesSize);
    draw(d, program);
  }
}

// ---- targets ----

int Renderer::shadowMapSize(int renderHeight) const {
  if (settings_.shadowMapSize <= 0) return 0;
  // A texel of the map per row of the view: as sharp as the view shows it, and far fewer texels
  // to fill where every one costs the processor (or a phone's battery).
  if (compactShadows_) return std::clamp(renderHeight, 256, settings_.shadowMapSize);
  return settings_.shadowMapSize;
}

void Renderer::ensureShadowMap(int size) {
  if (size == shadowSize_) return;
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  shadowFbo_ = shadowTex_ = 0;
  shadowSize_ = size;
  shadowKey_ = 0;
  if (size <= 0) {
    gl::forget();
    return;
  }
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
  gl::forget();
}

void Renderer::ensureTarget(int width, int height, int samples) {
  if (samples == targetSamples_ && width == targetW_ && height == targetH_) return;
  sceneKept_ = false;
  if (targetFbo_) glDeleteFramebuffers(1, &targetFbo_);
  if (targetColor_) glDeleteRenderbuffers(1, &targetColor_);
  if (targetDepth_) glDeleteRenderbuffers(1, &targetDepth_);
  if (targetTex_) glDeleteTextures(1, &targetTex_);
  targetFbo_ = targetColor_ = targetDepth_ = targetTex_ = 0;
  targetSamples_ = samples;
  targetW_ = width;
  targetH_ = height;
  if (samples < 0) {  // straight to the window
    gl::forget();
    return;
  }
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
  gl::forget();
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
      sceneKept_ = false;
    }
  }
  shadowUnchecked_ = targetUnchecked_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::forget();
}

// ---- the frame's view ----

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
  camera_ = cam;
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
  f.firstFrame = framesDrawn_ == 0;
  f.samples = framesDrawn_ > 0 ? settings_.msaaSamples : 0;
  f.renderScale = f.samples > 0 ? 1.0f : std::clamp(settings_.renderScale, 0.25f, 1.0f);
  const Mat4 view = glm::lookAtLH(f.eye, f.eye + f.fwd, f.up);
  const Mat4 proj = glm::perspectiveLH_NO(fov * kDeg2Rad, aspect, nearClip, farClip);
  viewProj_ = proj * view;
  f.viewProj = viewProj_;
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
  // Turned round: a light's forward is the way it shines, while the shaders want the direction
  // towards it.
  f.toSun = -glm::normalize(sunForward);
  f.sun = rgb(l.color) * l.intensity;
  f.ambient = rgb(l.ambient);
  f.fog = rgb(l.fog);
  f.fogDensity = l.fogDensity;
}

void Renderer::placeShadowBox(Frame& f) {
  // Shadows: an ortho box of the light around what the camera looks at.
  const int renderHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.renderScale)));
  const bool shadows = settings_.shadowMapSize > 0 && f.toSun.y > 0.05f;
  ensureShadowMap(shadows ? shadowMapSize(renderHeight) : 0);
  f.lightViewProj = Mat4(1);
  f.shadowSize = 0;
  shadowRadius_ = 0;
  if (!shadows || !shadowTex_) return;
  f.shadowSize = shadowSize_;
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
  const float texel = 2 * shadowRadius_ / static_cast<float>(shadowSize_);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  centre = Vec3(glm::inverse(lview) * Vec4(lc, 1));
  lview = glm::lookAtLH(centre + toSun * (kShadowDepth * 0.5f), centre, lup);
  const Mat4 lproj = glm::orthoLH_NO(-shadowRadius_, shadowRadius_, -shadowRadius_, shadowRadius_, 0.0f, kShadowDepth);
  f.lightViewProj = lproj * lview;
  shadowView_ = lview;
}

// ---- drawing ----

void Renderer::writeFrameBlock(const Frame& f) {
  shaders::FrameBlock b{};
  std::memcpy(b.viewProj, glm::value_ptr(f.viewProj), sizeof(b.viewProj));
  std::memcpy(b.shadowMat, glm::value_ptr(f.lightViewProj), sizeof(b.shadowMat));
  const Mat4 inv = glm::inverse(f.viewProj);
  std::memcpy(b.invViewProj, glm::value_ptr(inv), sizeof(b.invViewProj));
  copy3(b.sunDir, f.toSun);
  b.fogDensity = f.fogDensity;
  copy3(b.sunColor, f.sun);
  b.drawDistance = settings_.drawDistance;
  copy3(b.ambient, f.ambient);
  b.shadowTexel = shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f;
  copy3(b.eye, f.eye);
  // The bias holds the same number of texels as at the level's own map size (no acne on a smaller one).
  b.shadowBias = shadowSize_ > 0
                     ? std::max(1.0f, static_cast<float>(settings_.shadowMapSize) / static_cast<float>(shadowSize_))
                     : 1.0f;
  copy3(b.fogColor, f.fog);
  copy3(b.zenith, rgb(f.background));
  b.viewport[0] = static_cast<float>(stats_.renderWidth);
  b.viewport[1] = static_cast<float>(stats_.renderHeight);
  if (std::memcmp(&b, &lastBlock_, sizeof(b)) != 0) {
    lastBlock_ = b;
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(b), &b);
  }
  gl::bindUniformBuffer(shaders::kFrameBinding, frameUbo_);
}

void Renderer::drawShadowPass(const Frame&) {
  gl::bindFramebuffer(shadowFbo_);
  gl::viewport(0, 0, shadowSize_, shadowSize_);
  gl::enable(GL_DEPTH_TEST, true);
  gl::enable(GL_SCISSOR_TEST, false);
  gl::depthMask(true);
  gl::depthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Faces turned away from the light are behind the ones turned to it: the same map without
  // them, at two thirds of its cost on a software GL.
  gl::enable(GL_CULL_FACE, true);
  gl::cullFace(GL_BACK);
  gl::frontFace(GL_CW);
  gl::enable(GL_POLYGON_OFFSET_FILL, true);
  gl::polygonOffset(1.5f, 3.0f);
  const int before = stats_.drawCalls;
  draw(geometry_->stillShadow(), shadowProgram(false));
  drawMoving(shadowProgram(true), 2);
  stats_.shadowDrawCalls += stats_.drawCalls - before;
  std::size_t shadowIndices = geometry_->stillShadow().count;
  for (const SceneGeometry::MovingGroup& g : geometry_->movingGroups()) shadowIndices += g.shadow.count;
  stats_.triangles += static_cast<long>(shadowIndices / 3);
  gl::enable(GL_POLYGON_OFFSET_FILL, false);
}

void Renderer::beginScenePass(const Frame& f) {
  gl::bindFramebuffer(targetFbo_);
  gl::viewport(0, 0, stats_.renderWidth, stats_.renderHeight);
  gl::clearColor(f.fog.x, f.fog.y, f.fog.z, 1);
  gl::depthMask(true);
  gl::enable(GL_SCISSOR_TEST, false);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::enable(GL_DEPTH_TEST, true);
  gl::depthFunc(GL_LESS);
  gl::enable(GL_CULL_FACE, true);
  gl::cullFace(GL_BACK);
  gl::frontFace(GL_CW);  // the world is left-handed; outward faces turn clockwise on screen
  gl::enable(GL_BLEND, false);
  gl::bindTexture(shaders::kShadowUnit, GL_TEXTURE_2D, shadowTex_);
  const GLuint patterns = textures_->texture(settings_, maxAnisotropy_);
  gl::bindTexture(shaders::kPatternUnit, GL_TEXTURE_2D_ARRAY, patterns);
}

void Renderer::drawOpaque(const Frame& f) {
  const int taps = shadowRadius_ <= 0 ? 0 : !settings_.softShadows ? 1 : settings_.wideShadows ? 3 : 2;
  // The first frame draws plain surfaces with the textured program too (over the white layer, the
  // same colours): a software GL compiles a program on its first draw, and the window shows
  // sooner with fewer. The plain programs, cheaper per pixel, follow from the second.
  const GLuint stillTextured = mainProgram(taps, true, false);
  const GLuint stillPlain = f.firstFrame ? stillTextured : mainProgram(taps, false, false);
  // In an order that changes program as seldom as it can: the trails (ribbons on the ground, with
  // the plain program) right after the plain still things.
  draw(geometry_->stillPlain(), stillPlain);
  for (const SceneGeometry::Segment& s : geometry_->segments()) {
    if (!s.trail) continue;
    gl::enable(GL_POLYGON_OFFSET_FILL, true);
    gl::polygonOffset(-1, -2);
    draw({geometry_->streamVao(), s.first, s.count}, stillPlain);
    gl::enable(GL_POLYGON_OFFSET_FILL, false);
  }
  draw(geometry_->stillTextured(), stillTextured);
  if (geometry_->movingCount() > 0) {
    const GLuint movingTextured = mainProgram(taps, true, true);
    drawMoving(movingTextured, 1);
    drawMoving(f.firstFrame ? movingTextured : mainProgram(taps, false, true), 0);
  }
}

void Renderer::drawSky(const Frame&) {
  // Where nothing was drawn: after the opaque pass, so the depth test spares the covered pixels.
  gl::useProgram(skyProgram(settings_.grade));
  gl::depthFunc(GL_LEQUAL);
  gl::depthMask(false);
  gl::bindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  gl::depthFunc(GL_LESS);
}

void Renderer::drawTransparent(const Frame& f) {
  // Over it all, far to near, without writing depth.
  const int taps = shadowRadius_ <= 0 ? 0 : !settings_.softShadows ? 1 : settings_.wideShadows ? 3 : 2;
  bool blending = false;
  for (const SceneGeometry::Segment& s : geometry_->segments()) {
    if (!s.transparent) continue;
    if (!blending) {
      gl::enable(GL_BLEND, true);
      gl::blendEquation(GL_FUNC_ADD);
      gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      blending = true;
    }
    draw({geometry_->streamVao(), s.first, s.count}, mainProgram(taps, s.textured || f.firstFrame, false));
  }
  gl::enable(GL_BLEND, false);
  gl::depthMask(true);
}

bool Renderer::present(const Frame& f, GLuint uiLayer) {
  // A scaled view is drawn up to the window's size, the UI over it in the same pass; a
  // multisampled one is resolved into it.
  bool withUi = false;
  const PostLook look = postLook(f);
  GLuint postFrom = targetTex_;
  if (targetFbo_ && !targetTex_ && look.glow > 0) {
    // Multisampled: resolved into a texture first, for the glow to read.
    if (resolveW_ != stats_.renderWidth || resolveH_ != stats_.renderHeight || !resolveFbo_) {
      if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
      if (resolveTex_) glDeleteTextures(1, &resolveTex_);
      resolveW_ = stats_.renderWidth;
      resolveH_ = stats_.renderHeight;
      glGenTextures(1, &resolveTex_);
      glBindTexture(GL_TEXTURE_2D, resolveTex_);
      glTexImage2D(GL_TEXTURE_2D, 0, glIsEs() ? GL_RGB8 : GL_RGBA8, resolveW_, resolveH_, 0,
                   glIsEs() ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &resolveFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_, 0);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &resolveFbo_);
        resolveFbo_ = 0;
      }
    }
    if (resolveFbo_) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
      glBlitFramebuffer(0, 0, resolveW_, resolveH_, 0, 0, resolveW_, resolveH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      postFrom = resolveTex_;
    }
    gl::forget();
  }
  if (postFrom && targetFbo_ && (look.smoothEdges || look.glow > 0)) {
    if (!post_) post_ = std::make_unique<PostProcess>();
    gl::bindFramebuffer(0);
    gl::forget();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    post_->draw(postFrom, stats_.renderWidth, stats_.renderHeight, f.width, f.height, uiLayer, look);
    gl::forget();
    stats_.drawCalls += post_->drawCalls();
    stats_.post = true;
    withUi = uiLayer != 0;
  } else if (targetFbo_ && targetTex_) {
    withUi = uiLayer != 0;
    GLuint& program = withUi ? upscaleUiProgram_ : upscaleProgram_;
    if (!program) {
      program = buildProgram(withUi ? "upscale with ui" : "upscale", shaders::kUpscaleVs,
                             (withUi ? "#define UI 1\n" : "") + std::string(shaders::kUpscaleFs));
      gl::useProgram(program);
      glUniform1i(glGetUniformLocation(program, "uTex"), kUpscaleUnit);
      if (withUi) glUniform1i(glGetUniformLocation(program, "uUi"), kUpscaleUiUnit);
    }
    gl::bindFramebuffer(0);
    gl::viewport(0, 0, f.width, f.height);
    gl::enable(GL_DEPTH_TEST, false);
    gl::enable(GL_CULL_FACE, false);
    gl::enable(GL_BLEND, false);
    gl::enable(GL_SCISSOR_TEST, false);
    gl::useProgram(program);
    if (withUi) gl::bindTexture(kUpscaleUiUnit, GL_TEXTURE_2D, uiLayer);
    gl::bindTexture(kUpscaleUnit, GL_TEXTURE_2D, targetTex_);
    gl::bindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  } else if (targetFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, stats_.renderWidth, stats_.renderHeight, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT,
                      stats_.renderWidth == f.width ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::forget();
  }
  gl::bindFramebuffer(0);
  gl::enable(GL_CULL_FACE, false);
  gl::enable(GL_DEPTH_TEST, false);
  return withUi;
}

// ---- looks over the scene: particles, scenery faded out of the way, the last pass ----

PostLook Renderer::postLook(const Frame& f) const {
  PostLook look;
  if (f.firstFrame) return look;  // straight to the window, as the first frame is
  look.smoothEdges = settings_.smoothEdges && f.samples == 0;
  look.glow = settings_.glow;
  return look;
}

void Renderer::prepareLooks(Scene& scene, const Frame& f) {
  particles_.update(scene);
  if (particles_.changed()) dirtySinceDrawn_ = true;
  stats_.particles = static_cast<int>(particles_.particles().size());
  stats_.skidStretches = static_cast<int>(particles_.skids().size());
  // Scenery between a following camera and what it follows: the geometry just updated knows where
  // everything is; what is in the way fades from the next frame.
  inTheWay_.clear();
  const FollowCamera* follow = camera_ ? camera_->gameObject().getComponent<FollowCamera>().tryGet() : nullptr;
  const Transform* target = follow && usable(follow) ? follow->target.tryGet() : nullptr;
  Vec3 lo, hi;
  if (target && geometry_->boundsBelow(*target, lo, hi)) {
    const Vec3 centre = (lo + hi) * 0.5f;
    geometry_->stillNear(f.eye, centre, glm::length(hi - lo) * 0.5f + 1.0f, kFadeMostRadius, target, obstacles_);
    const std::vector<Vec3> marks = viewMarks(lo, hi);
    const float low = lo.y + (hi.y - lo.y) * 0.3f;
    const float nearRadius = std::max(0.01f, camera_->nearClip) + 0.6f;
    for (const SceneGeometry::Obstacle& o : obstacles_) {
      if (o.hi.y < low) continue;  // kerbs, the ground: lower than what is seen of the vehicle
      if (standsInTheWay(f.eye, marks, o.lo, o.hi, 0.1f, nearRadius))
        inTheWay_.push_back(reinterpret_cast<ViewFade::Key>(o.renderer));
    }
  }
  const auto now = std::chrono::steady_clock::now();
  const float dt = lastFadeStep_ == std::chrono::steady_clock::time_point{}
                       ? 0.0f
                       : std::chrono::duration<float>(now - lastFadeStep_).count();
  lastFadeStep_ = now;
  viewFade_.step(inTheWay_, dt);
  geometry_->setFades(viewFade_.faded());
  if (!viewFade_.settled()) dirtySinceDrawn_ = true;
  stats_.faded = static_cast<int>(viewFade_.faded().size());
}

void Renderer::drawParticles(const Frame& f) {
  if (particles_.particles().empty() && particles_.skids().empty()) return;
  if (!particleDraw_) particleDraw_ = std::make_unique<ParticleDraw>();
  ParticleDraw::View v;
  v.viewProj = f.viewProj;
  v.eye = f.eye;
  v.right = glm::normalize(glm::cross(f.up, f.fwd));
  v.up = glm::normalize(glm::cross(f.fwd, v.right));
  // A white thing in the open: the sun on it from above, the sky round it.
  v.light = glm::min(f.sun * std::max(0.0f, f.toSun.y) + f.ambient, Vec3(1.3f));
  v.fog = f.fog;
  v.fogDensity = f.fogDensity;
  particleDraw_->draw(particles_, v);
  gl::forget();
  stats_.drawCalls += particleDraw_->drawCalls();
}

void Renderer::render(Scene& scene, int width, int height) {
  drawScene(scene, width, height, true);
  present();
}

void Renderer::prepare(Scene& scene, int width, int height) {
  const RenderStats last = stats_;
  stats_ = {};
  stats_.renderWidth = last.renderWidth;
  stats_.renderHeight = last.renderHeight;
  presentDue_ = false;
  prepared_ = nullptr;
  unchanged_ = false;
  if (width <= 0 || height <= 0) return;
  StageClock clock(*this);
  // Another scene (a load, a demo's engine or the player's again): what the last one's assets
  // left behind goes at once; otherwise now and then (a ghost's engine gone).
  if (&scene != lastScene_ || ++prepares_ % 256 == 0) {
    lastScene_ = &scene;
    geometry_->forgetGone();
  }
  index_.refresh(scene);
  Frame f = frameView(width, height);
  frameSun(f);
  placeShadowBox(f);
  clock.lap(RenderStage::Setup);
  view_.eye = f.eye;
  view_.frustum = frustum_;
  view_.pixelsPerRadian = pixelsPerRadian_;
  view_.quality = settings_;
  view_.shadowRadius = shadowRadius_;
  view_.shadowView = shadowView_;
  view_.shadowDepth = kShadowDepth;
  geometry_->update(index_, scene, view_);
  clock.lap(RenderStage::Gather);
  const SceneGeometry::Stats& g = geometry_->stats();
  stats_.instances = g.instances;
  stats_.culled = g.culled;
  stats_.shadowCasters = g.shadowCasters;
  stats_.still = g.still;
  stats_.cellsBuilt = g.cellsBuilt;
  stats_.listsWritten = g.listsWritten;
  stats_.movingWritten = g.movingWritten;
  stats_.vertices = g.vertices;
  stats_.shadowSize = f.shadowSize;
  prepareLooks(scene, f);
  // Whether this frame would look as the last one drawn: its view, light and settings, and what
  // the geometry changed since.
  std::uint64_t key = mixBytes(mixBytes(0x5ce7e, settings_), quality_);
  key = mixBytes(mixBytes(mixBytes(key, f.width), f.height), f.renderScale);
  key = mixBytes(mixBytes(mixBytes(key, f.samples), f.eye), f.fwd);
  key = mixBytes(mixBytes(mixBytes(key, f.up), f.background), f.toSun);
  key = mixBytes(mixBytes(mixBytes(key, f.sun), f.ambient), f.fog);
  key = mixBytes(mixBytes(mixBytes(key, f.fogDensity), f.viewProj), f.lightViewProj);
  key = mixBytes(mixBytes(key, f.shadowSize), f.firstFrame);
  dirtySinceDrawn_ = dirtySinceDrawn_ || geometry_->changed();
  shadowDirty_ = shadowDirty_ || geometry_->shadowChanged();
  unchanged_ = !dirtySinceDrawn_ && key == lastDrawnKey_;
  frameKey_ = key;
  clock.lap(RenderStage::Batches);
  drawn_ = f;
  prepared_ = &scene;
}

void Renderer::setGhost(const GameObject* root, float opacity) { geometry_->setGhost(root, opacity); }
std::size_t Renderer::texturesKept() const { return textures_->kept(); }
std::size_t Renderer::modelMeshesKept() const { return meshes_->modelsKept(); }

void Renderer::drawScene(Scene& scene, int width, int height, bool force) {
  if (prepared_ != &scene || drawn_.width != width || drawn_.height != height) prepare(scene, width, height);
  if (!prepared_) return;
  prepared_ = nullptr;
  const Frame& f = drawn_;
  presentDue_ = true;
  if (!force && unchanged_ && keepsScene()) return;  // the target still holds it
  StageClock clock(*this);
  stats_.drawn = true;
  checkFramebuffers();
  // Into the window, or an off-screen target when multisampled or scaled down.
  const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.width) * f.renderScale)));
  const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.renderScale)));
  // The edge and glow pass reads the frame from a texture.
  const PostLook look = postLook(f);
  const bool post = look.smoothEdges || look.glow > 0;
  ensureTarget(rw, rh, f.samples > 0 ? f.samples : (f.renderScale < 1 || post ? 0 : -1));
  stats_.renderWidth = targetFbo_ ? rw : f.width;
  stats_.renderHeight = targetFbo_ ? rh : f.height;
  writeFrameBlock(f);
  // The shadow map first, flushed: a software GL draws it on its threads while this one goes on;
  // the first draw that samples it waits for it. Drawn again only when what it shows changed.
  const std::uint64_t shadowKey = mixBytes(mixBytes(0x5add0, f.lightViewProj), shadowSize_);
  if (shadowRadius_ > 0 && shadowFbo_ && (shadowDirty_ || shadowKey != shadowKey_)) {
    drawShadowPass(f);
    shadowKey_ = shadowKey;
    shadowDirty_ = false;
#ifndef __EMSCRIPTEN__
    glFlush();
#endif
  }
  clock.lap(RenderStage::Shadow);
  beginScenePass(f);
  clock.lap(RenderStage::Clear);
  drawOpaque(f);
  clock.lap(RenderStage::Opaque);
  drawSky(f);
  drawParticles(f);
  clock.lap(RenderStage::Sky);
  drawTransparent(f);
  clock.lap(RenderStage::Transparent);
  std::size_t indices = geometry_->stillPlain().count + geometry_->stillTextured().count + geometry_->movingCount();
  for (const SceneGeometry::Segment& s : geometry_->segments()) indices += s.count;
  stats_.sceneTriangles = static_cast<long>(indices / 3);
  stats_.triangles += stats_.sceneTriangles;
  gl::enable(GL_CULL_FACE, false);
  gl::enable(GL_DEPTH_TEST, false);
#ifndef __EMSCRIPTEN__
  // The browser hands the frame to its GPU process at the end of the task by itself.
  if (targetFbo_) glFlush();
#endif
  lastDrawnKey_ = frameKey_;
  drawnVersion_ = scene.structureVersion();
  dirtySinceDrawn_ = false;
  sceneKept_ = targetFbo_ != 0;
  if (shadowUnchecked_ || targetUnchecked_) {
    if (frameFence_) glDeleteSync(frameFence_);
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }
  ++framesDrawn_;
}

// Shows a drawn frame at most once. The result says whether uiLayer was blended in: on false,
// whoever called still has to put the UI on screen.
bool Renderer::present(GLuint uiLayer) {
  if (!presentDue_) return false;
  presentDue_ = false;
  StageClock clock(*this);
  const bool withUi = present(drawn_, uiLayer);
  clock.lap(RenderStage::Present);
  return withUi;
}

const char* renderStageName(RenderStage s) {
  static const char* const kNames[kRenderStageCount] = {"setup",  "gather", "shadow",      "batches", "clear",
                                                        "opaque", "sky",    "transparent", "present"};
  return kNames[static_cast<int>(s)];
}

// Waits for work already queued, so the first lap is not charged for it. Without profiling neither
// this nor lap touches GL.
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
  // The time since the last lap, so a stage is measured from the end of the one before it. prepare
  // and drawScene each have their own clock, which leaves out any time between them.
  r_.stats_.stageMs[static_cast<int>(s)] = std::chrono::duration<float, std::milli>(now - last_).count();
  last_ = now;
}

}  // namespace sc::client
