// Any bytes as a PCX file: a picture of the size its header gives, or a refusal that says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  kit::Picture p;
  std::string error;
  if (!kit::pcx_decode(file, p, error)) {
    if (error.empty() || !p.pixels.empty()) __builtin_trap();
    return 0;
  }
  if (p.width < 1 || p.height < 1 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height)) __builtin_trap();
  for (std::uint8_t v : p.pixels)
    if (v >= p.palette.size()) __builtin_trap();
  const std::vector<std::uint8_t> screen = kit::pcx_to_screen(p);
  if (screen.size() != p.pixels.size()) __builtin_trap();
  for (std::uint8_t v : screen)
    if (v > 15) __builtin_trap();
  return 0;
}
