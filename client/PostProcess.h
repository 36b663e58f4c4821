#pragma once
// The last pass of a frame from "Good" up: the scene, drawn into a texture, brought to the window
// with its edges smoothed where the GL does not multisample (a pass that blends across an edge
// along its direction, found from the picture's brightness), a glow round its brightest parts at
// the top level, and the UI laid over it.
#include "client/Gl.h"

#include <array>

namespace sc::client {

struct PostLook {
  bool smoothEdges = false;  // the edge pass (for a GL that does not multisample)
  float glow = 0;            // how much of the bright parts' blur is added (0: none)
};

class PostProcess {
 public:
  PostProcess() = default;
  ~PostProcess();
  PostProcess(const PostProcess&) = delete;
  PostProcess& operator=(const PostProcess&) = delete;

  // Draws `scene` (a texture of sceneW x sceneH, filtered linearly) over the whole of the
  // framebuffer bound now, of winW x winH, with `ui` (premultiplied, window-sized; 0: none) over
  // it. Leaves depth test, culling, blending and scissor off and its own program bound.
  void draw(GLuint scene, int sceneW, int sceneH, int winW, int winH, GLuint ui, const PostLook& look);
  int drawCalls() const { return drawCalls_; }
  // The glow's small targets, made again at a new size.
  void release();

 private:
  GLuint program(bool smooth, bool glow, bool ui);
  void ensureGlow(int w, int h);
  std::array<GLuint, 8> programs_{};
  GLuint brightProgram_ = 0, blurProgram_ = 0;
  GLuint vao_ = 0;
  // The glow: the bright parts at a quarter of the size, blurred one way then the other.
  std::array<GLuint, 2> glowFbo_{}, glowTex_{};
  int glowW_ = 0, glowH_ = 0;
  int drawCalls_ = 0;
};

}  // namespace sc::client
