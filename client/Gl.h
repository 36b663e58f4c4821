#pragma once
// The OpenGL API: libepoxy's loader on the desktop, the GLES 3.0 headers in the browser, where
// the context is WebGL2.
#ifdef __EMSCRIPTEN__
// gl2ext.h takes its types from gl3.h, so gl3.h comes first.
// clang-format off
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// clang-format on

#include <cstring>
#else
#include <epoxy/gl.h>
#endif

namespace sc::client {

// Whether the context offers an extension ("GL_EXT_texture_filter_anisotropic").
inline bool glHasExtension(const char* name) {
#ifdef __EMSCRIPTEN__
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
#else
  return epoxy_has_gl_extension(name);
#endif
}

}  // namespace sc::client
