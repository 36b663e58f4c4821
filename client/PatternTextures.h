#pragma once
// The game's pattern textures as the layers of one texture array: a frame binds it once and draws
// everything textured in one call, where a texture of its own each would take a call a texture.
// Layer 0 is plain white. Needs a current GL context.
#include "client/Gl.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/Quality.h"
#include "platform/Assets.h"

namespace sc::client {

class PatternTextures {
 public:
  struct Entry {
    Ref<Texture> ref;
    Texture::Pattern pattern = Texture::Pattern::Solid;
    Color a, b;
    float scale = 1;  // metres a tile
    int layer = 0;
    Color average{1, 1, 1, 1};  // what the pattern looks like from afar
  };

  PatternTextures() = default;
  ~PatternTextures();
  PatternTextures(const PatternTextures&) = delete;
  PatternTextures& operator=(const PatternTextures&) = delete;

  // The layer drawn for t; null for no texture or a plain white one. Made on first use.
  const Entry* find(const Texture* t);
  // Compares every texture in use with what its layer was made from, making the layer again where
  // it differs (an edited pattern, or a texture freed and another made at its address). True when
  // anything changed: what was drawn with those layers must be made again. With parts, only the
  // part-th of so many of them.
  bool refresh(int part = 0, int parts = 1);
  // Drops the layers of textures that are gone; true when any was.
  bool forgetGone();
  std::size_t kept() const { return entries_.size(); }
  // The array, with the filtering the quality asks for (applied when it changes).
  GLuint texture(const QualitySettings& q, float maxAnisotropy);
  int layers() const { return static_cast<int>(entries_.size()); }

 private:
  void upload(int layer, const std::vector<std::uint8_t>& pixels);
  void grow(int capacity);
  void make(Entry& e, const Texture& t);

  GLuint tex_ = 0;
  int capacity_ = 0;
  std::unordered_map<const Texture*, Entry> entries_;
  std::vector<int> freeLayers_;
  int nextLayer_ = 1;
  std::vector<std::vector<std::uint8_t>> pixels_;  // each layer's top level, to grow the array
  int filterKey_ = -1;
};

}  // namespace sc::client
