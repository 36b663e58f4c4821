/*
 * Compares each requested value with the last one recorded in the file-wide s, and calls GL only
 * when the two differ, updating the record as it goes. The record starts at values that stand for
 * "not known", and forget() brings them back, so the next setter of each kind gets through. It
 * describes a single context and has no lock, so calls belong on the thread where that context is
 * current.
 */
#include "client/GlState.h"

#include <array>

namespace sc::client::gl {

namespace {

// -1: not known.
struct State {
  int depthTest = -1, cullFace = -1, blend = -1, scissorTest = -1, polygonOffsetFill = -1;
  int depthMask = -1;
  GLenum depthFunc = 0, frontFace = 0, cullMode = 0, blendEquation = 0;
  std::array<GLenum, 4> blendFunc{};
  float offsetFactor = -1e30f, offsetUnits = -1e30f;
  std::array<float, 4> clear{-1, -1, -1, -1};
  std::array<int, 4> viewport{-1, -1, -1, -1}, scissor{-1, -1, -1, -1};
  // Zero is a real binding for these (no program, the default framebuffer), so "not known" has to
  // be another value.
  GLuint program = ~0u, vertexArray = ~0u, framebuffer = ~0u;
  struct Range {
    GLuint buffer = ~0u;
    std::size_t offset = 0, size = 0;  // size 0: the whole buffer
  };
  std::array<Range, 4> uniforms{};
  int activeUnit = -1;
  std::array<GLuint, 8> texture2d{}, textureArray{};
  // Texture 0 is a real binding too, and the names above start at 0, so these flags tell "nothing
  // bound" from "not known".
  std::array<bool, 8> known2d{}, knownArray{};
};
State s;

// Hands back a reference so that enable() can compare and update the same slot.
int& flag(GLenum capability) {
  static int none = -1;
  switch (capability) {
    case GL_DEPTH_TEST: return s.depthTest;
    case GL_CULL_FACE: return s.cullFace;
    case GL_BLEND: return s.blend;
    case GL_SCISSOR_TEST: return s.scissorTest;
    case GL_POLYGON_OFFSET_FILL: return s.polygonOffsetFill;
    // Reset at each lookup, because enable() writes through the reference: an untracked capability
    // must not look already set, so its calls always reach GL.
    default: none = -1; return none;
  }
}

}  // namespace

void forget() { s = State{}; }

void enable(GLenum capability, bool on) {
  int& f = flag(capability);
  if (f == (on ? 1 : 0)) return;
  f = on ? 1 : 0;
  if (on) glEnable(capability);
  else glDisable(capability);
}

void depthMask(bool on) {
  if (s.depthMask == (on ? 1 : 0)) return;
  s.depthMask = on ? 1 : 0;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void depthFunc(GLenum f) {
  if (s.depthFunc == f) return;
  s.depthFunc = f;
  glDepthFunc(f);
}

void frontFace(GLenum f) {
  if (s.frontFace == f) return;
  s.frontFace = f;
  glFrontFace(f);
}

void cullFace(GLenum f) {
  if (s.cullMode == f) return;
  s.cullMode = f;
  glCullFace(f);
}

void blendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
  const std::array<GLenum, 4> want{srcRgb, dstRgb, srcAlpha, dstAlpha};
  if (s.blendFunc == want) return;
  s.blendFunc = want;
  glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void blendEquation(GLenum e) {
  if (s.blendEquation == e) return;
  s.blendEquation = e;
  glBlendEquation(e);
}

void polygonOffset(float factor, float units) {
  if (s.offsetFactor == factor && s.offsetUnits == units) return;
  s.offsetFactor = factor;
  s.offsetUnits = units;
  glPolygonOffset(factor, units);
}

void clearColor(float r, float g, float b, float a) {
  const std::array<float, 4> want{r, g, b, a};
  if (s.clear == want) return;
  s.clear = want;
  glClearColor(r, g, b, a);
}

void viewport(int x, int y, int w, int h) {
  const std::array<int, 4> want{x, y, w, h};
  if (s.viewport == want) return;
  s.viewport = want;
  glViewport(x, y, w, h);
}

void scissor(int x, int y, int w, int h) {
  const std::array<int, 4> want{x, y, w, h};
  if (s.scissor == want) return;
  s.scissor = want;
  glScissor(x, y, w, h);
}

void useProgram(GLuint p) {
  if (s.program == p) return;
  s.program = p;
  glUseProgram(p);
}

void bindVertexArray(GLuint a) {
  if (s.vertexArray == a) return;
  s.vertexArray = a;
  glBindVertexArray(a);
}

void bindFramebuffer(GLuint f) {
  if (s.framebuffer == f) return;
  s.framebuffer = f;
  glBindFramebuffer(GL_FRAMEBUFFER, f);
}

// Units outside 0 to 7 are ignored. With texture 5 recorded on unit 2 and unit 3 active, asking
// for 5 on unit 2 makes no call, unless `active` is set: then only the active unit moves.
void bindTexture(int unit, GLenum target, GLuint t, bool active) {
  if (unit < 0 || unit >= 8) return;
  const auto u = static_cast<std::size_t>(unit);
  // A unit holds a 2D and an array texture side by side, so each has its own record; a target
  // other than the array one is filed as 2D.
  const bool array = target == GL_TEXTURE_2D_ARRAY;
  const bool bound = array ? (s.knownArray[u] && s.textureArray[u] == t) : (s.known2d[u] && s.texture2d[u] == t);
  if (bound && (!active || s.activeUnit == unit)) return;
  // glBindTexture acts on the active unit, so the switch has to come before it.
  if (s.activeUnit != unit) {
    s.activeUnit = unit;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  }
  if (bound) return;
  glBindTexture(target, t);
  (array ? s.textureArray[u] : s.texture2d[u]) = t;
  (array ? s.knownArray[u] : s.known2d[u]) = true;
}

void editTexture(GLenum target, GLuint t) { bindTexture(kEditUnit, target, t, true); }

void bindUniformRange(GLuint index, GLuint buffer, std::size_t offset, std::size_t size) {
  // Indices from 4 up are not recorded, so their calls are always made.
  if (index < s.uniforms.size()) {
    auto& r = s.uniforms[index];
    // A skipped call also leaves GL's general GL_UNIFORM_BUFFER binding alone; code that writes to
    // a buffer through that target must bind it itself.
    if (r.buffer == buffer && r.offset == offset && r.size == size) return;
    r = {buffer, offset, size};
  }
  if (size == 0) glBindBufferBase(GL_UNIFORM_BUFFER, index, buffer);
  else
    glBindBufferRange(GL_UNIFORM_BUFFER, index, buffer, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
}

void bindUniformBuffer(GLuint index, GLuint buffer) { bindUniformRange(index, buffer, 0, 0); }

}  // namespace sc::client::gl
