// The desk's side of the graphics kernel: finding the kernel files along the DOS PATH, loading
// (checking the kernel file's header and binding the kernel's entry table), the dispatcher and
// one stub per kernel operation the desk uses.
//
// The kernel itself is built into the program (platform/gk); the kernel file is still looked
// for and its header checked, so a missing or damaged installation fails as it always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gk/gk.h"

// ---- Loader ---------------------------------------------------------------------------------
inline constexpr std::int16_t kGkLoadRefused = 2;     // unload while the kernel is in use
inline constexpr std::int16_t kGkLoadState = 3;       // load while loaded / unload while not
inline constexpr std::int16_t kGkLoadNoMemory = 8;
inline constexpr std::int16_t kGkLoadDosError = 10;   // + the DOS error code
inline constexpr std::int16_t kGkLoadBadHeader = 16;
inline constexpr std::int16_t kGkLoaderFunction = 180;  // function number of loader errors
inline constexpr char kGkDefaultKernel[] = "ahdplml.krn";
inline constexpr char kGkKernelError[] = "Kernel error.\r\n";

// The 14-byte header at the start of the kernel file, little-endian words.
struct KernelFileHeader {
  std::uint16_t magic;      // 0x4841, "AH"
  std::int16_t version;     // 0x136 or more
  std::uint16_t word4;
  std::uint16_t word6;      // 0x8801
  std::uint16_t word8;
  std::uint16_t code_size;
  std::uint16_t data_size;
};
static_assert(sizeof(KernelFileHeader) == 14);
inline constexpr std::uint16_t kKernelMagic = 0x4841;
inline constexpr std::int16_t kKernelMinVersion = 0x136;
inline constexpr std::uint16_t kKernelWord6 = 0x8801;

// The binding's state: the flags and the name of the loader, the header as read, the loader's
// last error and the bound entry table.
struct GkBindingState {
  const gk::Entry* table = nullptr;  // non-null while the kernel is loaded
  std::int16_t in_use = 0;           // kept by the kernel; non-zero blocks the unload
  bool use_default_name = true;      // both flags are set at program start
  bool name_given = true;
  std::string name;                  // the name last given to gk_load_kernel
  KernelFileHeader header{};
  std::int16_t last_error = 0;
};
GkBindingState& gk_binding_state();
void gk_binding_reset();  // back to the state of program start (tests)

void gk_set_kernel_name(const char* name);
std::int16_t gk_load_kernel(const char* name);
std::int16_t gk_read_kernel();
std::int16_t gk_dispatch(int slot, void* const* args);
std::int16_t gk_error_info(std::int16_t& function, std::int16_t& code);

// Checks the 14 header bytes as the loader does: 0 or kGkLoadBadHeader.
std::int16_t gk_check_header(const std::uint8_t* bytes, std::size_t size, KernelFileHeader& out);

// ---- Host services the binding depends on, replaceable ---------------------------------------
// Opening of DOS paths (default: the DOS layer's mapping to a host path).
using GkPathResolver = std::function<std::optional<std::string>(std::string_view dos_path)>;
void gk_set_path_resolver(GkPathResolver resolver);
// The DOS print-string service the dispatcher reports a failed load with (default: stdout).
using GkPrintString = std::function<void(std::string_view text)>;
void gk_set_print_string(GkPrintString print);

// Finds a file in the current directory or along the DOS PATH (the ';'-separated list given;
// by default KVDESK_PATH, or "D:\"). Returns the DOS path of the first match.
std::optional<std::string> gk_find_on_path(std::string_view name, std::string_view path_list);
std::optional<std::string> gk_find_on_path(std::string_view name);
// The search the start-up uses; replaceable so the DOS layer's own search can take over.
using GkPathFinder = std::function<std::optional<std::string>(std::string_view name)>;
void gk_set_path_finder(GkPathFinder finder);
// Finds "KVGRF.DEV" and "AHDPLML.KRN": 0, or the message number 133 (device configuration
// missing) or 134 (kernel missing).
int map_find_graphics_files(std::string& device_path, std::string& kernel_path);

// ---- Kernel operations (stubs: each selects its slot and goes through gk_dispatch) -----------
using gk_word = std::int16_t;  // the kernel's 16-bit argument
gk_word gk_box(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2);
gk_word gk_fill_bar(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2);
gk_word gk_clear();
gk_word gk_end_text();
gk_word gk_fill_at(const gk_word& colour);
gk_word gk_set_mode(const gk_word& mode);
gk_word gk_op16(const gk_word& a, const gk_word& b, const gk_word& c);
gk_word gk_read_pixel(const gk_word& x, const gk_word& y, gk_word& colour);
gk_word gk_line_to(const gk_word& x, const gk_word& y);
gk_word gk_move_to(const gk_word& x, const gk_word& y);
gk_word gk_text_pos(const gk_word& x, const gk_word& y);
gk_word gk_save_rect(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2, std::uint8_t* buffer,
                 std::size_t size);
gk_word gk_restore_rect(const gk_word& x, const gk_word& y, const std::uint8_t* buffer, std::size_t size, const gk_word& mode);
gk_word gk_polygon(const gk_word* xs, const gk_word* ys, const gk_word& count);
gk_word gk_set_color(const gk_word& colour);
gk_word gk_op49(const gk_word& value);
gk_word gk_text_style(const gk_word& a, const gk_word& b, const gk_word& c, const gk_word& d);
gk_word gk_text_colors(const gk_word& foreground, const gk_word& background);
gk_word gk_draw_text(const char* text);
gk_word gk_leave_graphics();
gk_word gk_set_viewport(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2, const gk_word& a, const gk_word& b);
gk_word gk_printer_page(gk_word* block);
gk_word gk_display_type(gk_word& type);
gk_word gk_text_screen(gk_word zero, const gk_word& top, const gk_word& left, const gk_word& bottom, const gk_word& right,
                   const gk_word& attribute);
gk_word gk_xor_box(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2);
gk_word gk_xor_box_end();
gk_word gk_xor_line(const gk_word& x, const gk_word& y);
gk_word gk_xor_line_end();
gk_word gk_convert_point(const gk_word& x, const gk_word& y, gk_word& out_x, gk_word& out_y);
gk_word gk_line_style(const gk_word& style);
gk_word gk_op131(const gk_word& a, const gk_word& b);
gk_word gk_open_device(const char* path);
gk_word gk_fill_polygon(const gk_word* xs, const gk_word* ys, const gk_word& count, const gk_word& colour);
gk_word gk_device_size(gk_word& width, gk_word& height);
gk_word gk_set_center(const gk_word& x, const gk_word& y);
gk_word gk_marker(const gk_word& kind);
gk_word gk_set_palette(const gk_word& index, const gk_word& value);
gk_word gk_text_extent(const char* text, gk_word& width, gk_word& height);
gk_word gk_print_screen();
gk_word gk_select_printer(const char* driver_file);
gk_word gk_print_params(const gk_word* block);
gk_word gk_printer_info(gk_word* block);
