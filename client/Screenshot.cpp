/*
 * Copies the default framebuffer into memory, moves such pictures to and from PNG files through
 * stb, and counts coarse colours. PixelImage links the functions: three bytes a pixel, no padding
 * between rows, so its size must match width x height x 3. The PNG functions return false and fill
 * error on failure, and leave error alone on success.
 */
#include "client/Screenshot.h"

#include "client/Gl.h"
#include "client/GlState.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace sc::client {

PixelImage readFramebuffer(int width, int height) {
  PixelImage img;
  img.width = width;
  img.height = height;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The row arithmetic below expects no padding. With an alignment of 8, a 3 pixel row of 12 bytes
  // would take 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  gl::forget();  // the read binding moved behind the kept state
  img.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src =
        rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;  // GL rows are bottom up
    std::uint8_t* dst = img.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[x * 3] = src[x * 4];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return img;
}

bool writePng(const std::string& path, const PixelImage& img, std::string& error) {
  if (img.width <= 0 || img.height <= 0) {
    error = "nothing to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), img.width, img.height, 3, img.rgb.data(), img.width * 3)) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

bool readPng(const std::string& path, PixelImage& img, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 3 makes stb convert grey or alpha files to RGB; n still receives the file's own
  // channel count. On failure img is left as it was.
  unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!p) {
    error = "cannot read '" + path + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return false;
  }
  img.width = w;
  img.height = h;
  img.rgb.assign(p, p + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(p);
  return true;
}

PixelStats pixelStats(const PixelImage& img) {
  std::unordered_map<std::uint32_t, int> counts;
  const std::size_t n = static_cast<std::size_t>(img.width) * img.height;
  for (std::size_t i = 0; i < n; ++i) {
    // Dropping the low 3 bits merges near shades: (255, 128, 0) becomes 31, 16, 0 and packs to
    // 32256.
    std::uint32_t k = (static_cast<std::uint32_t>(img.rgb[i * 3] >> 3) << 10) |
                      (static_cast<std::uint32_t>(img.rgb[i * 3 + 1] >> 3) << 5) | (img.rgb[i * 3 + 2] >> 3);
    ++counts[k];
  }
  PixelStats s;
  s.distinctColours = static_cast<int>(counts.size());
  int top = 0;
  for (auto& [k, c] : counts) top = std::max(top, c);
  s.commonestShare = n ? static_cast<float>(top) / static_cast<float>(n) : 0;
  return s;
}

}  // namespace sc::client
