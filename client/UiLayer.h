#pragma once
// The UI kept in a texture of its own: each frame only the places where it changed are drawn
// again, and the texture is laid over the view. A HUD changes in a few small places a frame (a
// countdown, a speed), while a software GL pays for every anti-aliased edge of every rounded shape
// it draws; the unchanged rest then costs one texture read a pixel.
#include "client/Gl.h"

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace sc::client {

class UiLayer {
 public:
  UiLayer() = default;
  ~UiLayer();
  UiLayer(const UiLayer&) = delete;
  UiLayer& operator=(const UiLayer&) = delete;

  static constexpr int kTile = 32;  // pixels a side of the squares compared from frame to frame

  struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // from the top left, in framebuffer pixels
  };

  // Brings the texture up to date with the frame's draw lists, for a framebuffer of w x h.
  // `everything` draws it all again (the textures the lists use changed, say).
  void update(const ImDrawData& d, int w, int h, bool everything = false);
  // Premultiplied colour, rows as the window's: read with texelFetch at gl_FragCoord.
  GLuint texture() const { return tex_; }
  // Lays the texture over the bound framebuffer where the UI has anything.
  void composite();
  // The lists drawn straight into the window instead, the texture left to the next update (the
  // first frame: a software GL builds each program on its first draw, and the window shows
  // sooner with two fewer).
  void drawDirect(const ImDrawData& d, int w, int h);
  // What the last update drew again (for tests and figures).
  int tilesDrawn() const { return tilesDrawn_; }

  // Marked tiles (cols x rows, row by row) as a few rectangles, in tiles: runs along each row,
  // joined with the same run in the rows below. More than `most` become their bounding box.
  static std::vector<PixelRect> rectsOf(const std::vector<char>& marked, int cols, int rows, std::size_t most);

 private:
  void ensureTarget(int w, int h);
  // The lists are byte for byte those of the last update (which then keeps them).
  bool sameAsLast(const ImDrawData& d, int w, int h);
  void ensurePrograms();
  // The triangles that reach into each rectangle, drawn in it: into the texture (cleared there
  // first), or over the window's framebuffer.
  void draw(const ImDrawData& d, int w, int h, const std::vector<PixelRect>& rects, bool intoWindow);

  int w_ = 0, h_ = 0, cols_ = 0, rows_ = 0;
  GLuint fbo_ = 0, tex_ = 0;
  GLuint drawProgram_ = 0, compositeProgram_ = 0;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, quadVao_ = 0, quadVbo_ = 0;
  std::vector<std::uint64_t> hashes_, newHashes_;
  std::vector<char> covered_;
  std::vector<PixelRect> coveredRects_;  // in pixels
  std::vector<std::uint32_t> indices_;
  std::vector<float> quads_;
  int tilesDrawn_ = 0;
  std::vector<unsigned char> last_;  // the last update's lists
};

}  // namespace sc::client
