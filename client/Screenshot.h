#pragma once
// Reading back the window and writing it as a PNG; pixel statistics to tell a picture from a blank.
#include <cstdint>
#include <string>
#include <vector>

namespace sc::client {

struct PixelImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top
};

// The default framebuffer of the current GL context, width x height.
PixelImage readFramebuffer(int width, int height);
// Writes a PNG; false with a reason when it cannot.
bool writePng(const std::string& path, const PixelImage& img, std::string& error);
bool readPng(const std::string& path, PixelImage& img, std::string& error);

struct PixelStats {
  int distinctColours = 0;   // after quantising each channel to 5 bits
  float commonestShare = 0;  // share of the pixels in the commonest quantised colour
};
PixelStats pixelStats(const PixelImage& img);

}  // namespace sc::client
