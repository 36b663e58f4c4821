/*
 * Paints one square tile of a pattern on the CPU, texel by texel. patternPixels() walks the rows,
 * sample() works out each texel's colour from the two given, and byte() turns its channels into
 * bytes. The grain comes from hashed coordinates and fixed seeds, not from a random generator, so
 * the same pattern and colours give the same bytes each time. Shading may take a channel past 1 on
 * the way; the clamp at the end brings it back.
 */
#include "client/Patterns.h"

#include <algorithm>
#include <cmath>

namespace sc::client {

namespace {

constexpr int N = kPatternSize;

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float rnd(int x, int y, std::uint32_t seed) {
  return static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffff) /
         65535.0f;
}
// Smooth value noise on a lattice of `cells` per tile, wrapping so the tile repeats.
float noise(float u, float v, int cells, std::uint32_t seed) {
  float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Lattice indices wrap, so the right edge blends towards the left one: with 4 cells the last
  // texel has x = 3.98, and its right-hand corner 4 reads corner 0.
  auto at = [&](int i, int j) { return rnd(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  // Smoothstep weights level the slope at the lattice points, where plain linear blending would
  // show creases.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}
float fbm(float u, float v, std::uint32_t seed) {
  // The weights add up to 1, which keeps the result within noise()'s own range of 0 to 1.
  return 0.5f * noise(u, v, 4, seed) + 0.3f * noise(u, v, 8, seed + 1) + 0.2f * noise(u, v, 16, seed + 2);
}
Color mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color sample(Texture::Pattern p, Color a, Color b, int px, int py) {
  const float u = (static_cast<float>(px) + 0.5f) / N, v = (static_cast<float>(py) + 0.5f) / N;
  switch (p) {
    case Texture::Pattern::Solid: return a;
    case Texture::Pattern::Stripes:
      // Four bands a tile, soft edged.
      return mix(a, b, std::fmod(u * 4, 1.0f) < 0.5f ? 0.0f : 1.0f);
    // Integer division gives 0 for the first 64 texels and 1 for the rest, so a tile is 2 by 2
    // squares with `a` at the top left.
    case Texture::Pattern::Checker: return ((px * 2 / N) + (py * 2 / N)) % 2 ? b : a;
    case Texture::Pattern::Bricks: {
      const int rows = 4, cols = 2;
      float y = v * rows;
      int row = static_cast<int>(y);
      float x = u * cols + (row % 2 ? 0.5f : 0.0f);
      int col = static_cast<int>(std::floor(x));
      float fx = x - static_cast<float>(col), fy = y - static_cast<float>(row);
      if (fx < 0.04f || fy < 0.08f) return b;  // mortar
      // Odd rows are shifted half a brick, so col can reach 2; col % cols makes that 0, and the
      // brick cut by the tile's edge gets the same random shade on both sides.
      float k = 0.85f + 0.25f * rnd(col % cols, row, 11) + 0.08f * noise(u, v, 16, 3);
      return shade(a, k);
    }
    case Texture::Pattern::Noise: return mix(a, b, fbm(u, v, 5));
    case Texture::Pattern::Panels: {
      float fx = std::fmod(u * 2, 1.0f), fy = std::fmod(v * 2, 1.0f);
      if (fx < 0.03f || fy < 0.03f) return b;
      bool rivet = (std::abs(fx - 0.1f) < 0.025f || std::abs(fx - 0.9f) < 0.025f) &&
                   (std::abs(fy - 0.1f) < 0.025f || std::abs(fy - 0.9f) < 0.025f);
      if (rivet) return mix(a, b, 0.6f);
      return shade(a, 0.95f + 0.1f * fy);
    }
    case Texture::Pattern::Asphalt: {
      float n = fbm(u, v, 7);
      float speck = rnd(px, py, 9);
      Color c = shade(a, 0.85f + 0.3f * n);
      if (speck > 0.93f) c = mix(c, b, 0.75f);
      return c;
    }
    case Texture::Pattern::Grass: {
      float n = fbm(u, v, 13);
      // Dividing py by 3 gives up to three texels down a column the same value, which draws short
      // upright strokes.
      float blade = rnd(px, py / 3, 17);
      return mix(a, b, 0.6f * n + 0.4f * blade);
    }
    case Texture::Pattern::Windows: {
      // One floor and one bay a tile: facade `a`, glass `b` with a frame and a sill.
      float fx = u, fy = v;
      bool glass = fx > 0.18f && fx < 0.82f && fy > 0.22f && fy < 0.78f;
      if (glass) {
        Color g = mix(b, {1, 1, 1, 1}, 0.3f * (1 - fy));       // sky reflected, lighter at the top
        if (std::abs(fx - 0.5f) < 0.015f) g = shade(a, 0.7f);  // mullion
        return g;
      }
      // The sill begins at 0.78, where the glass stops, and reaches 0.04 further out on each side.
      bool sill = fy >= 0.78f && fy < 0.84f && fx > 0.14f && fx < 0.86f;
      if (sill) return shade(a, 0.75f);
      return shade(a, 0.96f + 0.06f * noise(u, v, 8, 29));
    }
    case Texture::Pattern::Ribbons: {
      // One floor a tile: a band of glass `b` the whole width, mullions across it, and the floor's
      // spandrel `a` above and below.
      if (v > 0.28f && v < 0.8f) {
        if (std::fmod(u * 4, 1.0f) < 0.03f) return shade(a, 0.65f);
        return mix(b, {1, 1, 1, 1}, 0.25f * (0.8f - v));
      }
      return shade(a, 0.94f + 0.08f * noise(u, v, 8, 31) - (v > 0.8f && v < 0.84f ? 0.15f : 0.0f));
    }
  }
  return a;
}

// The clamp has to come first: a brick shaded by 1.18 on a channel of 1 would round to 301, too
// large for a byte.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::vector<std::uint8_t> patternPixels(Texture::Pattern pattern, Color a, Color b) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(N) * N * 4);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      Color c = sample(pattern, a, b, x, y);
      std::size_t i = (static_cast<std::size_t>(y) * N + x) * 4;
      px[i] = byte(c.r);
      px[i + 1] = byte(c.g);
      px[i + 2] = byte(c.b);
      px[i + 3] = byte(c.a);
    }
  return px;
}

}  // namespace sc::client
