/*
 * Builds small PCX files in memory, decodes them and checks the pixels, the refusals and what a
 * form shows of the result. make_pcx encodes raw lines into a complete file, and ega_16 uses it
 * for the four-plane picture that also serves as the sound original for the damaged files and for
 * the files written to disk. The last test carries a decoded picture on into a PictureBox on a
 * form and compares the screen before and after, so it depends on decoding as well as painting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/kit_test_util.h"
#include "platform/kit/pcx.h"

namespace kit {
namespace {

// Writes a PCX file: header, RLE-encoded lines (runs never cross a line), optional 256 palette.
std::vector<std::uint8_t> make_pcx(int w, int h, int bpp, int planes,
                                   const std::vector<std::vector<std::uint8_t>>& lines,
                                   const std::vector<std::uint32_t>& palette) {
  // Bytes 4 to 7 stay 0, so the picture starts at column 0 and row 0, and the last column w - 1
  // stands for a width of w. Two-byte numbers go low byte first. At least one line is required,
  // since the bytes per plane come from lines[0].
  std::vector<std::uint8_t> f(128, 0);
  f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = std::uint8_t(bpp);
  f[8] = std::uint8_t(w - 1), f[9] = std::uint8_t((w - 1) >> 8);
  f[10] = std::uint8_t(h - 1), f[11] = std::uint8_t((h - 1) >> 8);
  f[65] = std::uint8_t(planes);
  const int bpl = int(lines[0].size()) / planes;
  f[66] = std::uint8_t(bpl), f[67] = std::uint8_t(bpl >> 8);
  // The header has room for 16 three-byte colours from byte 16 on; entries not given stay black.
  if (bpp != 8)
    for (std::size_t i = 0; i < palette.size() && i < 16; ++i)
      f[16 + i * 3] = std::uint8_t(palette[i] >> 16), f[17 + i * 3] = std::uint8_t(palette[i] >> 8),
      f[18 + i * 3] = std::uint8_t(palette[i]);
  for (const auto& line : lines)
    for (std::size_t i = 0; i < line.size();) {
      // A run stops at 63 because the count shares its byte with the two top marker bits, leaving
      // six bits for it.
      std::size_t n = 1;
      while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
      // A single byte of 0xC0 or more would read as a count, so it goes out as a run of one: 200
      // becomes 0xC1 0xC8.
      if (n > 1 || line[i] >= 0xC0) f.push_back(std::uint8_t(0xC0 | n));
      f.push_back(line[i]);
      i += n;
    }
  // The tail is the mark and 256 colours whatever the palette's length, 769 bytes in all, so the
  // mark can be found by counting back from the end.
  if (bpp == 8) {
    f.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t c = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : 0;
      f.push_back(std::uint8_t(c >> 16)), f.push_back(std::uint8_t(c >> 8)), f.push_back(std::uint8_t(c));
    }
  }
  return f;
}

// A 16 x 4 EGA picture in four planes: pixel x has colour x.
std::vector<std::uint8_t> ega_16() {
  std::vector<std::vector<std::uint8_t>> lines;
  for (int y = 0; y < 4; ++y) {
    std::vector<std::uint8_t> line(8, 0);  // 4 planes x 2 bytes
    // Bit p of the colour goes to plane p. Pixel 5 (binary 0101) sets bit 0x04 in byte 0 of planes
    // 0 and 2, which are line[0] and line[4].
    for (int x = 0; x < 16; ++x)
      for (int p = 0; p < 4; ++p)
        if (x & (1 << p)) line[std::size_t(p * 2 + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    lines.push_back(line);
  }
  std::vector<std::uint32_t> pal;
  for (int i = 0; i < 16; ++i) pal.push_back(display::ega_to_rgb(display::palette_register(i)));
  return make_pcx(16, 4, 1, 4, lines, pal);
}

class kit_pcx : public test::Screen {};

// One picture and one error string serve every decode here, so each result must fully replace the
// one before.
TEST_F(kit_pcx, DecodesTheLayouts) {
  Picture p;
  std::string err;
  ASSERT_TRUE(pcx_decode(ega_16(), p, err)) << err;
  ASSERT_EQ(p.width, 16);
  // Index 16 + x is the second row, so this also proves that decoding moves on correctly from one
  // line to the next.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(p.pixels[std::size_t(16 + x)], x);
  EXPECT_EQ(pcx_to_screen(p)[5], 5);  // the default palette maps onto itself

  // 8-bit with a 256-colour palette: colour 200 is pure red, colour 3 pure blue.
  std::vector<std::uint32_t> pal(256, 0);
  pal[200] = 0xFF0000, pal[3] = 0x0000FF;
  // The fourth byte only pads the line to an even length and must not turn up among the three
  // pixels. Colour 200 also exercises the run of one.
  ASSERT_TRUE(pcx_decode(make_pcx(3, 1, 8, 1, {{200, 3, 200, 0}}, pal), p, err)) << err;
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{200, 3, 200}));
  const auto screen = pcx_to_screen(p);
  EXPECT_EQ(display::rgb_of_index(screen[0]), 0xAA0000u);  // nearest of the 16: red
  EXPECT_EQ(display::rgb_of_index(screen[1]), 0x0000AAu);

  // 1 bit, one plane, no map: black and white. 2 and 4 bits packed.
  ASSERT_TRUE(pcx_decode(make_pcx(10, 1, 1, 1, {{0xA0, 0x40}}, {}), p, err)) << err;
  // 0xA0 sets pixels 0 and 2; 0x40 in the second byte sets pixel 8 + 1 = 9.
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
  ASSERT_TRUE(pcx_decode(make_pcx(4, 1, 2, 1, {{0x1B, 0}}, {0, 0xFF, 0xFF00, 0xFF0000}), p, err)) << err;
  // 0x1B is 00 01 10 11 in binary, the leftmost pixel in the top bits.
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  ASSERT_TRUE(pcx_decode(make_pcx(3, 1, 4, 1, {{0xF1, 0x20}}, {0}), p, err)) << err;
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{15, 1, 2}));
}

// Most cases are a copy of the good picture with one thing spoilt, so a refusal can be put down to
// that change.
TEST_F(kit_pcx, HostileFilesGiveErrors) {
  const auto good = ega_16();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)});
  auto bad = good;
  bad[0] = 0x0B;
  cases.push_back({"not PCX", bad});
  bad = good;
  // 140 bytes leave 12 after the header: one whole encoded line of 9 bytes and a piece of the
  // second.
  bad.resize(140);
  cases.push_back({"data ends early", bad});
  bad = good;
  bad[10] = 0xFF, bad[11] = 0x7F;
  cases.push_back({"huge height", bad});
  bad = good;
  bad[66] = 1, bad[67] = 0;
  cases.push_back({"line too short for the width", bad});
  bad = good;
  bad[3] = 3;
  cases.push_back({"3 bits per pixel", bad});
  bad = good;
  bad[128] = 0xFF, bad[129] = 0x00;  // a run of 63 in a 8-byte line
  cases.push_back({"run past the line", bad});
  bad = make_pcx(3, 1, 8, 1, {{1, 2, 3, 0}}, {});
  // 769 bytes from the end is the 0x0C that announces the palette.
  bad[bad.size() - 769] = 0;
  cases.push_back({"256 colours without palette mark", bad});
  bad = good;
  bad[8] = 0, bad[9] = 0, bad[4] = 5;
  cases.push_back({"xmax below xmin", bad});
  for (const auto& c : cases) {
    Picture p;
    std::string err;
    EXPECT_FALSE(pcx_decode(c.file, p, err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_TRUE(p.pixels.empty()) << c.what;
  }
}

TEST_F(kit_pcx, LoadsOnlyPlainFilesOfASaneSize) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kit_pcx_load";
  // A pipe left by an interrupted run would make mkfifo fail, so the directory starts empty.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto good = ega_16();
  {
    std::ofstream(dir / "GOOD.PCX", std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                           std::streamsize(good.size()));
    // The block closes this stream before the file is resized. The good picture at its front
    // leaves the size as the reason to refuse it.
    std::ofstream huge(dir / "HUGE.PCX", std::ios::binary);
    huge.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
  }
  fs::resize_file(dir / "HUGE.PCX", kMaxFileBytes + 1);  // sparse: costs no disk
  // Opening a pipe for reading normally blocks until a writer comes, so a loader that opened it
  // first would hang here.
  ASSERT_EQ(::mkfifo((dir / "PIPE.PCX").c_str(), 0600), 0);
  Picture p;
  std::string err;
  EXPECT_TRUE(pcx_load((dir / "GOOD.PCX").string(), p, err)) << err;
  EXPECT_EQ(p.width, 16);
  const char* refused[] = {"MISSING.PCX", "HUGE.PCX", "PIPE.PCX", ""};  // "" is the directory
  for (const char* name : refused) {
    err.clear();
    EXPECT_FALSE(pcx_load((dir / name).string(), p, err)) << name;
    EXPECT_FALSE(err.empty()) << name;
    // p still holds GOOD.PCX when the first refusal comes, so a failed load has to clear the old
    // picture.
    EXPECT_TRUE(p.pixels.empty()) << name;
  }
  fs::remove_all(dir);
}

TEST_F(kit_pcx, PictureWindowShowsPictureOrMessage) {
  // A bigger picture: 16 colour bands, 200 x 96 pixels.
  std::vector<std::vector<std::uint8_t>> lines;
  for (int y = 0; y < 96; ++y) {
    // 200 pixels need 25 bytes per plane; 26 keeps the count even.
    std::vector<std::uint8_t> line(4 * 26, 0);
    for (int x = 0; x < 200; ++x) {
      // Bands are 13 pixels wide and move on by one colour every 24 rows: (14, 1) gives 1 + 0 = 1
      // and (14, 30) gives 1 + 1 = 2, the two pixels checked below.
      const int c = (x / 13 + y / 24) % 16;
      for (int p = 0; p < 4; ++p)
        if (c & (1 << p)) line[std::size_t(p * 26 + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
    lines.push_back(line);
  }
  std::vector<std::uint32_t> pal;
  for (int i = 0; i < 16; ++i) pal.push_back(display::ega_to_rgb(display::palette_register(i)));
  Picture pic;
  std::string err;
  ASSERT_TRUE(pcx_decode(make_pcx(200, 96, 1, 4, lines, pal), pic, err)) << err;

  Form f;
  f.put_text(0, 1, "Version 10.0", 0x1F);
  const int n = f.add_field("", 0, 2, 2);
  f.field(n).funcs = &label_field;
  f.field(n).protect = true;
  auto box = std::make_unique<PictureBox>(8, 30);
  // Moving the unique_ptr leaves the box at its address, so b can still change it after attach.
  PictureBox* b = box.get();
  b->set_picture(pic);
  f.attach(n, std::move(box));
  f.win.border = Border::Single;
  f.win.rows = 11, f.win.cols = 40, f.win.row = 4, f.win.col = 10;
  f.win.attr = f.c_window = 0x1F;
  const auto before = test::snapshot();
  form_paint(f);
  const int x0 = (f.win.inner_col() + 2) * 8, y0 = (f.win.inner_row() + 2) * 16;
  EXPECT_EQ(display::pixel(x0 + 14, y0 + 1), 1);   // second band
  EXPECT_EQ(display::pixel(x0 + 14, y0 + 30), 2);  // one band lower
  EXPECT_TRUE(test::line_has(f.win.inner_row(), f.win.inner_col() + 1, "Version 10.0"));
  test::screenshot("pcx_picture");
  form_hide(f);
  EXPECT_TRUE(test::snapshot() == before);
  b->has_picture = false;
  b->message = " File Not Found ";
  form_paint(f);
  EXPECT_NE(display::screen_text().find(" File Not Found "), std::string::npos);

  // With a single border round it the message stands in the frame's top edge.
  form_hide(f);
  b->border = Border::Single;
  // 6 x 28 plus the frame takes the same 8 x 30 cells as before, which puts the far corner at left
  // + 29, top + 7.
  b->view_rows = 6, b->view_cols = 28;
  form_paint(f);
  const int top = f.win.inner_row() + 2, left = f.win.inner_col() + 2;
  EXPECT_EQ(display::cell(left, top).ch, glyph::TL);
  EXPECT_EQ(display::cell(left + 29, top + 7).ch, glyph::BR);
  // The message has 16 characters and the edge 28 between its corners: 1 + (28 - 16) / 2 = 7.
  EXPECT_TRUE(test::line_has(top, left + 7, " File Not Found "));  // centred in the top edge
  b->set_picture(pic);
  form_paint(f);
  EXPECT_EQ(display::cell(left, top).ch, glyph::TL);
  EXPECT_EQ(display::pixel((left + 1) * 8 + 14, (top + 1) * 16 + 1), 1);  // the picture inside
  EXPECT_EQ(display::screen_text().find("File Not Found"), std::string::npos);
  form_hide(f);
  EXPECT_TRUE(test::snapshot() == before);
}

}  // namespace
}  // namespace kit
