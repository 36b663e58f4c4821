/*
 * Keeps a single GL texture array in which each texture asked for, unless plain white, has a layer
 * of its own. On a miss find() calls make(), which paints the pattern, averages its colour, picks
 * a layer and uploads it, growing the array first when the layer does not fit. The copies in
 * pixels_ let a new array be filled again, an empty one marking a layer with nothing to upload.
 * refresh() and forgetGone() give layers back through freeLayers_.
 */
#include "client/PatternTextures.h"

#include <algorithm>

#include "client/GlState.h"
#include "client/GlUtil.h"
#include "client/Patterns.h"

namespace sc::client {

namespace {

// Counts the full size as well as each halving down to 1: a side of 128 gives 8 levels.
int levelsOf(int side) {
  int n = 1;
  while ((side >>= 1) > 0) ++n;
  return n;
}

bool plainWhite(const Texture& t) { return t.pattern == Texture::Pattern::Solid && t.colorA == Color{1, 1, 1, 1}; }

}  // namespace

PatternTextures::~PatternTextures() {
  if (tex_) glDeleteTextures(1, &tex_);
}

void PatternTextures::grow(int capacity) {
  // A new array as large as asked, every layer there was uploaded into it again at its place.
  if (tex_) glDeleteTextures(1, &tex_);
  gl::forget();
  glGenTextures(1, &tex_);
  gl::editTexture(GL_TEXTURE_2D_ARRAY, tex_);
  const int levels = levelsOf(kPatternSize);
  for (int l = 0; l < levels; ++l) {
    const int s = kPatternSize >> l;
    glTexImage3D(GL_TEXTURE_2D_ARRAY, l, GL_RGBA8, s, s, capacity, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  capacity_ = capacity;
  // Filters belong to the texture object, so the new one starts with GL's defaults; -1 matches no
  // key and makes texture() set them again.
  filterKey_ = -1;
  pixels_.resize(static_cast<std::size_t>(capacity));
  if (pixels_[0].empty()) pixels_[0].assign(static_cast<std::size_t>(kPatternSize) * kPatternSize * 4, 255);
  for (int layer = 0; layer < capacity; ++layer)
    if (!pixels_[static_cast<std::size_t>(layer)].empty()) upload(layer, pixels_[static_cast<std::size_t>(layer)]);
}

void PatternTextures::upload(int layer, const std::vector<std::uint8_t>& pixels) {
  pixels_[static_cast<std::size_t>(layer)] = pixels;
  gl::editTexture(GL_TEXTURE_2D_ARRAY, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto levels = mipChain(pixels.data(), kPatternSize);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const int s = kPatternSize >> l;
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(l), 0, 0, layer, s, s, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    levels[l].data());
  }
}

void PatternTextures::make(Entry& e, const Texture& t) {
  e.ref = Ref<Texture>(const_cast<Texture*>(&t));
  e.pattern = t.pattern;
  e.a = t.colorA;
  e.b = t.colorB;
  e.scale = t.scale > 0.01f ? t.scale : 1.0f;
  const auto px = patternPixels(t.pattern, t.colorA, t.colorB);
  double sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < px.size(); ++i) sum[i % 4] += px[i];
  const double n = static_cast<double>(px.size() / 4) * 255.0;
  e.average = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n),
               static_cast<float>(sum[3] / n)};
  // Layer 0 is the white one, so 0 here means none given yet; an entry made again keeps its layer.
  if (e.layer == 0) {
    if (!freeLayers_.empty()) {
      e.layer = freeLayers_.back();
      freeLayers_.pop_back();
    } else {
      e.layer = nextLayer_++;
    }
  }
  // Doubling keeps regrowth rare: layer 8 at capacity 8 gives max(8, 16, 9) = 16. It has to come
  // before upload(), which writes to pixels_ and the array at that layer.
  if (!tex_ || e.layer >= capacity_) grow(std::max({8, capacity_ * 2, e.layer + 1}));
  upload(e.layer, px);
}

const PatternTextures::Entry* PatternTextures::find(const Texture* t) {
  if (!t || plainWhite(*t)) return nullptr;
  // Colours are not compared here, so an edited pattern keeps its old layer until refresh()
  // reaches it. The pointer returned lasts until refresh() or forgetGone() erases the entry.
  auto it = entries_.find(t);
  if (it != entries_.end() && it->second.ref.tryGet() == t) return &it->second;
  Entry& e = entries_[t];  // new, or another texture at a freed one's address: its layer made again
  make(e, *t);
  return &e;
}

bool PatternTextures::refresh(int part, int parts) {
  bool changed = false;
  int k = 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++k) {
    Entry& e = it->second;
    // k counts the entries passed, erased ones too: part 1 of 4 looks at positions 1, 5, 9 and so
    // on.
    if (parts > 1 && k % parts != part) {
      ++it;
      continue;
    }
    const Texture* t = e.ref.tryGet();
    if (!t || t != it->first || plainWhite(*t)) {
      // Gone (or plain white now): its layer is free for another.
      freeLayers_.push_back(e.layer);
      pixels_[static_cast<std::size_t>(e.layer)].clear();
      it = entries_.erase(it);
      changed = true;
      continue;
    }
    // The same fallback as in make(): without it a scale of 0, stored as 1, would differ at each
    // check and be made again every time.
    const float scale = t->scale > 0.01f ? t->scale : 1.0f;
    if (e.pattern != t->pattern || !(e.a == t->colorA) || !(e.b == t->colorB) || e.scale != scale) {
      make(e, *t);
      changed = true;
    }
    ++it;
  }
  return changed;
}

bool PatternTextures::forgetGone() {
  // Edited textures stay, as refresh() sees to those. The layer is noted inside the predicate
  // because the entry is destroyed once it returns true.
  return std::erase_if(entries_, [&](const auto& e) {
           if (e.second.ref.tryGet() == e.first) return false;
           freeLayers_.push_back(e.second.layer);
           pixels_[static_cast<std::size_t>(e.second.layer)].clear();
           return true;
         }) > 0;
}

GLuint PatternTextures::texture(const QualitySettings& q, float maxAnisotropy) {
  if (!tex_) grow(8);
  // One bit a setting: mipmaps and bilinear without trilinear make 1 + 4 = 5, which picks
  // GL_LINEAR_MIPMAP_NEAREST below.
  const int key = (q.mipmaps ? 1 : 0) | (q.trilinear ? 2 : 0) | (q.bilinear ? 4 : 0);
  if (key != filterKey_) {
    filterKey_ = key;
    gl::editTexture(GL_TEXTURE_2D_ARRAY, tex_);
    // The nearest texel costs a software rasteriser a quarter of a filtered one.
    const bool b = q.bilinear;
    const GLint minFilter = !q.mipmaps    ? (b ? GL_LINEAR : GL_NEAREST)
                            : q.trilinear ? GL_LINEAR_MIPMAP_LINEAR
                            : b           ? GL_LINEAR_MIPMAP_NEAREST
                                          : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, b ? GL_LINEAR : GL_NEAREST);
    // Slanted roads and facades stay sharp instead of blurring (an extension nearly everywhere,
    // WebGL 2 too).
    if (maxAnisotropy > 1)
      glTexParameterf(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                      q.trilinear ? std::min(4.0f, maxAnisotropy) : 1.0f);
  }
  return tex_;
}

}  // namespace sc::client
