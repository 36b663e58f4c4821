#pragma once
// The UI kept in a texture of its own: each frame only the places where it changed are drawn
// again, and the texture is laid over the view. A HUD changes in a few small places a frame (a
// countdown, a speed), while a software GL pays for every anti-aliased edge of every rounded shape
// it draws; the unchanged rest then costs one texture read a pixel.
#include "client/Gl.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <imgui.h>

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

  // A run of one list's triangles that one thing drew (a widget's node): vertices [vtx0, vtx1)
  // and indices [idx0, idx1) of list `list`, the indices pointing only at those vertices. `key`
  // tells the same thing from frame to frame. Changes are found piece by piece.
  struct Piece {
    const void* key = nullptr;
    int list = 0;
    int vtx0 = 0, vtx1 = 0;
    int idx0 = 0, idx1 = 0;
  };
  // Brings the texture up to date with the frame's draw lists, for a framebuffer of w x h: the
  // squares where a piece changed (or was, or went) are drawn again. Without pieces, each list is
  // one. `everything` draws it all again (the textures the lists use changed, say).
  void update(const ImDrawData& d, int w, int h, bool everything = false, const std::vector<Piece>* pieces = nullptr);
  // The programs and buffers the layer draws with (made by its first draw otherwise).
  void ensurePrograms();
  // Premultiplied colour, rows as the window's: read with texelFetch at gl_FragCoord.
  GLuint texture() const { return tex_; }
  // Lays the texture over the bound framebuffer where the UI has anything.
  void composite();
  // The lists drawn straight into the window instead, the texture left to the next update (the
  // first frame: a software GL builds each program on its first draw, and the window shows
  // sooner with two fewer).
  void drawDirect(const ImDrawData& d, int w, int h, const std::vector<Piece>* pieces = nullptr);
  // What the last update drew again (for tests and figures).
  int tilesDrawn() const { return tilesDrawn_; }

  // Marked tiles (cols x rows, row by row) as a few rectangles, in tiles: runs along each row,
  // joined with the same run in the rows below. More than `most` become their bounding box.
  static std::vector<PixelRect> rectsOf(const std::vector<char>& marked, int cols, int rows, std::size_t most);

 private:
  void ensureTarget(int w, int h);
  // What a piece was made of, and the tiles of its box (none when tx0 > tx1).
  struct Seen {
    const void* key = nullptr;
    std::uint64_t hash = 0;
    int tx0 = 1, ty0 = 1, tx1 = 0, ty1 = 0;
  };
  Seen see(const ImDrawData& d, const Piece& p, int w, int h) const;
  static std::vector<Piece> wholeLists(const ImDrawData& d);
  // The pieces' triangles that reach into each rectangle, drawn in it: into the texture (cleared
  // there first), or over the window's framebuffer.
  void draw(const ImDrawData& d, int w, int h, const std::vector<PixelRect>& rects, bool intoWindow,
            const std::vector<Piece>& pieces);

  int w_ = 0, h_ = 0, cols_ = 0, rows_ = 0;
  GLuint fbo_ = 0, tex_ = 0;
  GLuint drawProgram_ = 0, compositeProgram_ = 0;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, quadVao_ = 0, quadVbo_ = 0;
  std::vector<Seen> lastSeen_, seen_;  // the last update's pieces, in order; this one's
  std::unordered_map<const void*, int> lastAt_;
  bool drawnOnce_ = false;
  std::vector<char> covered_;
  std::vector<PixelRect> coveredRects_;  // in pixels
  std::vector<std::uint32_t> indices_;
  std::vector<ImDrawVert> vertices_;
  GLint scaleAt_ = -1, originAt_ = -1, unitAt_ = -1;
  float uniforms_[6] = {};
  std::vector<float> quads_, quadsBefore_;
  int tilesDrawn_ = 0;
};

}  // namespace sc::client
