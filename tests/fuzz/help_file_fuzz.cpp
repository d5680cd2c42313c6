// Loads a help file from the input and reads every screen the index names.
#include <cstdint>
#include <cstdio>

#include "shell/report/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  HelpFile h;
  if (hlp_load(h, f, 500) == kHlpLoaded) {
    for (int help = 0; help <= h.a_max + 1 && help < 64; ++help) {
      for (int field = 0; field <= 3; ++field) {
        HelpScreen s;
        hlp_find(h, help, field, s);
      }
    }
    HelpScreen s;
    hlp_read_screen(h, 1, s);
  }
  std::fclose(f);
  return 0;
}
