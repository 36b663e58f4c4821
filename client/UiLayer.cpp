/*
 * Keeps the UI in a texture as large as the framebuffer and redraws only the tiles whose contents
 * changed. update turns each piece of the ImGui draw data into a hash and a box of tiles, compares
 * them with those of the last update in lastSeen_, and hands the dirty tiles to draw as a few
 * rectangles. draw clears those rectangles and repaints in them the triangles that reach in, from
 * unchanged pieces too. composite then lays the covered part of the texture over the window, so it
 * belongs after update. drawDirect skips the texture, paints straight into the window and forgets
 * the history, so the next update draws everything.
 */
#include "client/UiLayer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/GlState.h"
#include "client/GlUtil.h"

namespace sc::client {
namespace {

// ImGui's y grows downwards and clip space's upwards, hence 1.0 - p.y. With unit 1, origin 0 and a
// framebuffer of 800 x 600, the point (400, 150) becomes p = (1, 0.5) and lands at (0, 0.5).
const char* kDrawVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScale;   // 2 / framebuffer size
uniform vec2 uOrigin;  // the display's top left, in its own units
uniform vec2 uUnit;    // framebuffer pixels a display unit
out vec2 vUV;
out vec4 vColor;
void main() {
  vec2 p = (aPos - uOrigin) * uUnit * uScale;
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(p.x - 1.0, 1.0 - p.y, 0.0, 1.0);
}
)";

const char* kDrawFs = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUV); }
)";

// composite() computes the corners in clip space already, so they pass through unchanged.
const char* kCompositeVs = R"(
layout(location = 0) in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
)";

// Reads the texel at the window pixel's own position, without filtering or texture coordinates.
// This holds only while the texture is as large as the viewport and the viewport starts at (0, 0).
const char* kCompositeFs = R"(
uniform sampler2D uUi;
out vec4 oColor;
void main() { oColor = texelFetch(uUi, ivec2(gl_FragCoord.xy), 0); }
)";

// A rectangle in floats, with its far edges exclusive. cut may return an inverted box when the two
// do not meet, so test the result with empty() before using it; boxes that only share an edge
// count as not meeting.
struct Box {
  float x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Box cut(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// A piece's triangles, in drawing order, in framebuffer pixels: each with its draw command, its
// first index in the list and its bounding box (cut by the command's clip rectangle).
template <class F>
void eachTriangle(const ImDrawData& d, const UiLayer::Piece& p, F&& f) {
  // Vertices and clip rectangles come in display units: subtracting DisplayPos and multiplying by
  // FramebufferScale gives framebuffer pixels. At scale 2 and origin 0, a clip from 10 to 50
  // becomes 20 to 100.
  const ImVec2 o = d.DisplayPos, s = d.FramebufferScale;
  const ImDrawList& list = *d.CmdLists[p.list];
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback || cmd.ElemCount == 0) continue;
    // A command may span several pieces and a piece several commands, so only the overlap is
    // walked. A piece with indices 30 to 90 and a command of 60 indices from 60 share 60 to 90,
    // which is ten triangles. The piece must begin on a triangle's first index, or the triples
    // would be out of step.
    const auto first = std::max<int>(p.idx0, static_cast<int>(cmd.IdxOffset));
    const auto last = std::min<int>(p.idx1, static_cast<int>(cmd.IdxOffset + cmd.ElemCount));
    if (first >= last) continue;
    const Box clip{(cmd.ClipRect.x - o.x) * s.x, (cmd.ClipRect.y - o.y) * s.y, (cmd.ClipRect.z - o.x) * s.x,
                   (cmd.ClipRect.w - o.y) * s.y};
    if (clip.empty()) continue;
    for (int i = first; i + 2 < last; i += 3) {
      const ImDrawIdx* idx = &list.IdxBuffer[i];
      const ImDrawVert* v[3] = {&list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[0])],
                                &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[1])],
                                &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[2])]};
      Box b{std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}),
            std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y})};
      b = {(b.x0 - o.x) * s.x, (b.y0 - o.y) * s.y, (b.x1 - o.x) * s.x, (b.y1 - o.y) * s.y};
      // A pixel is drawn where the triangle covers its centre: widen by one to be sure.
      b = Box{b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1}.cut(clip);
      if (!b.empty()) f(cmd, i, b, clip);
    }
  }
}

}  // namespace

// Each object is made on first use, so a name may still be zero here. The deletes need the GL
// context to be current.
UiLayer::~UiLayer() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
  for (GLuint p : {drawProgram_, compositeProgram_})
    if (p) glDeleteProgram(p);
  for (GLuint b : {vbo_, ibo_, quadVbo_})
    if (b) glDeleteBuffers(1, &b);
  for (GLuint a : {vao_, quadVao_})
    if (a) glDeleteVertexArrays(1, &a);
}

// Makes the programs and vertex arrays once; drawProgram_ stands as the mark that the rest exists
// too.
void UiLayer::ensurePrograms() {
  if (drawProgram_) return;
  drawProgram_ = buildProgram("ui layer", kDrawVs, kDrawFs);
  compositeProgram_ = buildProgram("ui composite", kCompositeVs, kCompositeFs);
  for (auto [program, sampler] : {std::pair{drawProgram_, "uTex"}, std::pair{compositeProgram_, "uUi"}}) {
    // glUniform1i writes to the program in use, so each one is made current before its sampler is
    // set to texture unit 0.
    gl::useProgram(program);
    glUniform1i(glGetUniformLocation(program, sampler), 0);
  }
  scaleAt_ = glGetUniformLocation(drawProgram_, "uScale");
  originAt_ = glGetUniformLocation(drawProgram_, "uOrigin");
  unitAt_ = glGetUniformLocation(drawProgram_, "uUnit");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  gl::bindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records this element buffer binding. draw relies on it: it binds vao_ and
  // uploads its indices without binding ibo_ again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // The colour is four bytes, normalized so that 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  gl::bindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void UiLayer::ensureTarget(int w, int h) {
  if (tex_ && w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  // Rounded up, so that a partial tile at the right or bottom edge is counted: a width one pixel
  // over a tile gives two columns.
  cols_ = (w + kTile - 1) / kTile;
  rows_ = (h + kTile - 1) / kTile;
  // The old tile boxes belong to another grid and the new texture is empty, so there is nothing
  // left to compare with.
  lastSeen_.clear();
  drawnOnce_ = false;
  if (!tex_) glGenTextures(1, &tex_);
  gl::editTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has one level only. GL's default minifying filter wants mipmaps and would leave it
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  gl::bindFramebuffer(fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  // Nothing drawn yet: all clear, so the first update draws every tile that has anything.
  gl::clearColor(0, 0, 0, 0);
  // glClear obeys the scissor, and a box left from earlier drawing would keep part of the new
  // texture undefined.
  gl::enable(GL_SCISSOR_TEST, false);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Joins marked tiles into rectangles, in tile units, that do not overlap. Each row is cut into
// runs, and a run with the same x and width as one open from the row above makes that one taller.
// Rows 110, 110, 001 give {0, 0, 2, 2} and {2, 2, 1, 1}. More than `most` rectangles collapse into
// their bounding box, which may take in unmarked tiles; that costs some extra drawing but leaves
// the picture the same.
std::vector<UiLayer::PixelRect> UiLayer::rectsOf(const std::vector<char>& marked, int cols, int rows,
                                                 std::size_t most) {
  std::vector<PixelRect> out;
  std::vector<PixelRect> open;  // runs of the row above, still growing down
  // One step past the last row: it has no runs, so whatever is still open is moved to the result.
  for (int y = 0; y <= rows; ++y) {
    std::vector<PixelRect> runs;
    for (int x = 0; y < rows && x < cols;) {
      if (!marked[static_cast<std::size_t>(y * cols + x)]) {
        ++x;
        continue;
      }
      int e = x;
      while (e < cols && marked[static_cast<std::size_t>(y * cols + e)]) ++e;
      runs.push_back({x, y, e - x, 1});
      x = e;
    }
    std::vector<PixelRect> next;
    for (PixelRect& r : runs) {
      auto same = std::find_if(open.begin(), open.end(), [&](const PixelRect& o) { return o.x == r.x && o.w == r.w; });
      if (same != open.end()) {
        ++same->h;
        next.push_back(*same);
        open.erase(same);
      } else next.push_back(r);
    }
    // What remains in open found no run to continue it in this row, so it is finished.
    out.insert(out.end(), open.begin(), open.end());
    open = std::move(next);
  }
  if (out.size() > most) {
    PixelRect all{cols, rows, 0, 0};
    int x1 = 0, y1 = 0;
    for (const PixelRect& r : out) {
      all.x = std::min(all.x, r.x);
      all.y = std::min(all.y, r.y);
      x1 = std::max(x1, r.x + r.w);
      y1 = std::max(y1, r.y + r.h);
    }
    all.w = x1 - all.x;
    all.h = y1 - all.y;
    out = {all};
  }
  return out;
}

// The fallback when the caller gives no pieces: each draw list is one piece, keyed by its pointer.
// One changed vertex then dirties the tiles of the whole list.
std::vector<UiLayer::Piece> UiLayer::wholeLists(const ImDrawData& d) {
  std::vector<Piece> out;
  for (int l = 0; l < d.CmdListsCount; ++l)
    out.push_back({d.CmdLists[l], l, 0, d.CmdLists[l]->VtxBuffer.Size, 0, d.CmdLists[l]->IdxBuffer.Size});
  return out;
}

// What a piece is made of (its vertices, its indices counted from its first vertex, and the
// textures and clip rectangles of its commands) as one number, and the box of its vertices.
UiLayer::Seen UiLayer::see(const ImDrawData& d, const Piece& p, int w, int h) const {
  const ImDrawList& list = *d.CmdLists[p.list];
  // Four lanes, 32 bytes a step: the multiplies of one lane do not wait for another's.
  std::uint64_t lane[4] = {0x811c9dc5ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull};
  // The multiply carries bits upwards only; the shift brings the high ones back down so that they
  // affect the later steps.
  auto step = [](std::uint64_t& h, std::uint64_t v) {
    h = (h ^ v) * 0x100000001b3ull;
    h ^= h >> 29;
  };
  // With ImGui's usual vertex of 20 bytes, three vertices are 60 bytes: one step of 32 over the
  // four lanes, three of 8 into the first, and 4 single bytes into the second.
  auto eat = [&lane, &step](const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      std::uint64_t v[4];
      std::memcpy(v, b + i, 32);
      for (int k = 0; k < 4; ++k) step(lane[k], v[k]);
    }
    for (; i + 8 <= n; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, b + i, 8);
      step(lane[0], v);
    }
    for (; i < n; ++i) step(lane[1], b[i]);
  };
  Box box{1e30f, 1e30f, -1e30f, -1e30f};
  if (p.vtx1 > p.vtx0) {
    eat(&list.VtxBuffer[p.vtx0], sizeof(ImDrawVert) * static_cast<std::size_t>(p.vtx1 - p.vtx0));
    for (int i = p.vtx0; i < p.vtx1; ++i) {
      const ImVec2 v = list.VtxBuffer[i].pos;
      box = {std::min(box.x0, v.x), std::min(box.y0, v.y), std::max(box.x1, v.x), std::max(box.y1, v.y)};
    }
  }
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const auto first = std::max<int>(p.idx0, static_cast<int>(cmd.IdxOffset));
    const auto last = std::min<int>(p.idx1, static_cast<int>(cmd.IdxOffset + cmd.ElemCount));
    if (first >= last) continue;
    // The texture goes in by its id and not by its pixels. When an atlas changes under the same id
    // the hash stays equal, and the caller has to ask for everything.
    const std::uint64_t head[2] = {reinterpret_cast<std::uintptr_t>(cmd.GetTexID()),
                                   static_cast<std::uint64_t>(last - first)};
    eat(head, sizeof head);
    eat(&cmd.ClipRect, sizeof cmd.ClipRect);
    // Indices are hashed relative to the piece's first vertex, so a piece pushed along by others
    // before it still matches. Index 103 of a piece starting at vertex 100 and index 143 of one
    // starting at 140 both count as 3.
    const std::int64_t base = static_cast<std::int64_t>(cmd.VtxOffset) - p.vtx0;
    auto rel = [&](int i) { return static_cast<std::uint64_t>(base + list.IdxBuffer[i]); };
    int i = first;
    for (; i + 4 <= last; i += 4)
      for (int k = 0; k < 4; ++k) step(lane[k], rel(i + k));
    for (; i < last; ++i) step(lane[0], rel(i));
  }
  std::uint64_t hash = lane[0];
  // The lanes are folded in one after the other with a multiply between, so the same values in
  // other lanes give another hash.
  for (int k = 1; k < 4; ++k) hash = (hash ^ lane[k]) * 0x9e3779b97f4a7c15ull;
  const ImVec2 o = d.DisplayPos, s = d.FramebufferScale;
  Seen out;
  out.key = p.key;
  out.hash = hash;
  // A piece without vertices still has the inverted starting box and gets no tiles here; nor does
  // one wholly off the framebuffer.
  if (box.x0 <= box.x1) {
    // In whole tiles: a pixel is drawn where a triangle covers its centre, so widen by one first.
    const float x0 = (box.x0 - o.x) * s.x - 1, y0 = (box.y0 - o.y) * s.y - 1;
    const float x1 = (box.x1 - o.x) * s.x + 1, y1 = (box.y1 - o.y) * s.y + 1;
    if (x1 > 0 && y1 > 0 && x0 < static_cast<float>(w) && y0 < static_cast<float>(h)) {
      out.tx0 = std::clamp(static_cast<int>(std::floor(x0)) / kTile, 0, cols_ - 1);
      out.ty0 = std::clamp(static_cast<int>(std::floor(y0)) / kTile, 0, rows_ - 1);
      out.tx1 = std::clamp(static_cast<int>(std::ceil(x1)) / kTile, 0, cols_ - 1);
      out.ty1 = std::clamp(static_cast<int>(std::ceil(y1)) / kTile, 0, rows_ - 1);
    }
  }
  return out;
}

// `everything` marks each tile dirty whatever the comparison says. A piece's key must stay the
// same from one update to the next for its old contents to be found.
void UiLayer::update(const ImDrawData& d, int w, int h, bool everything, const std::vector<Piece>* given) {
  tilesDrawn_ = 0;
  if (w <= 0 || h <= 0) return;
  ensurePrograms();
  // Must be worked out before ensureTarget, which overwrites w_ and h_ and makes the texture.
  const bool resized = w != w_ || h != h_ || !tex_;
  ensureTarget(w, h);
  const std::vector<Piece> whole = given ? std::vector<Piece>{} : wholeLists(d);
  const std::vector<Piece>& pieces = given ? *given : whole;

  // What each piece is made of against the last update's: the tiles of what changed (where it is
  // and where it was) are drawn again with everything that reaches into them, the rest is kept.
  const std::size_t tiles = static_cast<std::size_t>(cols_ * rows_);
  std::vector<char> dirty(tiles, static_cast<char>(everything || resized || !drawnOnce_));
  covered_.assign(tiles, 0);
  auto mark = [&](std::vector<char>& m, const Seen& p) {
    for (int y = p.ty0; y <= p.ty1; ++y)
      for (int x = p.tx0; x <= p.tx1; ++x) m[static_cast<std::size_t>(y * cols_ + x)] = 1;
  };
  seen_.clear();
  for (const Piece& p : pieces) seen_.push_back(see(d, p, w, h));
  lastAt_.clear();
  // emplace keeps the first entry of a repeated key. The second one stays unmatched and counts as
  // gone, while its successor counts as new, so its tiles are drawn again each update.
  for (std::size_t i = 0; i < lastSeen_.size(); ++i) lastAt_.emplace(lastSeen_[i].key, static_cast<int>(i));
  std::vector<char> matched(lastSeen_.size(), 0);
  int previous = -1;
  bool reordered = false;
  for (const Seen& p : seen_) {
    mark(covered_, p);
    auto it = lastAt_.find(p.key);
    if (it == lastAt_.end() || matched[static_cast<std::size_t>(it->second)]) {
      mark(dirty, p);  // new (or a key given twice)
      continue;
    }
    const Seen& was = lastSeen_[static_cast<std::size_t>(it->second)];
    matched[static_cast<std::size_t>(it->second)] = 1;
    // Matched pieces should come in rising order of their old places. Old A, B, C against new A,
    // C, B reads 0, 2, 1, and the 1 after the 2 shows the change. Pieces merely added or removed
    // keep the order rising.
    reordered = reordered || it->second < previous;
    previous = it->second;
    // Both boxes are marked: the new one to paint the piece, the old one to wipe it from where it
    // was.
    if (was.hash != p.hash || was.tx0 != p.tx0 || was.ty0 != p.ty0 || was.tx1 != p.tx1 || was.ty1 != p.ty1) {
      mark(dirty, p);
      mark(dirty, was);
    }
  }
  for (std::size_t i = 0; i < lastSeen_.size(); ++i)
    if (!matched[i]) mark(dirty, lastSeen_[i]);  // gone
  if (reordered) {
    // What is over what changed: every tile that had or has anything.
    for (const Seen& p : lastSeen_) mark(dirty, p);
    for (const Seen& p : seen_) mark(dirty, p);
  }
  // From here lastSeen_ runs parallel to `pieces`, and draw depends on that to look up a piece's
  // tiles by its index.
  lastSeen_.swap(seen_);
  drawnOnce_ = true;
  for (char c : dirty) tilesDrawn_ += c;
  auto toPixels = [&](std::vector<PixelRect> rs) {
    for (PixelRect& r : rs) {
      // Tiles become pixels, with those at the right and bottom edges cut to the framebuffer.
      r = {r.x * kTile, r.y * kTile, r.w * kTile, r.h * kTile};
      r.w = std::min(r.w, w - r.x);
      r.h = std::min(r.h, h - r.y);
    }
    return rs;
  };
  // Set before the early return below, so composite has its rectangles even when no tile needed
  // drawing.
  coveredRects_ = toPixels(rectsOf(covered_, cols_, rows_, 32));
  if (tilesDrawn_ == 0) return;
  draw(d, w, h, toPixels(rectsOf(dirty, cols_, rows_, 12)), false, pieces);
}

void UiLayer::drawDirect(const ImDrawData& d, int w, int h, const std::vector<Piece>* given) {
  tilesDrawn_ = 0;
  if (w <= 0 || h <= 0) return;
  ensurePrograms();
  ensureTarget(w, h);
  drawnOnce_ = false;  // the texture has none of it: drawn whole next time
  lastSeen_.clear();
  // With no covered rectangles composite() returns at once, so the UI is not laid over the window
  // a second time.
  coveredRects_.clear();
  draw(d, w, h, {PixelRect{0, 0, w, h}}, true, given ? *given : wholeLists(d));
}

void UiLayer::draw(const ImDrawData& d, int w, int h, const std::vector<PixelRect>& redraw, bool intoWindow,
                   const std::vector<Piece>& pieces) {
  // The vertices of the pieces that reach into a rectangle, end to end in one buffer; per
  // rectangle, those of their triangles that reach into it.
  const ImVec2 o = d.DisplayPos, s = d.FramebufferScale;
  // One draw call: consecutive indices that share a rectangle, a texture and a scissor box.
  struct Run {
    int rect;
    GLuint tex;
    Box scissor;
    std::size_t first, count;
  };
  std::vector<Run> runs;
  indices_.clear();
  vertices_.clear();
  // -1 means not copied yet. A piece that reaches into several rectangles is copied once and
  // indexed from each.
  std::vector<int> base(pieces.size(), -1);  // where each piece's vertices went
  for (std::size_t r = 0; r < redraw.size(); ++r) {
    const PixelRect& pr = redraw[r];
    const Box area{static_cast<float>(pr.x), static_cast<float>(pr.y), static_cast<float>(pr.x + pr.w),
                   static_cast<float>(pr.y + pr.h)};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Piece& p = pieces[k];
      // drawDirect has emptied lastSeen_ and paints the whole window, so this test serves only the
      // texture.
      if (k < lastSeen_.size() && !intoWindow) {
        // Whole tiles of the piece's box: a rectangle clear of them has none of its triangles.
        const Seen& b = lastSeen_[k];
        if (b.tx0 > b.tx1 || (b.tx1 + 1) * kTile <= pr.x || b.tx0 * kTile >= pr.x + pr.w ||
            (b.ty1 + 1) * kTile <= pr.y || b.ty0 * kTile >= pr.y + pr.h)
          continue;
      }
      const ImDrawList& list = *d.CmdLists[p.list];
      eachTriangle(d, p, [&](const ImDrawCmd& cmd, int i, const Box& b, const Box& clip) {
        if (b.cut(area).empty()) return;
        if (base[k] < 0) {
          base[k] = static_cast<int>(vertices_.size());
          vertices_.insert(vertices_.end(), &list.VtxBuffer[p.vtx0], &list.VtxBuffer[p.vtx0] + (p.vtx1 - p.vtx0));
        }
        const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
        const Box scissor = clip.cut(area);
        // Only the last run may be extended. Triangles thus keep their order and later widgets
        // stay on top, while neighbouring pieces with the same texture and clip still share a draw
        // call.
        if (runs.empty() || runs.back().rect != static_cast<int>(r) || runs.back().tex != tex ||
            std::memcmp(&runs.back().scissor, &scissor, sizeof(Box)) != 0)
          runs.push_back({static_cast<int>(r), tex, scissor, indices_.size(), 0});
        const ImDrawIdx* idx = &list.IdxBuffer[i];
        // Moves an index from its list to the shared buffer: for a piece from vertex 100 copied to
        // 200, index 105 with no command offset becomes 205. 32 bits, because the pieces together
        // may outgrow ImGui's own index type.
        for (int k3 = 0; k3 < 3; ++k3)
          indices_.push_back(static_cast<std::uint32_t>(base[k] + static_cast<int>(cmd.VtxOffset + idx[k3]) - p.vtx0));
        runs.back().count += 3;
      });
    }
  }

  gl::bindFramebuffer(intoWindow ? 0 : fbo_);
  gl::viewport(0, 0, w, h);
  gl::enable(GL_DEPTH_TEST, false);
  gl::enable(GL_CULL_FACE, false);
  gl::enable(GL_SCISSOR_TEST, true);
  gl::bindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Both buffers may be empty, as when a widget vanished and its tiles need only clearing; they
  // are still given room for one element.
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(std::max<std::size_t>(1, vertices_.size()) * sizeof(ImDrawVert)),
               vertices_.empty() ? nullptr : vertices_.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(std::max<std::size_t>(1, indices_.size()) * sizeof(std::uint32_t)),
               indices_.empty() ? nullptr : indices_.data(), GL_STREAM_DRAW);
  gl::useProgram(drawProgram_);
  const float uniforms[6] = {2.0f / static_cast<float>(w), 2.0f / static_cast<float>(h), o.x, o.y, s.x, s.y};
  // A program keeps its uniforms between uses, so they are sent only when the size, origin or
  // scale differs from the last sent.
  if (std::memcmp(uniforms, uniforms_, sizeof uniforms) != 0) {
    std::memcpy(uniforms_, uniforms, sizeof uniforms);
    glUniform2f(scaleAt_, uniforms[0], uniforms[1]);
    glUniform2f(originAt_, uniforms[2], uniforms[3]);
    glUniform2f(unitAt_, uniforms[4], uniforms[5]);
  }
  // Takes y from the top, while GL counts it from the bottom: in a height of 600, rows 0 to 64
  // become y 536 with height 64.
  auto scissor = [&](int x0, int y0, int x1, int y1) { gl::scissor(x0, h - y1, x1 - x0, y1 - y0); };
  // Into a clear texture, colour comes out premultiplied by the coverage the alpha keeps.
  gl::enable(GL_BLEND, true);
  gl::blendEquation(GL_FUNC_ADD);
  // Alpha has its own source factor, GL_ONE. White at alpha 0.5 over a clear texel stores colour
  // 0.5 and alpha 0.5; with GL_SRC_ALPHA there too, the alpha would come out as 0.25.
  gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::clearColor(0, 0, 0, 0);
  std::size_t next = 0;
  for (std::size_t r = 0; r < redraw.size(); ++r) {
    const PixelRect& pr = redraw[r];
    scissor(pr.x, pr.y, pr.x + pr.w, pr.y + pr.h);
    // The clear is held to this rectangle by the scissor just set, so kept tiles survive. In the
    // window it would wipe the scene under the UI.
    if (!intoWindow) glClear(GL_COLOR_BUFFER_BIT);
    // Runs were gathered rectangle by rectangle, so a single cursor walks them all; a rectangle
    // without runs is just cleared.
    for (; next < runs.size() && runs[next].rect == static_cast<int>(r); ++next) {
      const Run& run = runs[next];
      // Whole pixels: a pixel belongs to the scissor box its centre is in.
      scissor(static_cast<int>(std::floor(run.scissor.x0 + 0.5f)), static_cast<int>(std::floor(run.scissor.y0 + 0.5f)),
              static_cast<int>(std::floor(run.scissor.x1 + 0.5f)), static_cast<int>(std::floor(run.scissor.y1 + 0.5f)));
      gl::bindTexture(0, GL_TEXTURE_2D, run.tex);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(run.first * sizeof(std::uint32_t)));
    }
  }
  gl::enable(GL_SCISSOR_TEST, false);
  gl::enable(GL_BLEND, false);
  gl::bindFramebuffer(0);
  gl::viewport(0, 0, w, h);
}

// The early return comes before the swap, so quads_ goes on describing what the vertex buffer
// holds.
void UiLayer::composite() {
  if (!tex_ || coveredRects_.empty()) return;
  quadsBefore_.swap(quads_);
  quads_.clear();
  const float sx = 2.0f / static_cast<float>(w_), sy = 2.0f / static_cast<float>(h_);
  for (const PixelRect& r : coveredRects_) {
    const float x0 = static_cast<float>(r.x) * sx - 1, x1 = static_cast<float>(r.x + r.w) * sx - 1;
    // The row at the top of the UI is at the top of the texture as GL sees it, so y is flipped
    // here just as draw flipped it. In a height of 600, r.y = 150 gives 0.5.
    const float y0 = 1 - static_cast<float>(r.y) * sy, y1 = 1 - static_cast<float>(r.y + r.h) * sy;
    quads_.insert(quads_.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  gl::bindFramebuffer(0);
  gl::viewport(0, 0, w_, h_);
  gl::enable(GL_DEPTH_TEST, false);
  gl::enable(GL_CULL_FACE, false);
  gl::enable(GL_SCISSOR_TEST, false);
  gl::enable(GL_BLEND, true);
  gl::blendEquation(GL_FUNC_ADD);
  // The texture's colour is already multiplied by its alpha, so it is added as it is. The stored
  // 0.5 white at alpha 0.5 over a background of 0.2 gives 0.5 + 0.5 * 0.2 = 0.6.
  gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::useProgram(compositeProgram_);
  gl::bindTexture(0, GL_TEXTURE_2D, tex_);
  gl::bindVertexArray(quadVao_);
  if (quads_ != quadsBefore_) {  // the buffer keeps the last frame's squares
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(float)), quads_.data(),
                 GL_STREAM_DRAW);
  }
  // Two floats a vertex: each rectangle is 12 floats, or six vertices in two triangles.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() / 2));
  gl::enable(GL_BLEND, false);
}

}  // namespace sc::client
