#pragma once
// Small OpenGL helpers: shader programs written once for GLSL 330 core and 300 es.
#include "client/Gl.h"

#include <string>

namespace sc::client {

// Compiles and links a program from bodies written without a #version line; the header for the
// running context (330 core, or 300 es with precision statements) is put in front. Throws
// std::runtime_error with the driver's message when it does not build.
GLuint buildProgram(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody);
bool glIsEs();

}  // namespace sc::client
