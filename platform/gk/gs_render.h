// For tests: PostScript rendered by Ghostscript into an RGB picture, to compare a printed page
// with the screen it was printed from.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace gk::testing {

// Renders PostScript with Ghostscript into a binary PPM; empty when gs fails.
struct Ppm {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

inline bool have_gs() { return std::system("gs --version > /dev/null 2>&1") == 0; }

inline Ppm render(const std::string& ps, int dpi) {
  // names of this process only: ctest runs the cases in parallel in one directory
  static int serial = 0;
  const std::string stem = "gk_print_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
  const std::string in = stem + ".ps", out = stem + ".ppm";
  std::ofstream(in, std::ios::binary) << ps;
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                    " -sOutputFile=" + out + " " + in + " > /dev/null 2>&1";
  Ppm p;
  if (std::system(cmd.c_str()) != 0) return p;
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  // header fields, each possibly preceded by "#" comment lines
  auto field = [&f]() {
    std::string tok;
    while (f >> tok && tok[0] == '#') std::getline(f, tok);
    return tok;
  };
  magic = field();
  p.w = std::atoi(field().c_str());
  p.h = std::atoi(field().c_str());
  maxval = std::atoi(field().c_str());
  f.get();
  if (magic != "P6" || maxval != 255) return Ppm{};
  p.rgb.resize(static_cast<std::size_t>(p.w) * p.h * 3);
  f.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  std::remove(in.c_str());
  std::remove(out.c_str());
  return p;
}

}  // namespace gk::testing
