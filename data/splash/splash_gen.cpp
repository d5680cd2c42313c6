// Draws the desk's splash picture, a 640 x 480 16-colour street map with a delivery route and
// the product name, and writes it as a PCX file (4 bit planes, run-length encoded). The desk
// shows the picture's top-left part in its splash window, so the motif sits there.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;
enum : std::uint8_t { Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGrey, DarkGrey,
                      LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White };

// The standard EGA colours, as the header's 16-colour palette carries them.
constexpr std::uint8_t kPalette[16][3] = {
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170},
    {170, 85, 0}, {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

struct Canvas {
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(std::size_t(kW) * kH, Blue);
  void set(int x, int y, std::uint8_t c) {
    if (x >= 0 && x < kW && y >= 0 && y < kH) px[std::size_t(y) * kW + std::size_t(x)] = c;
  }
  void bar(int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  void line(int x0, int y0, int x1, int y1, std::uint8_t c, int width) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      bar(x0 - width / 2, y0 - width / 2, x0 + width / 2, y0 + width / 2, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
};

// Block letters, 5 x 7, one row a byte (bit 4 the left column).
constexpr std::array<std::array<std::uint8_t, 7>, 6> kLetters = {{
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},  // N
}};

void word(Canvas& c, int x, int y, int scale) {
  const int order[] = {0, 1, 2, 3, 4, 5};  // K A R V E N
  for (int i : order) {
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 5; ++col)
        if (kLetters[std::size_t(i)][std::size_t(r)] & (0x10 >> col)) {
          c.bar(x + col * scale + 2, y + r * scale + 2, x + (col + 1) * scale + 1, y + (r + 1) * scale + 1, Black);
          c.bar(x + col * scale, y + r * scale, x + (col + 1) * scale - 1, y + (r + 1) * scale - 1, Yellow);
        }
    x += 6 * scale;
  }
}

void draw(Canvas& c) {
  // Blocks of the street grid, with a river and two highways crossing it.
  for (int x = 0; x < kW; x += 40) c.line(x, 0, x, kH - 1, DarkGrey, 1);
  for (int y = 0; y < kH; y += 32) c.line(0, y, kW - 1, y, DarkGrey, 1);
  for (int x = 0; x < kW; ++x) {
    const int y = 200 + (x % 160 < 80 ? x % 80 : 80 - x % 80) / 2;
    c.bar(x, y, x, y + 10, LightBlue);
  }
  c.line(0, 60, kW - 1, 300, LightGrey, 5);
  c.line(120, 0, 260, kH - 1, LightGrey, 5);
  // A delivery route from the depot through its stops.
  const int stops[][2] = {{60, 230}, {100, 170}, {170, 150}, {240, 180}, {300, 140}, {330, 210},
                          {280, 240}, {200, 235}, {60, 230}};
  for (std::size_t i = 0; i + 1 < sizeof stops / sizeof stops[0]; ++i)
    c.line(stops[i][0], stops[i][1], stops[i + 1][0], stops[i + 1][1], LightRed, 3);
  for (const auto& s : stops) c.bar(s[0] - 4, s[1] - 4, s[0] + 4, s[1] + 4, White);
  c.bar(52, 222, 68, 238, LightGreen);  // the depot
  word(c, 24, 24, 9);
}

void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t(v >> 8));
}

void encode_line(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(std::uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

std::vector<std::uint8_t> pcx(const Canvas& c) {
  constexpr int kPlanes = 4, kBytesPerLine = kW / 8;
  std::vector<std::uint8_t> out;
  out.push_back(10);  // manufacturer
  out.push_back(5);   // version
  out.push_back(1);   // run-length encoding
  out.push_back(1);   // bits per pixel and plane
  put16(out, 0), put16(out, 0), put16(out, kW - 1), put16(out, kH - 1);
  put16(out, 72), put16(out, 72);
  for (const auto& rgb : kPalette) out.insert(out.end(), rgb, rgb + 3);
  out.push_back(0);
  out.push_back(kPlanes);
  put16(out, kBytesPerLine);
  put16(out, 1);  // colour palette
  put16(out, kW), put16(out, kH);
  out.resize(128, 0);
  std::vector<std::uint8_t> line(kBytesPerLine);
  for (int y = 0; y < kH; ++y) {
    for (int plane = 0; plane < kPlanes; ++plane) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < kW; ++x)
        if (c.px[std::size_t(y) * kW + std::size_t(x)] & (1 << plane)) line[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
      encode_line(out, line);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: splash_gen OUTPUT.PCX\n");
    return 2;
  }
  Canvas c;
  draw(c);
  const std::vector<std::uint8_t> bytes = pcx(c);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "splash_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
