/*
 * Brings a drawn scene texture to the framebuffer that is bound when draw() is called, in one
 * full-screen triangle or in four. With the glow on, three passes over two quarter-size targets
 * come first: bright parts into target 0, a sideways blur into target 1, an upright blur back into
 * target 0, which the composite then adds to the scene. Programs, vertex array and targets are
 * made at first use and kept, with a zero name meaning "not made yet". The GL context therefore
 * has to be current in draw(), in release() and in the destructor.
 */
#include "client/PostProcess.h"

#include <algorithm>
#include <string>

#include "client/GlUtil.h"
#include "client/RenderShaders.h"

namespace sc::client {

namespace {

// The scene to the window. SMOOTH: an edge (a step in brightness across the four diagonal
// neighbours) is blended along its own direction, so a stair-stepped slope reads as a line; flat
// parts are left as they are. GLOW: the blurred bright parts, added as light is (screen). UI: the
// UI layer over it all.
const char* const kCompositeFs = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform vec2 uTexel;
#ifdef GLOW
uniform sampler2D uGlow;
uniform float uGlowAmount;
#endif
#ifdef UI
uniform sampler2D uUi;
#endif
out vec4 oColor;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
vec3 at(vec2 uv) { return texture(uScene, uv).rgb; }
#ifdef SMOOTH
vec3 smoothed(vec2 uv) {
  vec3 m = at(uv);
  float lm = dot(m, kLuma);
  float lnw = dot(at(uv + vec2(-1.0, -1.0) * uTexel), kLuma);
  float lne = dot(at(uv + vec2(1.0, -1.0) * uTexel), kLuma);
  float lsw = dot(at(uv + vec2(-1.0, 1.0) * uTexel), kLuma);
  float lse = dot(at(uv + vec2(1.0, 1.0) * uTexel), kLuma);
  float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
  if (hi - lo < max(0.03, hi * 0.1)) return m;
  vec2 dir = vec2((lsw + lse) - (lnw + lne), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 a = 0.5 * (at(uv - dir / 6.0) + at(uv + dir / 6.0));
  vec3 b = 0.5 * a + 0.25 * (at(uv - dir * 0.5) + at(uv + dir * 0.5));
  float lb = dot(b, kLuma);
  return (lb < lo || lb > hi) ? a : b;
}
#endif
void main() {
#ifdef SMOOTH
  vec3 c = smoothed(vUV);
#else
  vec3 c = at(vUV);
#endif
#ifdef GLOW
  vec3 g = texture(uGlow, vUV).rgb * uGlowAmount;
  c = 1.0 - (1.0 - c) * (1.0 - clamp(g, 0.0, 1.0));
#endif
#ifdef UI
  vec4 ui = texelFetch(uUi, ivec2(gl_FragCoord.xy), 0);  // premultiplied
  c = ui.rgb + c * (1.0 - ui.a);
#endif
  oColor = vec4(c, 1.0);
}
)";

// The bright parts of the scene at a quarter of its size: four filtered taps cover four by four
// texels, and only what is brighter than most of the picture passes.
const char* const kBrightFs = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
void main() {
  vec3 c = 0.25 * (texture(uScene, vUV + vec2(-1.0, -1.0) * uTexel).rgb +
                   texture(uScene, vUV + vec2(1.0, -1.0) * uTexel).rgb +
                   texture(uScene, vUV + vec2(-1.0, 1.0) * uTexel).rgb +
                   texture(uScene, vUV + vec2(1.0, 1.0) * uTexel).rgb);
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  oColor = vec4(c * smoothstep(0.5, 0.9, l), 1.0);
}
)";

// A nine-texel blur along uStep in five filtered taps.
const char* const kBlurFs = R"(
in vec2 vUV;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 oColor;
void main() {
  vec3 c = texture(uSource, vUV).rgb * 0.2270270;
  c += (texture(uSource, vUV + uStep * 1.3846154).rgb + texture(uSource, vUV - uStep * 1.3846154).rgb) * 0.3162162;
  c += (texture(uSource, vUV + uStep * 3.2307692).rgb + texture(uSource, vUV - uStep * 3.2307692).rgb) * 0.0702703;
  oColor = vec4(c, 1.0);
}
)";

// The unit chosen here stays active afterwards, so a later plain glBindTexture, as in ensureGlow,
// replaces whatever that unit held.
void bindTexture(int unit, GLuint t) {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, t);
}

}  // namespace

PostProcess::~PostProcess() {
  for (GLuint p : programs_)
    if (p) glDeleteProgram(p);
  if (brightProgram_) glDeleteProgram(brightProgram_);
  if (blurProgram_) glDeleteProgram(blurProgram_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  release();
}

// Setting the names and the size back to zero makes a second call harmless and has ensureGlow
// build the targets again. Programs and the vertex array don't depend on size and stay.
void PostProcess::release() {
  for (GLuint& f : glowFbo_)
    if (f) glDeleteFramebuffers(1, &f), f = 0;
  for (GLuint& t : glowTex_)
    if (t) glDeleteTextures(1, &t), t = 0;
  glowW_ = glowH_ = 0;
}

// The three switches form the index as bits 1, 2 and 4: smooth with ui but no glow gives 1 + 4 =
// slot 5. Each variant is compiled when first asked for.
GLuint PostProcess::program(bool smooth, bool glow, bool ui) {
  GLuint& p = programs_[static_cast<std::size_t>((smooth ? 1 : 0) | (glow ? 2 : 0) | (ui ? 4 : 0))];
  if (!p) {
    std::string defs;
    if (smooth) defs += "#define SMOOTH 1\n";
    if (glow) defs += "#define GLOW 1\n";
    if (ui) defs += "#define UI 1\n";
    p = buildProgram("post", shaders::kUpscaleVs, defs + kCompositeFs);
    // Sampler units are stored in the program, so setting them once after the build is enough;
    // glUniform acts on the program in use, hence the glUseProgram first. Units 0, 1 and 2 must
    // match those draw() binds.
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uScene"), 0);
    if (glow) glUniform1i(glGetUniformLocation(p, "uGlow"), 1);
    if (ui) glUniform1i(glGetUniformLocation(p, "uUi"), 2);
  }
  return p;
}

void PostProcess::ensureGlow(int w, int h) {
  // Runs each frame with glow, so an unchanged size returns at once and only a resize pays for new
  // targets.
  if (w == glowW_ && h == glowH_ && glowFbo_[0]) return;
  release();
  glowW_ = w;
  glowH_ = h;
  for (std::size_t i = 0; i < 2; ++i) {
    glGenTextures(1, &glowTex_[i]);
    glBindTexture(GL_TEXTURE_2D, glowTex_[i]);
    // Storage only, with undefined content: each pass covers its whole target, so nothing needs
    // clearing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The blur's taps fall between texels and rely on linear filtering to read two at once. The
    // default minifying filter would also want mip levels, which these textures lack.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps a bright spot at one border from bleeding in at the opposite one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &glowFbo_[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, glowFbo_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glowTex_[i], 0);
  }
}

void PostProcess::draw(GLuint scene, int sceneW, int sceneH, int winW, int winH, GLuint ui, const PostLook& look) {
  drawCalls_ = 0;
  GLint into = 0;
  // Asked before anything else is bound, because ensureGlow and the glow passes change the
  // framebuffer and the composite must return to this one.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &into);
  if (!vao_) glGenVertexArrays(1, &vao_);
  // The corners come from gl_VertexID, so the array holds no attributes, but a core profile still
  // refuses to draw without one bound.
  glBindVertexArray(vao_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // From 16 pixels a side the quarter-size targets are at least 4 by 4; smaller scenes go without
  // glow.
  const bool glow = look.glow > 0 && sceneW >= 16 && sceneH >= 16;
  if (glow) {
    if (!brightProgram_) {
      brightProgram_ = buildProgram("post bright", shaders::kUpscaleVs, kBrightFs);
      blurProgram_ = buildProgram("post blur", shaders::kUpscaleVs, kBlurFs);
      glUseProgram(brightProgram_);
      glUniform1i(glGetUniformLocation(brightProgram_, "uScene"), 0);
      glUseProgram(blurProgram_);
      glUniform1i(glGetUniformLocation(blurProgram_, "uSource"), 0);
    }
    // A 1280x720 scene gets 320x180 targets; the division drops any remainder.
    ensureGlow(std::max(1, sceneW / 4), std::max(1, sceneH / 4));
    glViewport(0, 0, glowW_, glowH_);
    glBindFramebuffer(GL_FRAMEBUFFER, glowFbo_[0]);
    glUseProgram(brightProgram_);
    glUniform2f(glGetUniformLocation(brightProgram_, "uTexel"), 1.0f / static_cast<float>(sceneW),
                1.0f / static_cast<float>(sceneH));
    bindTexture(0, scene);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(blurProgram_);
    const GLint step = glGetUniformLocation(blurProgram_, "uStep");
    // Each pass reads one target and writes the other, since sampling a texture attached to the
    // bound framebuffer gives undefined results.
    glBindFramebuffer(GL_FRAMEBUFFER, glowFbo_[1]);
    // One texel of the small target, about four scene pixels; the blur reaches four such texels,
    // so some 16 scene pixels to each side.
    glUniform2f(step, 1.0f / static_cast<float>(glowW_), 0);
    bindTexture(0, glowTex_[0]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, glowFbo_[0]);
    glUniform2f(step, 0, 1.0f / static_cast<float>(glowH_));
    bindTexture(0, glowTex_[1]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    drawCalls_ += 3;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(into));
  glViewport(0, 0, winW, winH);
  // Takes the local glow, not look.glow, so a scene too small for the passes gets the variant that
  // samples no glow texture.
  const GLuint p = program(look.smoothEdges, glow, ui != 0);
  glUseProgram(p);
  // Without SMOOTH the shader never reads uTexel; its location may then be -1, which glUniform
  // ignores.
  glUniform2f(glGetUniformLocation(p, "uTexel"), 1.0f / static_cast<float>(sceneW), 1.0f / static_cast<float>(sceneH));
  if (glow) {
    glUniform1f(glGetUniformLocation(p, "uGlowAmount"), look.glow);
    bindTexture(1, glowTex_[0]);
  }
  if (ui) bindTexture(2, ui);
  // Unit 0 still holds a blur target after the glow passes, so the scene has to be bound again;
  // doing it last also leaves unit 0 active.
  bindTexture(0, scene);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glBindVertexArray(0);
}

}  // namespace sc::client
