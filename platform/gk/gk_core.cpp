// Kernel state, device, modes, palette, viewport and the error word.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_printer.h"
#include "platform/gk/gk_internal.h"
#include "platform/gk/gk_textfile.h"

namespace gk {

namespace {
FileResolver& resolver_slot() {
  static FileResolver r;
  return r;
}
PortWriter& port_slot() {
  static PortWriter w;
  return w;
}

// Function numbers for the error word are the slot numbers of the operations.
constexpr int kSlotOpenDevice = 133, kSlotSetMode = 13, kSlotPalette = 176, kSlotViewport = 65,
              kSlotColor = 46, kSlotStyle = 129, kSlotTextScreen = 85, kSlotFillStyle = 49;

int clamp_int(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

void reset_drawing_state(KernelState& s) {
  s.viewport = ClipRect{};
  s.cur_x = s.cur_y = 0;
  s.colour = 15;
  s.line_width = 1;
  s.text_x = s.text_y = 0;
  s.text_xmag = s.text_ymag = 1;
  s.text_opaque = true;
  s.text_fg = 15;
  s.text_bg = 0;
  s.xor_box = RubberBand{};
  s.xor_line = RubberBand{};
}

std::int16_t fail(int function, std::int16_t code) {
  auto& s = state();
  s.error_function = static_cast<std::int16_t>(function);
  s.error_code = code;
  return code;
}

void set_error_word(std::int16_t function, std::int16_t code) { fail(function, code); }

std::int16_t error_info(std::int16_t& function, std::int16_t& code) {
  function = state().error_function;
  code = state().error_code;
  return kOk;
}

std::int16_t terminate() {
  auto& s = state();
  s = KernelState{};
  return kOk;
}

void set_file_resolver(FileResolver resolver) { resolver_slot() = std::move(resolver); }

std::string resolve_path(const char* dos_path) {
  if (!dos_path || !*dos_path) return {};
  if (resolver_slot()) return resolver_slot()(dos_path);
  auto host = dos::host_path(dos_path, dos::Resolve::Existing);
  return host ? *host : std::string();
}

bool read_small_file(const std::string& host_path, std::size_t limit, std::string& out) {
  if (host_path.empty()) return false;
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return false;
  out.assign(limit + 1, '\0');
  in.read(out.data(), static_cast<std::streamsize>(limit + 1));
  std::size_t got = static_cast<std::size_t>(in.gcount());
  if (got > limit) return false;  // a description this long is not one of ours
  out.resize(got);
  return true;
}

bool next_setting(std::string_view& text, std::string_view& key, std::string_view& value) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t a = line.find_first_not_of(" \t");
    if (a == std::string_view::npos || line[a] == '#') continue;
    line = line.substr(a);
    std::size_t b = line.find_last_not_of(" \t");
    line = line.substr(0, b + 1);
    std::size_t sp = line.find_first_of(" \t");
    key = line.substr(0, sp);
    value = sp == std::string_view::npos ? std::string_view() : line.substr(sp);
    std::size_t v = value.find_first_not_of(" \t");
    value = v == std::string_view::npos ? std::string_view() : value.substr(v);
    return true;
  }
  return false;
}

bool parse_int(std::string_view text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 7) return false;
  std::size_t i = 0;
  bool neg = false;
  if (text[0] == '-') neg = true, i = 1;
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// The device description names the one device this kernel drives; a file describing any
// other device is refused rather than drawn on wrongly.
bool parse_device(std::string_view text) {
  std::string_view key, value;
  int width = -1, height = -1, colours = -1, type = -1;
  while (next_setting(text, key, value)) {
    int* target = key == "width" ? &width : key == "height" ? &height
                : key == "colours" ? &colours : key == "type" ? &type : nullptr;
    if (key == "device") continue;
    if (!target || !parse_int(value, 0, 32767, *target)) return false;
  }
  return width == kDeviceWidth && height == kDeviceHeight && colours == 16 && type == kDisplayType;
}

std::int16_t open_device(const char* device_file) {
  std::string text;
  if (!read_small_file(resolve_path(device_file), 4096, text) || !parse_device(text))
    return fail(kSlotOpenDevice, kErrFile);
  state().device_open = true;
  return kOk;
}

std::int16_t display_type(std::int16_t& type) {
  type = kDisplayType;
  return kOk;
}

std::int16_t device_size(std::int16_t& width, std::int16_t& height) {
  width = kDeviceWidth;
  height = kDeviceHeight;
  return kOk;
}

// Mode 3 is the 640 x 480 16-colour graphics mode; entering it clears the screen, as the
// video BIOS does, and starts the drawing state afresh.
std::int16_t set_mode(std::int16_t mode) {
  if (mode != kGraphicsMode) return fail(kSlotSetMode, kErrArgument);
  auto& s = state();
  std::fill_n(display::framebuffer(), display::kWidth * display::kHeight, std::uint8_t{0});
  display::mark_all_dirty();
  reset_drawing_state(s);
  s.graphics = true;
  return kOk;
}

// Slot 16, the last set-up step: drawing attributes back to their defaults.
std::int16_t setup_done(std::int16_t, std::int16_t, std::int16_t) {
  reset_drawing_state(state());
  return kOk;
}

// Slot 49: fill style. Solid (1) is the only fill this kernel has.
std::int16_t fill_style(std::int16_t style) {
  return style == 1 ? kOk : fail(kSlotFillStyle, kErrArgument);
}

// Slot 131: called before graphics is left; pushes the last picture to the window.
std::int16_t flush_screen(std::int16_t, std::int16_t) {
  display::present();
  return kOk;
}

// Leaving graphics is a switch to the text screen: picture gone, standard palette, blank cells.
std::int16_t leave_graphics() {
  auto& s = state();
  std::fill_n(display::framebuffer(), display::kWidth * display::kHeight, std::uint8_t{0});
  for (int i = 0; i < display::kColumns * display::kRows; ++i) display::cells()[i] = display::Cell{};
  display::reset_palette();
  display::mark_all_dirty();
  s.graphics = false;
  s.xor_box = RubberBand{};
  s.xor_line = RubberBand{};
  return kOk;
}

// Text window cleared (rows and columns counted from 1, as the BIOS call takes them), after a
// switch to the text screen. Each text cell is 8 x 16 pixels of the shared framebuffer.
std::int16_t text_screen(std::int16_t, std::int16_t top, std::int16_t left, std::int16_t bottom,
                         std::int16_t right, std::int16_t attribute) {
  if (top < 1 || left < 1 || bottom < top || right < left || attribute < 0 || attribute > 255)
    return fail(kSlotTextScreen, kErrArgument);
  leave_graphics();
  int r1 = top - 1, c1 = left - 1;
  int r2 = std::min<int>(bottom, display::kRows) - 1, c2 = std::min<int>(right, display::kColumns) - 1;
  auto attr = static_cast<std::uint8_t>(attribute);
  std::uint8_t bg = attr >> 4 & 0x0F;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      display::cell(c, r) = display::Cell{' ', attr};
      for (int y = r * 16; y < r * 16 + 16; ++y)
        std::fill_n(display::framebuffer() + y * display::kWidth + c * 8, 8, bg);
    }
  return kOk;
}

std::int16_t set_palette(std::int16_t index, std::int16_t value) {
  if (index < 0 || index > 15 || value < 0 || value > 63) return fail(kSlotPalette, kErrArgument);
  display::set_palette_register(index, static_cast<std::uint8_t>(value));
  return kOk;
}

// The viewport clips; coordinates stay device pixels. Corners in any order; the part outside
// the device is dropped. The last two values (border and fill colour, -1 for none) must be -1:
// this kernel neither frames nor fills a new viewport.
std::int16_t set_viewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          std::int16_t border, std::int16_t fill) {
  if (border != -1 || fill != -1) return fail(kSlotViewport, kErrArgument);
  int ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  if (bx < 0 || by < 0 || ax >= kDeviceWidth || ay >= kDeviceHeight)
    return fail(kSlotViewport, kErrArgument);
  auto& vp = state().viewport;
  vp.x1 = clamp_int(ax, 0, kDeviceWidth - 1);
  vp.y1 = clamp_int(ay, 0, kDeviceHeight - 1);
  vp.x2 = clamp_int(bx, 0, kDeviceWidth - 1);
  vp.y2 = clamp_int(by, 0, kDeviceHeight - 1);
  return kOk;
}

// Viewport terms are device pixels on the device: a point is clamped onto the screen, so the
// map band's corner (width, height - 16) becomes the last column.
std::int16_t convert_point(std::int16_t x, std::int16_t y, std::int16_t& out_x, std::int16_t& out_y) {
  out_x = static_cast<std::int16_t>(clamp_int(x, 0, kDeviceWidth - 1));
  out_y = static_cast<std::int16_t>(clamp_int(y, 0, kDeviceHeight - 1));
  return kOk;
}

// The screen centre after a view was centred: the mouse pointer is put there, so it points at
// the object the view was centred on.
std::int16_t set_center(std::int16_t x, std::int16_t y) {
  auto& s = state();
  s.centre_x = clamp_int(x, 0, kDeviceWidth - 1);
  s.centre_y = clamp_int(y, 0, kDeviceHeight - 1);
  display::mouse_move_to(s.centre_x, s.centre_y);
  return kOk;
}

std::int16_t clear() {
  auto& s = state();
  for (int y = s.viewport.y1; y <= s.viewport.y2; ++y)
    std::fill_n(display::framebuffer() + y * display::kWidth + s.viewport.x1,
                s.viewport.x2 - s.viewport.x1 + 1, s.colour);
  display::mark_dirty(s.viewport.x1, s.viewport.y1, s.viewport.x2, s.viewport.y2);
  return kOk;
}

std::int16_t set_color(std::int16_t colour) {
  if (colour < 0 || colour > 15) return fail(kSlotColor, kErrArgument);
  state().colour = static_cast<std::uint8_t>(colour);
  return kOk;
}

// Line styles are widths in pixels, 1 to 9 (see README.md).
std::int16_t line_style(std::int16_t style) {
  if (style < 1 || style > 9) return fail(kSlotStyle, kErrArgument);
  state().line_width = style;
  return kOk;
}

std::int16_t move_to(std::int16_t x, std::int16_t y) {
  state().cur_x = x;
  state().cur_y = y;
  return kOk;
}

// ---- Printer port ----------------------------------------------------------------------------
void set_printer_port(PortWriter writer) { port_slot() = std::move(writer); }

bool printer_port_write(std::string_view data) {
  if (port_slot()) return port_slot()(data);
  // The DOS layer's printer port: a file or a print command, as KVDESK_PRINTER says.
  std::FILE* f = dos::printer_open();
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return dos::printer_close(f) == 0 && ok;
}

}  // namespace gk
