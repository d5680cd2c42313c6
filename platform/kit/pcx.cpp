#include "platform/kit/pcx.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/kit/font.h"

namespace kit {

namespace {

constexpr std::size_t kHeader = 128;
constexpr int kMaxSide = 4096;

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}

}  // namespace

bool pcx_decode(const std::vector<std::uint8_t>& f, Picture& out, std::string& error) {
  out = Picture{};
  if (f.size() < kHeader) return error = "file too short for a PCX header", false;
  if (f[0] != 0x0A) return error = "not a PCX file", false;
  const int enc = f[2], bpp = f[3];
  const int xmin = u16(f, 4), ymin = u16(f, 6), xmax = u16(f, 8), ymax = u16(f, 10);
  const int planes = f[65];
  const int bpl = u16(f, 66);
  if (enc != 0 && enc != 1) return error = "unknown PCX encoding", false;
  const bool planar = bpp == 1 && planes >= 1 && planes <= 4;
  const bool packed = (bpp == 2 || bpp == 4 || bpp == 8) && planes == 1;
  if (!planar && !packed) return error = "unsupported PCX colour layout", false;
  if (xmax < xmin || ymax < ymin) return error = "bad PCX picture size", false;
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  if (w > kMaxSide || h > kMaxSide) return error = "PCX picture too large", false;
  if (bpl * 8 < w * bpp || bpl > 2 * kMaxSide) return error = "bad PCX line length", false;

  // Decode every scan line (all planes) into a bounded line buffer.
  const std::size_t line_bytes = std::size_t(bpl) * std::size_t(planes);
  std::vector<std::uint8_t> line(line_bytes);
  out.width = w, out.height = h;
  out.pixels.assign(std::size_t(w) * std::size_t(h), 0);
  std::size_t pos = kHeader;
  for (int y = 0; y < h; ++y) {
    std::size_t k = 0;
    while (k < line_bytes) {
      if (pos >= f.size()) return out = Picture{}, error = "PCX picture data ends early", false;
      std::uint8_t b = f[pos++];
      std::size_t count = 1;
      if (enc == 1 && (b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        if (pos >= f.size()) return out = Picture{}, error = "PCX picture data ends early", false;
        b = f[pos++];
      }
      // A run may not carry past the end of the line (some writers do this across lines; we
      // refuse rather than guess, as the run would write outside the line).
      if (count > line_bytes - k) return out = Picture{}, error = "PCX run passes the end of a line", false;
      std::fill_n(line.begin() + std::ptrdiff_t(k), count, b);
      k += count;
    }
    std::uint8_t* row = out.pixels.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      if (planar) {
        std::uint8_t v = 0;
        for (int p = 0; p < planes; ++p)
          if (line[std::size_t(p) * std::size_t(bpl) + std::size_t(x / 8)] & (0x80 >> (x % 8))) v |= std::uint8_t(1 << p);
        row[x] = v;
      } else {
        const int bit = x * bpp;
        const std::uint8_t byte = line[std::size_t(bit / 8)];
        row[x] = std::uint8_t((byte >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1));
      }
    }
  }

  const int colours = 1 << (bpp * planes);
  out.palette.assign(std::size_t(colours), 0);
  if (bpp == 8) {
    if (f.size() < kHeader + 769 || f[f.size() - 769] != 0x0C)
      return out = Picture{}, error = "256-colour PCX without its palette", false;
    const std::size_t at = f.size() - 768;
    for (int i = 0; i < 256; ++i)
      out.palette[std::size_t(i)] = std::uint32_t(f[at + std::size_t(i) * 3]) << 16 |
                                    std::uint32_t(f[at + std::size_t(i) * 3 + 1]) << 8 | f[at + std::size_t(i) * 3 + 2];
  } else {
    bool any = false;
    for (int i = 0; i < colours && i < 16; ++i) {
      const std::size_t at = 16 + std::size_t(i) * 3;
      out.palette[std::size_t(i)] = std::uint32_t(f[at]) << 16 | std::uint32_t(f[at + 1]) << 8 | f[at + 2];
      any = any || out.palette[std::size_t(i)] != 0;
    }
    if (!any && colours == 2) out.palette = {0x000000, 0xFFFFFF};  // monochrome without a map
  }
  return true;
}

bool pcx_load(const std::string& host_path, Picture& out, std::string& error) {
  out = Picture{};
  // Only a plain file is read, and only up to a size no picture the screen can show needs: a
  // pipe would block the desk and a huge file would fill the memory.
  std::error_code ec;
  const auto status = std::filesystem::status(host_path, ec);
  if (ec || !std::filesystem::exists(status)) return error = "File Not Found", false;
  if (!std::filesystem::is_regular_file(status)) return error = "not a PCX file", false;
  const auto size = std::filesystem::file_size(host_path, ec);
  if (ec) return error = "cannot read the PCX file", false;
  if (size > kMaxFileBytes) return error = "PCX file too large", false;
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return error = "File Not Found", false;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  data.resize(std::size_t(in.gcount()));
  return pcx_decode(data, out, error);
}

std::vector<std::uint8_t> pcx_to_screen(const Picture& p) {
  std::vector<std::uint8_t> map(p.palette.size(), 0);
  for (std::size_t i = 0; i < p.palette.size(); ++i) {
    const int r = int(p.palette[i] >> 16), g = int((p.palette[i] >> 8) & 0xFF), b = int(p.palette[i] & 0xFF);
    long best = -1;
    for (int reg = 0; reg < 16; ++reg) {
      const std::uint32_t c = display::rgb_of_index(std::uint8_t(reg));
      const long dr = r - int(c >> 16), dg = g - int((c >> 8) & 0xFF), db = b - int(c & 0xFF);
      const long d = dr * dr + dg * dg + db * db;
      if (best < 0 || d < best) best = d, map[i] = std::uint8_t(reg);
    }
  }
  std::vector<std::uint8_t> out(p.pixels.size());
  for (std::size_t i = 0; i < p.pixels.size(); ++i)
    out[i] = p.pixels[i] < map.size() ? map[p.pixels[i]] : 0;
  return out;
}

void PictureBox::set_picture(const Picture& p) {
  has_picture = p.width > 0 && p.height > 0;
  width = p.width, height = p.height;
  screen = pcx_to_screen(p);
  if (has_picture) message.clear();
}

void PictureBox::paint(Form& f, int, int sc, int sr, bool) {
  if (border != Border::None) {
    // The frame is drawn only where the whole box is inside the form's window (a scrolled form
    // shows the picture without it rather than drawing over its own frame).
    Window w;
    w.row = sr, w.col = sc, w.rows = view_rows, w.cols = view_cols;
    w.border = border, w.border_attr = border_attr;
    w.title = has_picture ? std::string() : message;
    const bool whole = sr >= f.win.inner_row() && sc >= f.win.inner_col() &&
                       sr + w.outer_rows() <= f.win.inner_row() + f.win.rows &&
                       sc + w.outer_cols() <= f.win.inner_col() + f.win.cols;
    if (whole) win_paint_frame(w);
    sc += 1, sr += 1;
  }
  // Clip to the form window's inside and to the box.
  const int c0 = std::max(sc, f.win.inner_col()), c1 = std::min({sc + view_cols, f.win.inner_col() + f.win.cols, kColumns});
  const int r0 = std::max({sr, f.win.inner_row(), 0}), r1 = std::min({sr + view_rows, f.win.inner_row() + f.win.rows, kRows});
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) put_char(c, r, ' ', attr);
  if (!has_picture) {
    if (border != Border::None) return;  // the message is in the frame
    const int mr = sr + view_rows / 2;
    if (mr >= r0 && mr < r1)
      put_text_clipped(sc + std::max(0, (view_cols - int(message.size())) / 2), mr, message, attr, c0, c1);
    return;
  }
  // The cells stay blank in the text shadow: a picture is not text. Cell by cell, so a window
  // that covers part of the box keeps its own picture.
  const int ox = sc * kCharWidth, oy = sr * kCharHeight;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      const CellTarget t = cell_target(c, r);
      for (int y = 0; y < kCharHeight; ++y) {
        const int iy = r * kCharHeight + y - oy;
        if (iy < 0 || iy >= height) continue;
        for (int x = 0; x < kCharWidth; ++x) {
          const int ix = c * kCharWidth + x - ox;
          if (ix >= 0 && ix < width)
            t.pixels[y * t.pitch + x] = screen[std::size_t(iy) * std::size_t(width) + std::size_t(ix)];
        }
      }
    }
  if (c1 > c0 && r1 > r0) display::mark_dirty(c0 * kCharWidth, r0 * kCharHeight, c1 * kCharWidth - 1, r1 * kCharHeight - 1);
}

}  // namespace kit
