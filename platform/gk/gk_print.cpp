// Printer descriptions and printing of the screen as one PostScript page.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/display/display.h"
#include "platform/gk/gk_internal.h"
#include "platform/gk/gk_textfile.h"

namespace gk {

namespace {
constexpr int kSlotSelect = 204, kSlotInfo = 215, kSlotPage = 73, kSlotParams = 205, kSlotPrint = 202;

std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

void hex_byte(std::string& out, unsigned v) {
  static const char kHex[] = "0123456789ABCDEF";
  out += kHex[v >> 4 & 15];
  out += kHex[v & 15];
}
}  // namespace

// A printer description: "name" (the printer's name, up to 49 characters), "colour" yes or no,
// and one to eight "mode" lines of x dpi, y dpi, printable width and height in dots (-1: no
// limit, paper from a roll). Anything else is refused.
bool parse_printer(std::string_view text, PrinterDesc& out, std::string& error) {
  out = PrinterDesc{};
  std::string_view key, value;
  bool have_name = false, have_colour = false;
  while (next_setting(text, key, value)) {
    if (key == "name") {
      if (value.empty() || value.size() > 49) return error = "bad printer name", false;
      out.name = std::string(value);
      have_name = true;
    } else if (key == "colour") {
      if (value != "yes" && value != "no") return error = "colour must be yes or no", false;
      out.colour = value == "yes";
      have_colour = true;
    } else if (key == "mode") {
      if (out.mode_count == 8) return error = "more than 8 modes", false;
      int v[4];
      std::string_view rest = value;
      for (int i = 0; i < 4; ++i) {
        std::size_t a = rest.find_first_not_of(" \t");
        if (a == std::string_view::npos) return error = "mode needs four numbers", false;
        rest = rest.substr(a);
        std::size_t b = rest.find_first_of(" \t");
        std::string_view tok = rest.substr(0, b);
        rest = b == std::string_view::npos ? std::string_view() : rest.substr(b);
        int lo = i < 2 ? 1 : -1;
        if (!parse_int(tok, lo, 32767, v[i]) || (i >= 2 && v[i] == 0))
          return error = "bad number in mode", false;
      }
      if (rest.find_first_not_of(" \t") != std::string_view::npos) return error = "mode has extra values", false;
      if (v[2] == -1) return error = "printable width must be limited", false;
      PrinterMode& m = out.modes[out.mode_count++];
      m.xdpi = static_cast<std::int16_t>(v[0]);
      m.ydpi = static_cast<std::int16_t>(v[1]);
      m.max_width = static_cast<std::int16_t>(v[2]);
      m.max_height = static_cast<std::int16_t>(v[3]);
    } else {
      return error = "unknown setting '" + std::string(key) + "'", false;
    }
  }
  if (!have_name || !have_colour || out.mode_count == 0) return error = "name, colour and a mode are required", false;
  return true;
}

std::int16_t select_printer(const char* driver_file) {
  auto& s = state();
  s.printer_selected = false;
  s.print_ready = false;
  std::string text, error;
  PrinterDesc desc;
  if (!read_small_file(resolve_path(driver_file), 4096, text) || !parse_printer(text, desc, error))
    return fail(kSlotSelect, kErrFile);
  s.printer = desc;
  s.printer_mode = desc.mode_count - 1;
  s.printer_selected = true;
  return kOk;
}

// Info block: word 3 = 0 asks for the number of modes (answered in word 3); word 3 = 1 selects
// mode word 4 and answers its x and y resolution in words 0 and 1 and colour (1) in word 2.
std::int16_t printer_info(std::int16_t* block) {
  auto& s = state();
  if (!block) return fail(kSlotInfo, kErrArgument);
  if (!s.printer_selected) return fail(kSlotInfo, kErrPrinter);
  if (block[3] == 0) {
    block[3] = static_cast<std::int16_t>(s.printer.mode_count);
    return kOk;
  }
  if (block[3] != 1 || block[4] < 0 || block[4] >= s.printer.mode_count) return fail(kSlotInfo, kErrArgument);
  s.printer_mode = block[4];
  const PrinterMode& m = s.printer.modes[s.printer_mode];
  block[0] = m.xdpi;
  block[1] = m.ydpi;
  block[2] = s.printer.colour ? 1 : 0;
  return kOk;
}

// Page block: the screen's pixel aspect ratio (width over height of one pixel; the 640 x 480
// device on a 4:3 screen has square pixels, 1.0) as a 32-bit float in words 0-1; words 8 to 11
// the printable width and height in dots (-1 for a roll) and the x and y resolution of the
// selected mode; word 12 the mode; the other words 0.
std::int16_t printer_page(std::int16_t* block) {
  auto& s = state();
  if (!block) return fail(kSlotPage, kErrArgument);
  if (!s.printer_selected) return fail(kSlotPage, kErrPrinter);
  for (int i = 0; i < kPageWords; ++i) block[i] = 0;
  const float ratio = 1.0f;
  std::memcpy(block, &ratio, sizeof ratio);
  const PrinterMode& m = s.printer.modes[s.printer_mode];
  block[8] = m.max_width;
  block[9] = m.max_height;
  block[10] = m.xdpi;
  block[11] = m.ydpi;
  block[12] = static_cast<std::int16_t>(s.printer_mode);
  return kOk;
}

// Print block: words 0 and 1 the printed size in dots of the screen's width and height, word 2
// the orientation (-1 upright, 1 turned a quarter), word 3 the copies (1 to 9; -1 one), word 7
// the mode. The other words are not used by this kernel.
std::int16_t print_params(const std::int16_t* block) {
  auto& s = state();
  if (!block) return fail(kSlotParams, kErrArgument);
  if (!s.printer_selected) return fail(kSlotParams, kErrPrinter);
  if (block[0] < 1 || block[1] < 1 || (block[2] != -1 && block[2] != 1) ||
      (block[3] != -1 && (block[3] < 1 || block[3] > 9)) || block[7] < 0 || block[7] >= s.printer.mode_count)
    return fail(kSlotParams, kErrArgument);
  std::copy(block, block + kPrintWords, s.print_block);
  s.printer_mode = block[7];
  s.print_ready = true;
  return kOk;
}

std::string render_postscript(const PrinterDesc& printer, const std::int16_t* b) {
  const PrinterMode& m = printer.modes[b[7]];
  const bool turned = b[2] == 1;
  // picture size on the paper, in points
  const double along_w = turned ? b[0] * 72.0 / m.ydpi : b[0] * 72.0 / m.xdpi;
  const double along_h = turned ? b[1] * 72.0 / m.xdpi : b[1] * 72.0 / m.ydpi;
  const double pic_w = turned ? along_h : along_w, pic_h = turned ? along_w : along_h;
  const double page_w = m.max_width * 72.0 / m.xdpi;
  const double page_h = m.max_height == -1 ? pic_h + 72.0 : m.max_height * 72.0 / m.ydpi;
  const double tx = (page_w - pic_w) / 2, ty = (page_h - pic_h) / 2;
  const int copies = b[3] == -1 ? 1 : b[3];

  std::string ps;
  ps.reserve(320000);
  ps += "%!PS-Adobe-3.0\n%%Creator: kvdesk\n%%Title: kvdesk map\n%%Pages: 1\n";
  ps += "%%BoundingBox: " + std::to_string(static_cast<int>(std::floor(tx))) + " " +
        std::to_string(static_cast<int>(std::floor(ty))) + " " +
        std::to_string(static_cast<int>(std::ceil(tx + pic_w))) + " " +
        std::to_string(static_cast<int>(std::ceil(ty + pic_h))) + "\n";
  ps += "%%LanguageLevel: 2\n%%EndComments\n%%Page: 1 1\n";
  ps += "<< /PageSize [" + fmt(page_w) + " " + fmt(page_h) + "] /NumCopies " + std::to_string(copies) +
        " >> setpagedevice\ngsave\n";
  if (turned)  // screen top along the paper's left edge, screen left along the bottom
    ps += fmt(tx + pic_w) + " " + fmt(ty) + " translate 90 rotate " + fmt(pic_h) + " " + fmt(pic_w) + " scale\n";
  else
    ps += fmt(tx) + " " + fmt(ty) + " translate " + fmt(pic_w) + " " + fmt(pic_h) + " scale\n";
  ps += printer.colour ? "[/Indexed /DeviceRGB 15 <" : "[/Indexed /DeviceGray 15 <";
  for (int i = 0; i < 16; ++i) {
    std::uint32_t rgb = display::rgb_of_index(static_cast<std::uint8_t>(i));
    unsigned r = rgb >> 16 & 255, g = rgb >> 8 & 255, bl = rgb & 255;
    if (printer.colour) hex_byte(ps, r), hex_byte(ps, g), hex_byte(ps, bl);
    else hex_byte(ps, (r * 299 + g * 587 + bl * 114 + 500) / 1000);
  }
  ps += ">] setcolorspace\n";
  ps += "<< /ImageType 1 /Width 640 /Height 480 /BitsPerComponent 4 /Decode [0 15]\n"
        "   /ImageMatrix [640 0 0 -480 0 480] /DataSource currentfile /ASCIIHexDecode filter >>\nimage\n";
  const std::uint8_t* fb = display::framebuffer();
  static const char kHex[] = "0123456789ABCDEF";
  for (int y = 0; y < display::kHeight; ++y) {
    const std::uint8_t* row = fb + y * display::kWidth;
    for (int x = 0; x < display::kWidth; ++x) {
      ps += kHex[row[x] & 15];
      if (x % 128 == 127) ps += '\n';
    }
  }
  ps += ">\ngrestore\nshowpage\n%%Trailer\n%%EOF\n";
  return ps;
}

std::int16_t print_screen() {
  auto& s = state();
  if (!s.printer_selected || !s.print_ready) return fail(kSlotPrint, kErrPrinter);
  if (!printer_port_write(render_postscript(s.printer, s.print_block))) return fail(kSlotPrint, kErrPrinter);
  return kOk;
}

}  // namespace gk
