#pragma once
// The OpenGL API: libepoxy's loader on the desktop, the GLES 3.0 headers in the browser, where
// the context is WebGL2.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
