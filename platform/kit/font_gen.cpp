// Build-time generator: reads a PC screen font (PSF1 or PSF2, optionally gzip-compressed) and
// writes the 256 glyphs of code page 437, in code-page order, as a C++ table.
//
// The console font orders its glyphs as it likes; its Unicode table says which character each
// glyph draws. We look every code-page-437 character up by its Unicode code point so the screen
// shows the bytes the desk writes, whatever order the font uses.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/display/cp437.h"

namespace {


int fail(const char* what) {
  std::fprintf(stderr, "font_gen: %s\n", what);
  return 1;
}

// Decodes one UTF-8 sequence at p (bounded by end); returns 0xFFFFFFFF on a bad sequence.
std::uint32_t utf8(const std::uint8_t*& p, const std::uint8_t* end) {
  std::uint8_t c = *p++;
  int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0) return 0xFFFFFFFF;
  std::uint32_t v = more == 0 ? c : c & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFFFFFF;
    v = (v << 6) | (*p++ & 0x3F);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: font_gen font.psf[.gz] out.cpp");
  gzFile in = gzopen(argv[1], "rb");
  if (!in) return fail("cannot open the font");
  std::vector<std::uint8_t> data;
  std::uint8_t buf[4096];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  gzclose(in);

  std::size_t glyphs = 0, charsize = 0, height = 0, width = 8, offset = 0;
  bool has_table = false, psf2 = false;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
           std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
  };
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    glyphs = (data[2] & 1) ? 512 : 256;
    has_table = (data[2] & 6) != 0;
    charsize = height = data[3];
    offset = 4;
  } else if (data.size() >= 32 && u32(0) == 0x864AB572u) {
    psf2 = true;
    offset = u32(8);
    has_table = (u32(12) & 1) != 0;
    glyphs = u32(16), charsize = u32(20), height = u32(24), width = u32(28);
  } else {
    return fail("not a PSF font");
  }
  if (width != 8 || height != 16 || charsize != 16) return fail("the font is not 8 x 16");
  if (glyphs > 4096 || offset > data.size() || glyphs * charsize > data.size() - offset)
    return fail("the font is short");
  const std::size_t table_at = offset + glyphs * charsize;

  // Unicode code point -> glyph index, from the font's table (first glyph wins).
  std::map<std::uint32_t, std::size_t> glyph_of;
  if (has_table) {
    std::size_t g = 0, p = table_at;
    if (!psf2) {
      bool in_seq = false;
      for (; g < glyphs && p + 1 < data.size(); p += 2) {
        std::uint16_t v = std::uint16_t(data[p] | data[p + 1] << 8);
        if (v == 0xFFFF) { ++g; in_seq = false; continue; }
        if (v == 0xFFFE) { in_seq = true; continue; }
        if (!in_seq) glyph_of.emplace(v, g);
      }
    } else {
      const std::uint8_t* q = data.data() + p;
      const std::uint8_t* end = data.data() + data.size();
      bool in_seq = false;
      while (g < glyphs && q < end) {
        if (*q == 0xFF) { ++g; ++q; in_seq = false; continue; }
        if (*q == 0xFE) { in_seq = true; ++q; continue; }
        std::uint32_t v = utf8(q, end);
        if (v != 0xFFFFFFFF && !in_seq) glyph_of.emplace(v, g);
      }
    }
  }

  FILE* out = std::fopen(argv[2], "w");
  if (!out) return fail("cannot write the table");
  std::fprintf(out, "// Generated at build time from the console font; do not edit.\n");
  std::fprintf(out, "#include \"platform/kit/font.h\"\n\nnamespace kit {\n");
  std::fprintf(out, "const std::uint8_t kFont8x16[256][16] = {\n");
  int missing = 0;
  for (int c = 0; c < 256; ++c) {
    const std::uint32_t cp = cp437::to_unicode(std::uint8_t(c));
    std::size_t g = std::size_t(c) < glyphs ? std::size_t(c) : 0;
    if (c == 0) {
      g = glyph_of.count(0x20) ? glyph_of[0x20] : g;  // NUL shows as a blank cell
    } else if (auto it = glyph_of.find(cp); it != glyph_of.end()) {
      g = it->second;
    } else if (has_table) {
      ++missing;
    }
    std::fprintf(out, "  {");
    for (int r = 0; r < 16; ++r)
      std::fprintf(out, "0x%02X%s", c == 0 ? 0 : data[offset + g * charsize + std::size_t(r)], r < 15 ? "," : "");
    std::fprintf(out, "},  // 0x%02X\n", c);
  }
  std::fprintf(out, "};\n\n}  // namespace kit\n");
  std::fclose(out);
  if (missing) std::fprintf(stderr, "font_gen: %d characters not in the font's table\n", missing);
  return 0;
}
