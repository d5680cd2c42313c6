/*
 * Checks printing from the description text of a printer to the finished PostScript page. Parsing
 * is tested on plain strings; the set-up tests go through state the kernel keeps between calls: a
 * printer is selected, its mode and page block are read, a print block is handed over, and
 * print_screen sends the page to a port. That state outlives a test, so tests that need a fresh
 * start call gk::terminate. The pages are judged by their text, or rendered by gs and compared
 * with the framebuffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/gk/gk.h"
#include "platform/gk/gs_render.h"

namespace {

namespace fs = std::filesystem;
using gk::testing::have_gs;
using gk::testing::Ppm;
using gk::testing::render;
const fs::path kData = fs::path(KV_SOURCE_DIR) / "data" / "gk";

// The printer descriptions as the desk finds them: on drive D:.
std::string dos_name(const std::string& file) {
  // The drive is mapped on each call, so a name from here resolves whichever test runs first or
  // alone.
  dos::set_drive('D', kData.string());
  return "D:\\" + file;
}

TEST(gk_printer, DescriptionsAreParsedStrictly) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The two good texts show what is tolerated: comments, empty lines, blanks around a value, a
  // carriage return, several modes and a height of -1. Each bad text breaks one rule: a missing
  // name, colour or mode, a wrong count of numbers, a zero or out-of-range value, a stray letter,
  // an unknown key, nine modes, or a name of 50 characters.
  const Case cases[] = {
      {"name A\ncolour no\nmode 300 300 2400 3150\n", true},
      {"# c\n\n  name A B  \r\ncolour yes\nmode 60 72 480 -1\nmode 120 72 960 -1\n", true},
      {"colour no\nmode 300 300 2400 3150\n", false},
      {"name A\nmode 300 300 2400 3150\n", false},
      {"name A\ncolour no\n", false},
      {"name A\ncolour maybe\nmode 300 300 2400 3150\n", false},
      {"name A\ncolour no\nmode 300 300 2400\n", false},
      {"name A\ncolour no\nmode 300 300 2400 3150 7\n", false},
      {"name A\ncolour no\nmode 0 300 2400 3150\n", false},
      {"name A\ncolour no\nmode 300 300 -1 3150\n", false},
      {"name A\ncolour no\nmode 300 300 2400 0\n", false},
      {"name A\ncolour no\nmode 300 300 99999999 3150\n", false},
      {"name A\ncolour no\nmode 3x0 300 2400 3150\n", false},
      {"name A\ncolour no\nmode 300 300 2400 3150\nspeed 3\n", false},
      {"name A\ncolour no\nmode 1 1 1 1\nmode 1 1 1 1\nmode 1 1 1 1\nmode 1 1 1 1\nmode 1 1 1 1\n"
       "mode 1 1 1 1\nmode 1 1 1 1\nmode 1 1 1 1\nmode 1 1 1 1\n", false},
      {"name 12345678901234567890123456789012345678901234567890\ncolour no\nmode 1 1 1 1\n", false},
  };
  for (const Case& c : cases) {
    gk::PrinterDesc d;
    std::string err;
    EXPECT_EQ(gk::parse_printer(c.text, d, err), c.ok) << c.text << " / " << err;
  }
  gk::PrinterDesc d;
  std::string err;
  ASSERT_TRUE(gk::parse_printer("name A B\ncolour yes\nmode 60 72 480 -1\n", d, err));
  // The blank inside the name belongs to it, and a height of -1 is kept as it stands, since the
  // page set-up tests for that very value.
  EXPECT_EQ(d.name, "A B");
  EXPECT_TRUE(d.colour);
  EXPECT_EQ(d.modes[0].max_height, -1);
}

TEST(gk_printer, EveryShippedDriverFileIsValid) {
  int count = 0;
  for (const auto& e : fs::directory_iterator(kData)) {
    if (e.path().extension() != ".PRT") continue;
    ++count;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    gk::PrinterDesc d;
    std::string err;
    EXPECT_TRUE(gk::parse_printer(ss.str(), d, err)) << e.path() << ": " << err;
    // The text was parsed from the host path above; selecting the same file by its DOS name also
    // covers the way through drive D.
    EXPECT_EQ(gk::select_printer(dos_name(e.path().filename().string()).c_str()), gk::kOk) << e.path();
  }
  // Without this count an empty or wrong directory would pass, because the loop would check
  // nothing. It has to change together with the number of .PRT files.
  EXPECT_EQ(count, 27);
}

// The set-up the desk runs: select, count modes, pick the last, read the page block.
TEST(gk_printer, SetUpBlocks) {
  // Drops a printer that an earlier test may have selected, so that the next query is refused.
  gk::terminate();
  std::int16_t info[gk::kInfoWords] = {};
  EXPECT_EQ(gk::printer_info(info), gk::kErrPrinter);
  ASSERT_EQ(gk::select_printer(dos_name("AHDDJET.PRT").c_str()), gk::kOk);
  ASSERT_EQ(gk::printer_info(info), gk::kOk);
  EXPECT_EQ(info[3], 3);
  // The zeroed block brought back the number of modes in word 3. With 1 in that word the call
  // describes the mode whose index is in word 4. Indices start at 0, so with three modes 2 is the
  // last and 3 is refused.
  info[3] = 1;
  info[4] = 2;
  ASSERT_EQ(gk::printer_info(info), gk::kOk);
  EXPECT_EQ(info[0], 300);
  info[4] = 3;
  EXPECT_EQ(gk::printer_info(info), gk::kErrArgument);
  std::int16_t page[gk::kPageWords];
  ASSERT_EQ(gk::printer_page(page), gk::kOk);
  float r = 0;
  // The first two 16-bit words of the page block together hold a float. Copying the bytes avoids
  // reading the array through a pointer of another type.
  std::memcpy(&r, page, sizeof r);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(page[8], 2400);
  EXPECT_EQ(page[9], 3150);
  EXPECT_EQ(page[10], 300);
  EXPECT_EQ(page[11], 300);
  std::int16_t block[gk::kPrintWords];
  std::fill(block, block + gk::kPrintWords, std::int16_t{-1});
  block[0] = 2400, block[1] = 1800, block[2] = 1, block[3] = 1, block[6] = 0, block[7] = 3, block[16] = 0;
  EXPECT_EQ(gk::print_params(block), gk::kErrArgument);  // no mode 3
  block[7] = 2;
  EXPECT_EQ(gk::print_params(block), gk::kOk);
  EXPECT_EQ(gk::select_printer("/nonexistent/AHDDJET.PRT"), gk::kErrFile);
  EXPECT_EQ(gk::print_screen(), gk::kErrPrinter);  // the failed selection dropped the set-up
}

// A screen of 16 x 16 blocks in every colour, so that each output pixel at a quarter of the
// resolution sits well inside one block.
void paint_blocks() {
  // One block to the right adds 1 to the colour and one block down adds 3, so touching blocks
  // differ: block column 2, row 1 has colour 2 + 3 = 5. The mask keeps the index within 0 to 15.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) display::pixel(x, y) = static_cast<std::uint8_t>((x / 16 + 3 * (y / 16)) & 15);
}

// The desk's page set-up with every shipped driver: select, count the modes and take the last,
// read the page block, scale the 640 x 480 screen to the page keeping its proportions, and
// hand the print block over. The page the kernel then writes holds a picture of the screen's
// proportions, turned when the set-up asked for it, inside the page.
TEST(gk_printer, DesksSetUpGivesAPictureOfTheScreensProportions) {
  display::open(display::Backend::Headless);
  int checked = 0;
  for (const auto& e : fs::directory_iterator(kData)) {
    if (e.path().extension() != ".PRT") continue;
    const std::string file = e.path().filename().string();
    // Each driver starts with no selection, so a set-up left by the previous one cannot make this
    // pass succeed.
    gk::terminate();
    ASSERT_EQ(gk::select_printer(dos_name(file).c_str()), gk::kOk) << file;
    std::int16_t info[gk::kInfoWords] = {};
    ASSERT_EQ(gk::printer_info(info), gk::kOk);
    const std::int16_t n = info[3];
    info[3] = 1;
    info[4] = static_cast<std::int16_t>(n - 1);
    ASSERT_EQ(gk::printer_info(info), gk::kOk);
    std::int16_t page[gk::kPageWords];
    ASSERT_EQ(gk::printer_page(page), gk::kOk);
    float r = 0;
    std::memcpy(&r, page, sizeof r);
    const int m1 = page[8], m2 = page[9], p1 = page[10], p2 = page[11];
    const float q = static_cast<float>(p2) / static_cast<float>(p1);
    float W = 640, H = 480;
    // 1 asks for a turned picture, for paper that is taller than wide or has no fixed height; -1
    // keeps it upright.
    const int o = (m1 < m2 || m2 == -1) ? 1 : -1;
    // The commas keep both changes under the one condition: the sides trade places and the ratio
    // is inverted with them.
    if (o == 1) std::swap(W, H), r = 1 / r;
    float X, Y;
    // The picture first takes the full extent of one direction, and shrinks if the other then
    // overflows. For 2400 x 3150 at 300 dots both ways, turned, W is 480, H is 640 and r and q are
    // 1: Y is 3150 and X is 480 * 3150 / 640 = 2362.5, which fits in 2400.
    if (r >= q) {
      Y = m2 == -1 ? 10.0f * p2 : static_cast<float>(m2);
      X = W * r * Y / (H * q);
      if (X > m1) X = static_cast<float>(m1), Y = X * q * H / (W * r);
    } else {
      X = static_cast<float>(m1);
      Y = H * q * X / (W * r);
      if (Y > m2) Y = static_cast<float>(m2), X = Y * r * W / (H * q);
    }
    const auto x = static_cast<std::int16_t>(X), y = static_cast<std::int16_t>(Y);
    std::int16_t block[gk::kPrintWords];
    std::fill(block, block + gk::kPrintWords, std::int16_t{-1});
    // x and y are measured along the paper, while the block wants the screen's width before its
    // height, so a turned picture swaps them back. In the example above the block gets 3150 and
    // then 2362.
    block[0] = o == -1 ? x : y, block[1] = o == -1 ? y : x;
    block[2] = static_cast<std::int16_t>(o), block[3] = 1, block[6] = 0, block[7] = static_cast<std::int16_t>(n - 1),
    block[16] = 0;
    ASSERT_EQ(gk::print_params(block), gk::kOk) << file;
    std::string sent;
    gk::set_printer_port([&](std::string_view data) {
      sent.append(data);
      return true;
    });
    ASSERT_EQ(gk::print_screen(), gk::kOk) << file;
    // The callback refers to sent, which ends with this pass of the loop, so the port must let go
    // of it here.
    gk::set_printer_port(nullptr);
    double bx1, by1, bx2, by2, pw, ph;
    ASSERT_EQ(std::sscanf(sent.c_str() + sent.find("%%BoundingBox:"), "%%%%BoundingBox: %lf %lf %lf %lf", &bx1, &by1,
                          &bx2, &by2), 4);
    ASSERT_EQ(std::sscanf(sent.c_str() + sent.find("/PageSize ["), "/PageSize [%lf %lf]", &pw, &ph), 2);
    const double w = bx2 - bx1, h = by2 - by1;
    // the screen's width runs across the paper upright, along it when turned
    const double along = o == -1 ? w : h, across = o == -1 ? h : w;
    // 640 / 480 is 4 / 3. The tolerance covers the cut to whole dots and the rounding of the box;
    // the bounds below allow one point for the same reason.
    EXPECT_NEAR(along / across, 4.0 / 3.0, 0.02) << file;
    EXPECT_GE(bx1, -1) << file;
    EXPECT_GE(by1, -1) << file;
    EXPECT_LE(bx2, pw + 1) << file;
    EXPECT_LE(by2, ph + 1) << file;
    ++checked;
  }
  EXPECT_EQ(checked, 27);
}

TEST(gk_printer, PostScriptMatchesTheScreen) {
  if (!have_gs()) GTEST_SKIP() << "gs not installed";
  display::open(display::Backend::Headless);
  // The expected colours are looked up after this change, so the page has to follow the palette in
  // force when it is made.
  display::set_palette_register(6, 20);
  paint_blocks();
  struct Case {
    bool colour;
    bool turned;
  };
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    // one point per screen pixel and a page exactly the picture's size
    gk::PrinterDesc d;
    d.name = "TEST";
    d.colour = c.colour;
    d.mode_count = 1;
    d.modes[0] = {72, 72, static_cast<std::int16_t>(c.turned ? 480 : 640), static_cast<std::int16_t>(c.turned ? 640 : 480)};
    std::int16_t block[gk::kPrintWords];
    std::fill(block, block + gk::kPrintWords, std::int16_t{-1});
    block[0] = 640, block[1] = 480, block[2] = c.turned ? 1 : -1, block[3] = 1, block[7] = 0;
    // At 18 dots per inch one output pixel covers 72 / 18 = 4 screen pixels each way, so 640 x 480
    // becomes 160 x 120.
    Ppm p = render(gk::render_postscript(d, block), 18);  // 1/4 scale
    ASSERT_EQ(p.w, c.turned ? 120 : 160);
    ASSERT_EQ(p.h, c.turned ? 160 : 120);
    int mismatches = 0;
    for (int oy = 0; oy < p.h; ++oy)
      for (int ox = 0; ox < p.w; ++ox) {
        // centre of the output pixel in screen pixels
        int sx, sy;
        if (!c.turned) sx = ox * 4 + 2, sy = oy * 4 + 2;
        else sx = (p.h - 1 - oy) * 4 + 2, sy = ox * 4 + 2;  // screen top along the left edge
        // Sample points fall at 2, 6, 10 or 14 within a block. 2 and 14 are skipped, as smoothing
        // near an edge could mix two colours there.
        if (sx % 16 < 3 || sx % 16 > 13 || sy % 16 < 3 || sy % 16 > 13) continue;  // block edges
        std::uint32_t want = display::rgb_of_index(display::pixel(sx, sy));
        if (!c.colour) {
          // The weights add up to 1000 and the 500 rounds to the nearest step, so white stays
          // (255000 + 500) / 1000 = 255.
          unsigned g = ((want >> 16 & 255) * 299 + (want >> 8 & 255) * 587 + (want & 255) * 114 + 500) / 1000;
          want = g << 16 | g << 8 | g;
        }
        std::uint32_t got = p.at(ox, oy);
        auto diff = [](std::uint32_t a, std::uint32_t b, int s) { return std::abs(int(a >> s & 255) - int(b >> s & 255)); };
        if (diff(got, want, 16) > 2 || diff(got, want, 8) > 2 || diff(got, want, 0) > 2) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "colour " << c.colour << " turned " << c.turned;
  }
}

TEST(gk_printer, PrintScreenWritesAPageToThePort) {
  display::open(display::Backend::Headless);
  gk::terminate();
  paint_blocks();
  std::string sent;
  gk::set_printer_port([&](std::string_view data) {
    sent.append(data);
    return true;
  });
  ASSERT_EQ(gk::select_printer(dos_name("AHDCPST.PRT").c_str()), gk::kOk);
  std::int16_t block[gk::kPrintWords];
  std::fill(block, block + gk::kPrintWords, std::int16_t{-1});
  block[0] = 2400, block[1] = 1800, block[2] = -1, block[3] = 1, block[6] = 0, block[7] = 0, block[16] = 0;
  ASSERT_EQ(gk::print_params(block), gk::kOk);
  ASSERT_EQ(gk::print_screen(), gk::kOk);
  // A search from the end that may start at position 0 at the latest can match only at the very
  // beginning.
  EXPECT_EQ(sent.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(sent.find("%%EOF"), std::string::npos);
  if (have_gs()) {
    Ppm p = render(sent, 10);  // letter-width page of 8 inches
    EXPECT_EQ(p.w, 80);
  }
  // A port that returns false has not taken the page, and print_screen must report that.
  gk::set_printer_port([](std::string_view) { return false; });
  EXPECT_EQ(gk::print_screen(), gk::kErrPrinter);
  // the default port: the file KVDESK_PRINTER names, appended to
  gk::set_printer_port(nullptr);
  const std::string path = "gk_print_port_" + std::to_string(getpid()) + ".out";
  // The port appends, so a file left by an earlier run with the same process number would spoil
  // the size check.
  std::remove(path.c_str());
  setenv("KVDESK_PRINTER", path.c_str(), 1);
  ASSERT_EQ(gk::print_screen(), gk::kOk);
  ASSERT_EQ(gk::print_screen(), gk::kOk);
  // sent still holds the one page from the first port, since the refusing port added nothing. Two
  // appended pages must therefore be exactly twice as long.
  EXPECT_EQ(fs::file_size(path), 2 * sent.size());
  // The environment belongs to the whole process, so the name is withdrawn before other tests
  // print.
  unsetenv("KVDESK_PRINTER");
  std::remove(path.c_str());
}

}  // namespace
