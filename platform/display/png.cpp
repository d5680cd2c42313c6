// The screen as a PNG picture: the framebuffer through the palette, without the pointer.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/display/display.h"

namespace display {

bool save_png(const std::string& host_path) {
  std::vector<png_byte> rgb(std::size_t(kWidth) * kHeight * 3);
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = rgb_of_index(std::uint8_t(i));
  const std::uint8_t* fb = framebuffer();
  for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; ++i) {
    const std::uint32_t c = lut[fb[i] & 15];
    rgb[3 * i] = png_byte(c >> 16), rgb[3 * i + 1] = png_byte(c >> 8), rgb[3 * i + 2] = png_byte(c);
  }
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = rgb.data() + std::size_t(y) * kWidth * 3;

  std::FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  // libpng reports write errors by jumping back here; nothing with a destructor is created
  // between this point and the calls that may jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(host_path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    std::remove(host_path.c_str());
    return false;
  }
  return true;
}

}  // namespace display
