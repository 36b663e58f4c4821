#pragma once
// Pixels of the game's procedural textures: a pattern in two colours, one tile of it. The renderer
// repeats a tile every `Texture::scale` metres of the surface.
#include <cstdint>
#include <vector>

#include "platform/Assets.h"

namespace sc::client {

inline constexpr int kPatternSize = 128;

// RGBA8, kPatternSize x kPatternSize, rows from the top; tiles seamlessly.
std::vector<std::uint8_t> patternPixels(Texture::Pattern pattern, Color a, Color b);

}  // namespace sc::client
