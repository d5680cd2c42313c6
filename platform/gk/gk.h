// The graphics kernel of the desk, built into the program. It draws on the shared 640 x 480
// framebuffer of platform/display and prints that screen as a PostScript page.
//
// The desk reaches the kernel through numbered slots (see the binding in mapview/); every slot
// is an Entry that receives its arguments as an array of pointers, in the order the caller
// gives them, and returns a 16-bit status: 0 for success, a negative kernel error otherwise.
// The same operations are callable here as ordinary functions, which is what the entry table
// adapters do. README.md in this directory lists the choices the kernel makes on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gk {

// ---- Errors ---------------------------------------------------------------------------------
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kErrArgument = -1;    // a value outside what the operation takes
inline constexpr std::int16_t kErrNoSlot = -2;      // the slot has no operation in this kernel
inline constexpr std::int16_t kErrFile = -4;        // device or printer file missing or invalid
inline constexpr std::int16_t kErrBuffer = -5;      // rectangle buffer too small or not valid
inline constexpr std::int16_t kErrPrinter = -6;     // no printer set up, or the port failed

// ---- Device ---------------------------------------------------------------------------------
inline constexpr std::int16_t kDeviceWidth = 640;
inline constexpr std::int16_t kDeviceHeight = 480;
inline constexpr std::int16_t kDisplayType = 6;     // 640 x 480, 16 colours
inline constexpr std::int16_t kGraphicsMode = 3;    // the mode the desk selects for type 6

// ---- Saved rectangles -----------------------------------------------------------------------
// A saved rectangle is a byte block: three little-endian 16-bit words (width, height, bytes
// per plane row b = (width + 7) / 8), then for every row from the top four plane rows of b
// bytes each, plane 0 (colour bit 0) first; in each byte the most significant bit is the
// leftmost pixel. This never needs more than ((width >> 3) + 2) * 4 * height + 6 bytes, the
// size the desk allocates.
inline constexpr std::size_t kRectHeader = 6;
std::size_t rect_bytes(int width, int height);  // exact size of a block of that shape

// Put modes of restore_rect.
inline constexpr std::int16_t kPutCopy = 1;      // the block replaces the pixels
inline constexpr std::int16_t kPutCombine = 4;   // OR: set bits of the block are added
inline constexpr std::int16_t kPutMask = 5;      // AND: clear bits of the block clear pixels

// ---- Kernel operations (the desk's names without the gk_ prefix) ----------------------------
std::int16_t open_device(const char* device_file);   // DOS path of the device description
std::int16_t display_type(std::int16_t& type);
std::int16_t device_size(std::int16_t& width, std::int16_t& height);
std::int16_t set_mode(std::int16_t mode);
std::int16_t setup_done(std::int16_t a, std::int16_t b, std::int16_t c);   // slot 16
std::int16_t fill_style(std::int16_t style);                               // slot 49
std::int16_t flush_screen(std::int16_t a, std::int16_t b);                 // slot 131
std::int16_t leave_graphics();
std::int16_t text_screen(std::int16_t zero, std::int16_t top, std::int16_t left,
                         std::int16_t bottom, std::int16_t right, std::int16_t attribute);
std::int16_t set_palette(std::int16_t index, std::int16_t value);

std::int16_t set_viewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          std::int16_t border, std::int16_t fill);
std::int16_t convert_point(std::int16_t x, std::int16_t y, std::int16_t& out_x,
                           std::int16_t& out_y);
std::int16_t set_center(std::int16_t x, std::int16_t y);
std::int16_t clear();

std::int16_t set_color(std::int16_t colour);
std::int16_t line_style(std::int16_t style);
std::int16_t move_to(std::int16_t x, std::int16_t y);
std::int16_t line_to(std::int16_t x, std::int16_t y);
std::int16_t box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
std::int16_t fill_bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
std::int16_t polygon(const std::int16_t* xs, const std::int16_t* ys, std::int16_t count);
std::int16_t fill_polygon(const std::int16_t* xs, const std::int16_t* ys, std::int16_t count,
                          std::int16_t colour);
std::int16_t fill_at(std::int16_t colour);
std::int16_t marker(std::int16_t kind);
std::int16_t read_pixel(std::int16_t x, std::int16_t y, std::int16_t& colour);

std::int16_t xor_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
std::int16_t xor_box_end();
std::int16_t xor_line(std::int16_t x, std::int16_t y);
std::int16_t xor_line_end();

// Buffers carry their size: the kernel never writes or reads past it.
std::int16_t save_rect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       std::uint8_t* buffer, std::size_t size);
std::int16_t restore_rect(std::int16_t x, std::int16_t y, const std::uint8_t* buffer,
                          std::size_t size, std::int16_t mode);

std::int16_t text_pos(std::int16_t x, std::int16_t y);
std::int16_t text_style(std::int16_t xmag, std::int16_t ymag, std::int16_t direction,
                        std::int16_t opaque);
std::int16_t text_colors(std::int16_t foreground, std::int16_t background);
std::int16_t draw_text(const char* text);
std::int16_t end_text();
std::int16_t text_extent(const char* text, std::int16_t& width, std::int16_t& height);

// Printing. Blocks are arrays of 16-bit words; their layouts are in README.md.
inline constexpr int kInfoWords = 8;
inline constexpr int kPageWords = 16;
inline constexpr int kPrintWords = 32;
std::int16_t select_printer(const char* driver_file);
std::int16_t printer_info(std::int16_t* block);   // kInfoWords words
std::int16_t printer_page(std::int16_t* block);   // kPageWords words
std::int16_t print_params(const std::int16_t* block);  // kPrintWords words
std::int16_t print_screen();

// Slot 20: the function number and error code of the last failed operation.
std::int16_t error_info(std::int16_t& function, std::int16_t& code);
// The termination entry (slot 442): forgets all kernel state.
std::int16_t terminate();

// ---- Entry table ----------------------------------------------------------------------------
inline constexpr int kEntryCount = 514;
inline constexpr int kErrorInfoSlot = 20;
inline constexpr int kTerminateSlot = 442;
using Entry = std::int16_t (*)(void* const* args);
// Entry n is the operation of slot n; slots without an operation answer kErrNoSlot.
const Entry* entry_table();
// Stores an error into the kernel's error word, as the loader does for its own refusals.
void set_error_word(std::int16_t function, std::int16_t code);

// ---- Printer port and host services ---------------------------------------------------------
// Where print_screen sends its page. By default the DOS layer's printer port: the host file or
// command named by KVDESK_PRINTER, or C:\PRINTER.OUT; a file is appended to.
using PortWriter = std::function<bool(std::string_view data)>;
void set_printer_port(PortWriter writer);   // empty: back to the default
bool printer_port_write(std::string_view data);
// How the kernel opens the files it is given (device file, printer drivers): a DOS path to a
// host path. Defaults to the DOS layer's mapping.
using FileResolver = std::function<std::string(std::string_view dos_path)>;
void set_file_resolver(FileResolver resolver);

// Parsing of the device and printer description files, public for the tests and the fuzz target.
// True when the text of "KVGRF.DEV" describes the one device this kernel drives.
bool parse_device(std::string_view text);
struct PrinterMode {
  std::int16_t xdpi = 0, ydpi = 0;           // dots per inch
  std::int16_t max_width = 0, max_height = 0;  // printable area in dots; -1: no limit (roll)
};
struct PrinterDesc {
  std::string name;
  bool colour = false;
  int mode_count = 0;
  PrinterMode modes[8];
};
// Parses the text of a "*.PRT" file; false with `error` set when it is not valid.
bool parse_printer(std::string_view text, PrinterDesc& out, std::string& error);
// The PostScript page of the current screen for the printer set-up given (for tests).
std::string render_postscript(const PrinterDesc& printer, const std::int16_t* print_block);

}  // namespace gk
