// Test support: reads a PNG back as 0xRRGGBB values, to compare a saved screen picture with
// another picture of the screen.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace display {

// The picture's pixels row by row; empty when the file cannot be read as a PNG.
inline std::vector<std::uint32_t> read_png_rgb(const std::string& path, int& width, int& height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) return {};
  width = int(img.width), height = int(img.height);
  std::vector<std::uint32_t> rgb(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = std::uint32_t(bytes[3 * i]) << 16 | std::uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return rgb;
}

}  // namespace display
