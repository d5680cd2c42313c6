// Kernel state shared by the kernel's source files. One struct, one accessor.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gk/gk.h"

namespace gk {

struct ClipRect {
  int x1 = 0, y1 = 0, x2 = kDeviceWidth - 1, y2 = kDeviceHeight - 1;  // inclusive
};

// A rubber band on screen: the framebuffer offsets it XORed and with what, so that removing it
// touches exactly the same pixels whatever happened to the viewport meanwhile.
struct RubberBand {
  bool shown = false;
  std::uint8_t colour = 0;
  std::vector<std::int32_t> pixels;
};

// An edge of a filled polygon while its rows are scanned: its crossing of the current row is
// x + rem / den exactly (0 <= rem < den), moved on by dx + drem / den each row.
struct PolyEdge {
  int r0, r1;  // first and last row it crosses, inside the viewport
  std::int32_t x, rem, dx, drem, den;
};

struct KernelState {
  bool device_open = false;
  bool graphics = false;  // false after leave_graphics / text_screen until set_mode
  ClipRect viewport;
  int cur_x = 0, cur_y = 0;
  std::uint8_t colour = 15;
  int line_width = 1;
  int centre_x = kDeviceWidth / 2, centre_y = kDeviceHeight / 2;
  // text
  int text_x = 0, text_y = 0;
  int text_xmag = 1, text_ymag = 1;
  bool text_opaque = true;
  std::uint8_t text_fg = 15, text_bg = 0;
  RubberBand xor_box, xor_line;
  // printing
  bool printer_selected = false;
  PrinterDesc printer;
  int printer_mode = -1;
  bool print_ready = false;
  std::int16_t print_block[kPrintWords] = {};
  // error word (slot 20)
  std::int16_t error_function = 0, error_code = 0;
  // scratch for polygon fills, kept to avoid allocations per polygon
  std::vector<PolyEdge> poly_edges, poly_active;
  std::vector<std::int32_t> poly_keys;
};

// Inline: every primitive asks for it, several times per line segment.
inline KernelState& state() {
  static KernelState s;
  return s;
}
void reset_drawing_state(KernelState& s);

// Records a failure in the error word and returns it, so operations can `return fail(n, e)`.
std::int16_t fail(int function, std::int16_t code);

// Opens a file named by a DOS path through the resolver; empty string when unmapped.
std::string resolve_path(const char* dos_path);

// `n` pixels of one colour from p (n >= 0). Most spans of a redraw are a few pixels long (the
// rows of markers and arrows): they are written with two overlapping stores, not a call.
inline void fill_pixels(std::uint8_t* p, int n, std::uint8_t colour) {
  const std::uint64_t v = 0x0101010101010101ull * colour;
  if (n > 16) {
    std::memset(p, colour, static_cast<std::size_t>(n));
  } else if (n >= 8) {
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    const auto v4 = static_cast<std::uint32_t>(v);
    std::memcpy(p, &v4, 4);
    std::memcpy(p + n - 4, &v4, 4);
  } else if (n >= 2) {
    const auto v2 = static_cast<std::uint16_t>(v);
    std::memcpy(p, &v2, 2);
    std::memcpy(p + n - 2, &v2, 2);
  } else if (n == 1) {
    *p = colour;
  }
}

// Low-level pixel helpers (clipped to the viewport).
void plot_span(int x1, int x2, int y, std::uint8_t colour);  // one row, x1 <= x2
// `mark` false: the caller marks a dirty rectangle covering the segment itself.
void draw_segment(int x0, int y0, int x1, int y1, int width, std::uint8_t colour, bool mark = true);
// The inside of a filled polygon (no outline, no dirty rectangle), clipped to the viewport: any
// polygon (count >= 1), and a triangle by its own walk with the same pixels.
void fill_polygon_rows(const std::int16_t* xs, const std::int16_t* ys, int count, std::uint8_t colour);
void fill_triangle_rows(const std::int16_t* xs, const std::int16_t* ys, std::uint8_t colour);

}  // namespace gk
