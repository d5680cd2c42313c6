// The README's pictures: the first screen of the demo has no node labels lying over each other in
// the map band. Reads docs/screenshot.png, or the picture KV_PICTURE names (the pictures scenario
// points it at the one scripts/pictures.sh has just made).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/png_read.h"

namespace {

constexpr int kMapTop = 32, kMapBottom = 463;  // pixel rows of the map band
// A node label is one line of the map's 8-pixel text beside its node's marker; anything of the
// node colour taller than that is labels (or a label and a marker) lying over each other.
constexpr int kLabelHeight = 10;

// The default colour of nodes and their labels: palette index 14, EGA colour 62.
std::uint32_t node_colour() { return display::ega_to_rgb(62); }

// Bounding boxes of the node-coloured blobs of the map band, pixels joined across gaps of up to
// two columns (the space between two letters of a label); the heights of those too tall for one
// label.
std::vector<int> stacked_labels(const std::vector<std::uint32_t>& rgb, int w, int h) {
  const std::uint32_t want = node_colour();
  std::vector<int> seen(rgb.size(), 0);
  std::vector<int> tall;
  const auto on = [&](int x, int y) {
    return x >= 0 && x < w && y >= kMapTop && y <= kMapBottom && y < h && rgb[std::size_t(y * w + x)] == want;
  };
  for (int y = kMapTop; y <= kMapBottom && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!on(x, y) || seen[std::size_t(y * w + x)]) continue;
      int top = y, bottom = y;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[std::size_t(y * w + x)] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        top = std::min(top, py), bottom = std::max(bottom, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -3; dx <= 3; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (!on(nx, ny) || seen[std::size_t(ny * w + nx)]) continue;
            seen[std::size_t(ny * w + nx)] = 1;
            stack.push_back({nx, ny});
          }
      }
      if (bottom - top + 1 > kLabelHeight) tall.push_back(bottom - top + 1);
    }
  return tall;
}

void fill(std::vector<std::uint32_t>& rgb, int w, int x0, int y0, int cols, int rows, std::uint32_t c) {
  for (int y = y0; y < y0 + rows; ++y)
    for (int x = x0; x < x0 + cols; ++x) rgb[std::size_t(y * w + x)] = c;
}

TEST(pictures, TwoLabelsOverEachOtherAreFoundOneAloneIsNot) {
  const int w = 640, h = 480;
  std::vector<std::uint32_t> rgb(std::size_t(w * h), 0xAAAAAA);
  fill(rgb, w, 100, 100, 40, 8, node_colour());  // one label
  EXPECT_TRUE(stacked_labels(rgb, w, h).empty());
  fill(rgb, w, 300, 200, 40, 8, node_colour());  // two, the second four rows lower
  fill(rgb, w, 310, 204, 40, 8, node_colour());
  EXPECT_EQ(stacked_labels(rgb, w, h), std::vector<int>{12});
  // Labels in the menu bar or the status line are not the map's.
  std::vector<std::uint32_t> bars(std::size_t(w * h), 0xAAAAAA);
  fill(bars, w, 0, 0, 80, 30, node_colour());
  EXPECT_TRUE(stacked_labels(bars, w, h).empty());
}

TEST(pictures, FirstScreenHasNoNodeLabelsOverEachOther) {
  const char* given = std::getenv("KV_PICTURE");
  const std::string path = given && *given ? given : std::string(KV_SOURCE_DIR) + "/docs/screenshot.png";
  int w = 0, h = 0;
  const auto rgb = display::read_png_rgb(path, w, h);
  ASSERT_FALSE(rgb.empty()) << path;
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_TRUE(stacked_labels(rgb, w, h).empty()) << path;
}

}  // namespace
