#include "client/UiLayer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/GlState.h"
#include "client/GlUtil.h"

namespace sc::client {
namespace {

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

const char* kCompositeVs = R"(
layout(location = 0) in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
)";

const char* kCompositeFs = R"(
uniform sampler2D uUi;
out vec4 oColor;
void main() { oColor = texelFetch(uUi, ivec2(gl_FragCoord.xy), 0); }
)";

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

struct Box {
  float x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Box cut(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// Walks every triangle of the lists, in drawing order, in framebuffer pixels.
template <class F>
void eachTriangle(const ImDrawData& d, F&& f) {
  const ImVec2 o = d.DisplayPos, s = d.FramebufferScale;
  for (int l = 0; l < d.CmdListsCount; ++l) {
    const ImDrawList& list = *d.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      const Box clip{(cmd.ClipRect.x - o.x) * s.x, (cmd.ClipRect.y - o.y) * s.y, (cmd.ClipRect.z - o.x) * s.x,
                     (cmd.ClipRect.w - o.y) * s.y};
      if (clip.empty()) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawIdx* idx = &list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
        const ImDrawVert* v[3] = {&list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[0])],
                                  &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[1])],
                                  &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[2])]};
        Box b{std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}),
              std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y})};
        b = {(b.x0 - o.x) * s.x, (b.y0 - o.y) * s.y, (b.x1 - o.x) * s.x, (b.y1 - o.y) * s.y};
        // A pixel is drawn where the triangle covers its centre: widen by one to be sure.
        b = Box{b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1}.cut(clip);
        if (!b.empty()) f(l, cmd, i, v, b, clip);
      }
    }
  }
}

}  // namespace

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

void UiLayer::ensurePrograms() {
  if (drawProgram_) return;
  drawProgram_ = buildProgram("ui layer", kDrawVs, kDrawFs);
  compositeProgram_ = buildProgram("ui composite", kCompositeVs, kCompositeFs);
  for (auto [program, sampler] : {std::pair{drawProgram_, "uTex"}, std::pair{compositeProgram_, "uUi"}}) {
    gl::useProgram(program);
    glUniform1i(glGetUniformLocation(program, sampler), 0);
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  gl::bindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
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
  cols_ = (w + kTile - 1) / kTile;
  rows_ = (h + kTile - 1) / kTile;
  hashes_.assign(static_cast<std::size_t>(cols_ * rows_), 0);
  if (!tex_) glGenTextures(1, &tex_);
  gl::editTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  gl::bindFramebuffer(fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  // Nothing drawn yet: all clear, so the first update draws every tile that has anything.
  gl::clearColor(0, 0, 0, 0);
  gl::enable(GL_SCISSOR_TEST, false);
  glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<UiLayer::PixelRect> UiLayer::rectsOf(const std::vector<char>& marked, int cols, int rows,
                                                 std::size_t most) {
  std::vector<PixelRect> out;
  std::vector<PixelRect> open;  // runs of the row above, still growing down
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

bool UiLayer::sameAsLast(const ImDrawData& d, int w, int h) {
  // Most frames the UI's lists are what they were to the byte: nothing to hash or draw then.
  std::size_t at = 0;
  bool same = w == w_ && h == h_ && !last_.empty();
  auto take = [&](const void* p, std::size_t n) {
    if (same && (at + n > last_.size() || std::memcmp(last_.data() + at, p, n) != 0)) same = false;
    if (!same) {
      last_.resize(at + n);
      std::memcpy(last_.data() + at, p, n);
    }
    at += n;
  };
  const int lists = d.CmdListsCount;
  take(&lists, sizeof lists);
  take(&d.DisplayPos, sizeof d.DisplayPos);
  take(&d.FramebufferScale, sizeof d.FramebufferScale);
  for (int l = 0; l < lists; ++l) {
    const ImDrawList& list = *d.CmdLists[l];
    const int sizes[3] = {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size};
    take(sizes, sizeof sizes);
    take(list.VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(list.VtxBuffer.Size));
    take(list.IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(list.IdxBuffer.Size));
    take(list.CmdBuffer.Data, sizeof(ImDrawCmd) * static_cast<std::size_t>(list.CmdBuffer.Size));
  }
  if (at != last_.size()) {
    same = false;
    last_.resize(at);
  }
  return same;
}

void UiLayer::update(const ImDrawData& d, int w, int h, bool everything) {
  tilesDrawn_ = 0;
  if (w <= 0 || h <= 0) return;
  if (sameAsLast(d, w, h) && !everything) return;
  ensurePrograms();
  ensureTarget(w, h);

  // What touches each tile, in order: a tile whose list is the same as last frame's is left.
  const std::size_t tiles = hashes_.size();
  newHashes_.assign(tiles, 0);
  covered_.assign(tiles, 0);
  auto tileRange = [&](const Box& b, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::clamp(static_cast<int>(std::floor(b.x0)) / kTile, 0, cols_ - 1);
    y0 = std::clamp(static_cast<int>(std::floor(b.y0)) / kTile, 0, rows_ - 1);
    x1 = std::clamp(static_cast<int>(std::ceil(b.x1)) / kTile, 0, cols_ - 1);
    y1 = std::clamp(static_cast<int>(std::ceil(b.y1)) / kTile, 0, rows_ - 1);
  };
  eachTriangle(d, [&](int, const ImDrawCmd& cmd, unsigned, const ImDrawVert* const* v, const Box& b, const Box& clip) {
    std::uint64_t t = mix(0, reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
    for (int k = 0; k < 3; ++k) {
      std::uint64_t a = 0, c = 0;
      std::memcpy(&a, &v[k]->pos, sizeof(a));
      std::memcpy(&c, &v[k]->uv, sizeof(c));
      t = mix(mix(mix(t, a), c), v[k]->col);
    }
    std::uint64_t cl = 0;
    std::memcpy(&cl, &clip, sizeof(cl));
    t = mix(t, cl);
    int x0, y0, x1, y1;
    tileRange(b, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const auto i = static_cast<std::size_t>(y * cols_ + x);
        newHashes_[i] = mix(newHashes_[i] + 1, t);
        covered_[i] = 1;
      }
  });
  std::vector<char> dirty(tiles, 0);
  for (std::size_t i = 0; i < tiles; ++i) {
    dirty[i] = everything || newHashes_[i] != hashes_[i];
    tilesDrawn_ += dirty[i];
  }
  hashes_.swap(newHashes_);
  auto toPixels = [&](std::vector<PixelRect> rs) {
    for (PixelRect& r : rs) {
      r = {r.x * kTile, r.y * kTile, r.w * kTile, r.h * kTile};
      r.w = std::min(r.w, w - r.x);
      r.h = std::min(r.h, h - r.y);
    }
    return rs;
  };
  coveredRects_ = toPixels(rectsOf(covered_, cols_, rows_, 32));
  if (tilesDrawn_ == 0) return;
  draw(d, w, h, toPixels(rectsOf(dirty, cols_, rows_, 12)), false);
}

void UiLayer::drawDirect(const ImDrawData& d, int w, int h) {
  tilesDrawn_ = 0;
  if (w <= 0 || h <= 0) return;
  ensurePrograms();
  ensureTarget(w, h);
  std::fill(hashes_.begin(), hashes_.end(), 0);  // the texture has none of it: drawn whole next time
  coveredRects_.clear();
  last_.clear();
  draw(d, w, h, {PixelRect{0, 0, w, h}}, true);
}

void UiLayer::draw(const ImDrawData& d, int w, int h, const std::vector<PixelRect>& redraw, bool intoWindow) {
  // Every list's vertices in one buffer; per rectangle, the triangles that reach into it.
  std::vector<int> listBase(static_cast<std::size_t>(d.CmdListsCount) + 1, 0);
  for (int l = 0; l < d.CmdListsCount; ++l)
    listBase[static_cast<std::size_t>(l) + 1] = listBase[static_cast<std::size_t>(l)] + d.CmdLists[l]->VtxBuffer.Size;
  struct Run {
    int rect;
    GLuint tex;
    Box scissor;
    std::size_t first, count;
  };
  std::vector<Run> runs;
  indices_.clear();
  for (std::size_t r = 0; r < redraw.size(); ++r) {
    const PixelRect& pr = redraw[r];
    const Box area{static_cast<float>(pr.x), static_cast<float>(pr.y), static_cast<float>(pr.x + pr.w),
                   static_cast<float>(pr.y + pr.h)};
    eachTriangle(d,
                 [&](int l, const ImDrawCmd& cmd, unsigned i, const ImDrawVert* const*, const Box& b, const Box& clip) {
                   if (b.cut(area).empty()) return;
                   const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
                   const Box scissor = clip.cut(area);
                   if (runs.empty() || runs.back().rect != static_cast<int>(r) || runs.back().tex != tex ||
                       std::memcmp(&runs.back().scissor, &scissor, sizeof(Box)) != 0)
                     runs.push_back({static_cast<int>(r), tex, scissor, indices_.size(), 0});
                   const ImDrawList& list = *d.CmdLists[l];
                   const ImDrawIdx* idx = &list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
                   const auto base = static_cast<std::uint32_t>(listBase[static_cast<std::size_t>(l)]) + cmd.VtxOffset;
                   for (int k = 0; k < 3; ++k) indices_.push_back(base + idx[k]);
                   runs.back().count += 3;
                 });
  }

  gl::bindFramebuffer(intoWindow ? 0 : fbo_);
  gl::viewport(0, 0, w, h);
  gl::enable(GL_DEPTH_TEST, false);
  gl::enable(GL_CULL_FACE, false);
  gl::enable(GL_SCISSOR_TEST, true);
  gl::bindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max(1, listBase.back()) * sizeof(ImDrawVert)), nullptr,
               GL_STREAM_DRAW);
  for (int l = 0; l < d.CmdListsCount; ++l)
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(listBase[static_cast<std::size_t>(l)] * sizeof(ImDrawVert)),
                    static_cast<GLsizeiptr>(d.CmdLists[l]->VtxBuffer.Size * sizeof(ImDrawVert)),
                    d.CmdLists[l]->VtxBuffer.Data);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(std::max<std::size_t>(1, indices_.size()) * sizeof(std::uint32_t)),
               indices_.empty() ? nullptr : indices_.data(), GL_STREAM_DRAW);
  gl::useProgram(drawProgram_);
  glUniform2f(glGetUniformLocation(drawProgram_, "uScale"), 2.0f / static_cast<float>(w), 2.0f / static_cast<float>(h));
  glUniform2f(glGetUniformLocation(drawProgram_, "uOrigin"), d.DisplayPos.x, d.DisplayPos.y);
  glUniform2f(glGetUniformLocation(drawProgram_, "uUnit"), d.FramebufferScale.x, d.FramebufferScale.y);
  auto scissor = [&](int x0, int y0, int x1, int y1) { gl::scissor(x0, h - y1, x1 - x0, y1 - y0); };
  // Into a clear texture, colour comes out premultiplied by the coverage the alpha keeps.
  gl::enable(GL_BLEND, true);
  gl::blendEquation(GL_FUNC_ADD);
  gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::clearColor(0, 0, 0, 0);
  std::size_t next = 0;
  for (std::size_t r = 0; r < redraw.size(); ++r) {
    const PixelRect& pr = redraw[r];
    scissor(pr.x, pr.y, pr.x + pr.w, pr.y + pr.h);
    if (!intoWindow) glClear(GL_COLOR_BUFFER_BIT);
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

void UiLayer::composite() {
  if (!tex_ || coveredRects_.empty()) return;
  quads_.clear();
  const float sx = 2.0f / static_cast<float>(w_), sy = 2.0f / static_cast<float>(h_);
  for (const PixelRect& r : coveredRects_) {
    const float x0 = static_cast<float>(r.x) * sx - 1, x1 = static_cast<float>(r.x + r.w) * sx - 1;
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
  gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::useProgram(compositeProgram_);
  gl::bindTexture(0, GL_TEXTURE_2D, tex_);
  gl::bindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(float)), quads_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() / 2));
  gl::enable(GL_BLEND, false);
}

}  // namespace sc::client
