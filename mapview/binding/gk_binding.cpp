// Kernel loader, dispatcher and the search for the kernel files.
#include "mapview/binding/gk_binding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos_path.h"
#include "process/app_path.h"

namespace {

// An empty member means the built-in default, so handing a setter nullptr restores it.
// gk_binding_reset leaves these alone.
struct Hooks {
  GkPathResolver resolver;
  GkPrintString print;
  GkPathFinder finder;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

// DOS error codes the loader adds to 10.
constexpr std::int16_t kDosFileNotFound = 2;
constexpr std::int16_t kDosAccessDenied = 5;
constexpr std::int16_t kDosReadFault = 30;

// Records the code and hands it back, so a caller can fail in one return. While a table is bound,
// gk_error_info asks the kernel and not last_error, so refusals 2 and 3 are also written to the
// kernel's error word.
std::int16_t loader_fail(std::int16_t code) {
  auto& s = gk_binding_state();
  s.last_error = code;
  if ((code == kGkLoadRefused || code == kGkLoadState) && s.table) gk::set_error_word(kGkLoaderFunction, code);
  return code;
}

std::optional<std::string> resolve(std::string_view dos_path) {
  if (hooks().resolver) return hooks().resolver(dos_path);
  return dos::host_path(dos_path, dos::Resolve::Existing);
}

void print_string(std::string_view text) {
  if (hooks().print) return hooks().print(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Built byte by byte, so the host's byte order does not matter: 41 48 gives 0x4841.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::int16_t unload() {
  auto& s = gk_binding_state();
  if (s.in_use != 0) return loader_fail(kGkLoadRefused);
  if (!s.table) return loader_fail(kGkLoadState);
  // The terminate entry is reached through the table, so it has to run before the pointer is
  // cleared.
  s.table[gk::kTerminateSlot](nullptr);
  s.table = nullptr;
  s.in_use = 0;
  s.last_error = 0;
  return 0;
}

}  // namespace

GkBindingState& gk_binding_state() {
  static GkBindingState s;
  return s;
}

void gk_binding_reset() { gk_binding_state() = GkBindingState{}; }

void gk_set_path_resolver(GkPathResolver resolver) { hooks().resolver = std::move(resolver); }
void gk_set_print_string(GkPrintString print) { hooks().print = std::move(print); }
void gk_set_path_finder(GkPathFinder finder) { hooks().finder = std::move(finder); }

// Keeps at most 128 characters. A null or empty name clears both flags, which gk_load_kernel takes
// as a request to unload.
void gk_set_kernel_name(const char* name) {
  auto& s = gk_binding_state();
  s.name = name ? std::string(name, strnlen(name, 128)) : std::string();
  s.use_default_name = false;
  s.name_given = !s.name.empty();
}

std::int16_t gk_load_kernel(const char* name) {
  gk_set_kernel_name(name);
  auto& s = gk_binding_state();
  if (s.use_default_name || s.name_given) return gk_read_kernel();
  return unload();
}

// A size below 14 leaves h untouched, while a wrong field is reported with h already filled. The
// version compares as signed, so 0x8000 becomes -32768 and falls below 0x136.
std::int16_t gk_check_header(const std::uint8_t* b, std::size_t size, KernelFileHeader& h) {
  if (size < sizeof(KernelFileHeader)) return kGkLoadBadHeader;
  h.magic = le16(b);
  h.version = static_cast<std::int16_t>(le16(b + 2));
  h.word4 = le16(b + 4);
  h.word6 = le16(b + 6);
  h.word8 = le16(b + 8);
  h.code_size = le16(b + 10);
  h.data_size = le16(b + 12);
  if (h.magic != kKernelMagic || h.version < kKernelMinVersion || h.word6 != kKernelWord6) return kGkLoadBadHeader;
  return 0;
}

// Opens the kernel file and checks its header. The code and data that follow it are not read:
// this program runs its built-in kernel, whose entry table is bound instead.
std::int16_t gk_read_kernel() {
  auto& s = gk_binding_state();
  if (s.table) return loader_fail(kGkLoadState);
  const std::string dos_name = s.use_default_name ? std::string(kGkDefaultKernel) : s.name;
  auto host = resolve(dos_name);
  if (!host) return loader_fail(kGkLoadDosError + kDosFileNotFound);
  // DOS refuses to open a directory as a file: access denied.
  std::error_code ec;
  // Tested before opening, since some platforms let a stream open a directory and fail only at the
  // read. The result is 10 + 5 = 15.
  if (std::filesystem::is_directory(*host, ec)) return loader_fail(kGkLoadDosError + kDosAccessDenied);
  std::ifstream in(*host, std::ios::binary);
  // a file that is there but cannot be opened is denied access, as DOS says of it
  if (!in) return loader_fail(kGkLoadDosError + (std::filesystem::exists(*host, ec) ? kDosAccessDenied : kDosFileNotFound));
  std::uint8_t bytes[sizeof(KernelFileHeader)] = {};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A short read sets eofbit and failbit but not badbit, so an 8-byte file passes here and is
  // refused below by its gcount. A read fault gives 10 + 30 = 40.
  if (in.bad()) return loader_fail(kGkLoadDosError + kDosReadFault);
  // a file shorter than the header cannot be a kernel: refused like a wrong header
  KernelFileHeader h{};
  if (gk_check_header(bytes, static_cast<std::size_t>(in.gcount()), h) != 0) return loader_fail(kGkLoadBadHeader);
  // Header and table are assigned once every check has passed, so a failed load keeps the earlier
  // header and a null table.
  s.header = h;
  s.table = gk::entry_table();
  s.in_use = 0;
  return 0;
}

// Loads on demand under the default name, even if another name was set earlier. A failure leaves
// the table null, so the next operation tries again and prints the message again. The slot range
// is checked after the load, so a bad slot can start one too.
std::int16_t gk_dispatch(int slot, void* const* args) {
  auto& s = gk_binding_state();
  if (!s.table) {
    s.use_default_name = true;
    std::int16_t rc = gk_read_kernel();
    if (rc != 0) {
      print_string(kGkKernelError);
      return rc;
    }
  }
  if (slot < 0 || slot >= gk::kEntryCount) return gk::kErrNoSlot;
  return s.table[slot](args);
}

// Goes round gk_dispatch, so asking for the error neither starts a load nor prints anything.
std::int16_t gk_error_info(std::int16_t& function, std::int16_t& code) {
  auto& s = gk_binding_state();
  if (!s.table) {
    function = kGkLoaderFunction;
    code = s.last_error;
    return 0;
  }
  void* args[] = {&function, &code};
  return s.table[gk::kErrorInfoSlot](args);
}

// ---- Search along the DOS PATH ---------------------------------------------------------------
std::optional<std::string> gk_find_on_path(std::string_view name) {
  if (hooks().finder) return hooks().finder(name);
  std::string found;
  if (app_find_on_path(std::string(name).c_str(), found) == 0) return std::nullopt;
  return found;
}

// The device file is looked for first, so 133 is the answer when both are missing. The outputs are
// written once both are found and keep their old values on failure.
int map_find_graphics_files(std::string& device_path, std::string& kernel_path) {
  auto dev = gk_find_on_path("KVGRF.DEV");
  if (!dev) return 133;
  auto krn = gk_find_on_path("AHDPLML.KRN");
  if (!krn) return 134;
  device_path = *dev;
  kernel_path = *krn;
  return 0;
}
