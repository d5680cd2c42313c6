// The graphics kernel's small text files: the device description and the printer descriptions
// are found along the search path, so any file of those names may reach the parsers. The input
// goes through both parsers directly and through the kernel's own file opening; a printer
// description that is accepted is then asked for its modes and page the way the print dialog
// asks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/gk/gk.h"

namespace {

const std::string& scratch_path() {
  static const std::string path = [] {
    char name[] = "/tmp/gk_files_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(scratch_path().c_str()); });
    return std::string(name);
  }();
  return path;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  gk::PrinterDesc desc;
  std::string error;
  const bool printer_ok = gk::parse_printer(text, desc, error);
  if (printer_ok) {
    check(!desc.name.empty() && desc.name.size() <= 49);
    check(desc.mode_count >= 1 && desc.mode_count <= 8);
    for (int i = 0; i < desc.mode_count; ++i) {
      const gk::PrinterMode& m = desc.modes[i];
      check(m.xdpi >= 1 && m.ydpi >= 1 && m.max_width >= 1);
      check(m.max_height == -1 || m.max_height >= 1);
    }
  } else {
    check(!error.empty());
  }
  const bool device_ok = gk::parse_device(text);

  // The same bytes as a file the kernel opens itself.
  std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  gk::set_file_resolver([](std::string_view) { return scratch_path(); });
  const bool fits = size <= 4096;  // longer files are not descriptions
  check((gk::open_device("KVGRF.DEV") == gk::kOk) == (device_ok && fits));
  const bool selected = gk::select_printer("AHDTEST.PRT") == gk::kOk;
  check(selected == (printer_ok && fits));
  if (selected) {
    std::int16_t info[gk::kInfoWords] = {};
    check(gk::printer_info(info) == gk::kOk && info[3] == desc.mode_count);
    for (int mode = 0; mode < desc.mode_count; ++mode) {
      std::int16_t ask[gk::kInfoWords] = {0, 0, 0, 1, static_cast<std::int16_t>(mode), 0, 0, 0};
      check(gk::printer_info(ask) == gk::kOk && ask[0] == desc.modes[mode].xdpi);
      std::int16_t page[gk::kPageWords] = {};
      check(gk::printer_page(page) == gk::kOk && page[8] == desc.modes[mode].max_width);
      std::int16_t print[gk::kPrintWords] = {};
      print[0] = page[8];
      print[1] = static_cast<std::int16_t>(page[8] * 3 / 4 + 1);
      print[2] = mode % 2 ? 1 : -1;
      print[3] = -1;
      print[7] = static_cast<std::int16_t>(mode);
      check(gk::print_params(print) == gk::kOk);
    }
  }
  gk::set_file_resolver(nullptr);
  gk::terminate();
  return 0;
}
