/*
 * Builds shader programs and mipmapped textures for whichever GL flavour is running.
 * buildProgram() puts the context's header before each body, compiles both, links, and turns a
 * failure into an exception. uploadMipmappedRgba() sends the levels made by mipChain(), which
 * itself needs no GL context.
 */
#include "client/GlUtil.h"

#include "client/Platform.h"

#include <stdexcept>
#include <vector>

namespace sc::client {

bool glIsEs() { return platform::glIsEs(); }

// Each pass halves the side and averages 2 x 2 blocks, so a side of 4 gives levels of 4, 2 and 1,
// and a side of 1 gives just the copy.
std::vector<std::vector<unsigned char>> mipChain(const unsigned char* pixels, int side) {
  std::vector<std::vector<unsigned char>> out;
  out.emplace_back(pixels, pixels + static_cast<std::size_t>(side) * side * 4);
  for (int s = side / 2; s >= 1; s /= 2) {
    // This reference points into `out`, so it is good only until the push_back below, which may
    // move the elements.
    const std::vector<unsigned char>& above = out.back();
    // The width of the level above; it holds because the side is a power of two.
    const int w = s * 2;
    std::vector<unsigned char> level(static_cast<std::size_t>(s) * s * 4, 0);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int xx, int yy) {
            return static_cast<unsigned>(above[(static_cast<std::size_t>(yy) * w + xx) * 4 + c]);
          };
          unsigned sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
          // Adding 2 rounds to the nearest value: a sum of 10 gives 3, a sum of 9 gives 2. The
          // largest sum, 1020, gives 255, so the cast never overflows.
          level[(static_cast<std::size_t>(y) * s + x) * 4 + c] = static_cast<unsigned char>((sum + 2) / 4);
        }
    out.push_back(std::move(level));
  }
  return out;
}

// The texture must be bound on the active unit, as gl::editTexture() leaves it. The unpack
// alignment stays at 1 afterwards.
void uploadMipmappedRgba(const unsigned char* pixels, int side) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto levels = mipChain(pixels, side);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const int s = side >> l;
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[l].data());
  }
  // Names the last level uploaded, so the texture counts as complete: a side of 8 has four levels
  // and a maximum of 3.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
}

namespace {

// GLSL wants #version on the first line, so bodies must not carry their own. In ES, a vertex body
// that uses shadow or array samplers must state their precision itself.
std::string header(bool fragment) {
  if (glIsEs()) {
    std::string h = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    if (fragment)
      h += "precision highp sampler2D;\nprecision highp sampler2DShadow;\nprecision highp sampler2DArray;\n";
    return h;
  }
  return "#version 330 core\n";
}

GLuint compile(GLenum kind, const std::string& body) {
  GLuint s = glCreateShader(kind);
  std::string src = header(kind == GL_FRAGMENT_SHADER) + body;
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  // Returned without asking for the compile status; buildProgram() asks only if the link fails.
  return s;
}

// The shader's own complaint, or "" when it compiled.
std::string compileLog(GLuint s) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return "";
  GLint len = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
  // At least one zeroed byte, so the data reads as a terminated string even when the driver has no
  // log.
  std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
  glGetShaderInfoLog(s, len, nullptr, log.data());
  return log.data();
}

}  // namespace

GLuint buildProgram(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody) {
  // One question to the driver, the link's status, and the shaders' only when it failed: each
  // answer waits for the GPU to finish everything asked before it (in a browser, another process).
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexBody);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  std::string problem;
  if (!ok) {
    if (std::string log = compileLog(vs); !log.empty()) {
      problem = "shader '" + name + "' (vertex) does not compile: " + log;
    } else if (log = compileLog(fs); !log.empty()) {
      problem = "shader '" + name + "' (fragment) does not compile: " + log;
    } else {
      GLint len = 0;
      glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
      std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
      glGetProgramInfoLog(p, len, nullptr, log.data());
      problem = "shader '" + name + "' does not link: " + log.data();
    }
  }
  // Attached shaders are only marked here; GL frees them when the program goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // The shaders are already released, so deleting the program before the throw leaves no GL object
  // behind.
  if (!problem.empty()) {
    glDeleteProgram(p);
    throw std::runtime_error(problem);
  }
  return p;
}

}  // namespace sc::client
