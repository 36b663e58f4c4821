#pragma once
// The GL state the window backend's drawing sets, kept on this side so that a call that would
// change nothing is not made: in a browser every call crosses into JavaScript and into the GPU
// process's command stream, and a frame's state changes would cost as much as its drawing.
// Everything that draws (Renderer, UiLayer) sets state through here; whoever deletes a GL object
// or changes state another way calls forget().
#include "client/Gl.h"

#include <cstddef>

namespace sc::client::gl {

// Nothing is known: the next call of each kind is made (a new context, or objects deleted).
void forget();

void enable(GLenum capability, bool on);  // depth test, face culling, blending, scissor, polygon offset
void depthMask(bool on);
void depthFunc(GLenum f);
void frontFace(GLenum f);
void cullFace(GLenum f);
void blendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
inline void blendFunc(GLenum src, GLenum dst) { blendFunc(src, dst, src, dst); }
void blendEquation(GLenum e);
void polygonOffset(float factor, float units);
void clearColor(float r, float g, float b, float a);
void viewport(int x, int y, int w, int h);
void scissor(int x, int y, int w, int h);
void useProgram(GLuint p);
void bindVertexArray(GLuint a);
void bindFramebuffer(GLuint f);  // for drawing and reading
// For drawing: t bound on `unit` (the active unit changes only when it must).
void bindTexture(int unit, GLenum target, GLuint t, bool active = false);
// For making or writing t: bound on a unit no program samples, made the active one, so calls on
// "the bound texture" reach t.
void editTexture(GLenum target, GLuint t);
inline constexpr int kEditUnit = 7;
void bindUniformBuffer(GLuint index, GLuint buffer);
void bindUniformRange(GLuint index, GLuint buffer, std::size_t offset, std::size_t size);

}  // namespace sc::client::gl
