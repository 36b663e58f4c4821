#pragma once
// Small OpenGL helpers: shader programs written once for GLSL 330 core and 300 es.
#include "client/Gl.h"

#include <string>
#include <vector>

namespace sc::client {

// Compiles and links a program from bodies written without a #version line; the header for the
// running context (330 core, or 300 es with precision statements) is put in front. Throws
// std::runtime_error with the driver's message when it does not build.
GLuint buildProgram(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody);
bool glIsEs();

// Uploads a square RGBA8 image (side a power of two, rows from the top) to the bound 2D texture
// with every mip level, each averaged from the one above on the CPU: a software GL's
// glGenerateMipmap renders each level through its blitter, much slower for small textures.
void uploadMipmappedRgba(const unsigned char* pixels, int side);
// The same image's mip levels, the top one first (side, side / 2 ... 1).
std::vector<std::vector<unsigned char>> mipChain(const unsigned char* pixels, int side);

}  // namespace sc::client
