// The first input byte picks the form. Even: the rest is the whole content of "AD.KVL" and of
// "KVBND.LIB". Odd: the rest is a list of records, each a length byte, a kind byte and that
// many bytes of stream; the kind ('a', 'c', 'e', 'f', 'g', other) and the next byte pick a
// cell of the drawn view for its key, so the streams are read where the redraw reads them.
// Every layer is then drawn on the headless screen with all flags set.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "platform/gk/gk.h"
#include "records/env_file.h"
#include "records/kf.h"

namespace {

constexpr ViewExtent kView{-15300, -14700, 424800, 425200};

void write_records(const std::uint8_t* data, std::size_t size) {
  if (kf_create("C:\\AD.KVL", 2048, 10) != 0) return;
  KeyedFile* f = kf_open("C:\\AD.KVL", kKfNormal);
  if (f == nullptr) return;
  std::size_t at = 0;
  int seq = 0;
  while (at + 3 <= size) {
    const std::size_t n = data[at];
    const char kind = static_cast<char>(data[at + 1]);
    const int cell = data[at + 2];
    at += 3;
    const std::size_t take = n < size - at ? n : size - at;
    std::vector<std::uint8_t> r;
    if (kind == kMajorCity) {
      r = {static_cast<std::uint8_t>(kMajorCity), static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
    } else {
      char key[kCellKeyLength];
      const std::int32_t lat = kView.y_min + (cell % 4) * 120, lon = kView.x_min + (cell / 4 % 6) * 120;
      map_cell_key_of(kind == kCellHighway || kind == kCellPlace || kind == kCellCity ? kind : kCellStreet, lat, lon, key);
      r.assign(key, key + kCellKeyLength);
      r.push_back(static_cast<std::uint8_t>(seq >> 8));
      r.push_back(static_cast<std::uint8_t>(seq));
    }
    ++seq;
    r.insert(r.end(), data + at, data + at + take);
    at += take;
    const int key_len = kind == kMajorCity ? kMajorCityKeyLength : kCellRecordKeyLength;
    kf_write(f, r.data(), key_len, static_cast<int>(r.size()));
  }
  kf_close(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dos::testing::TempDir dir;
  dos::reset_drives_from_environment();
  if (!dos::set_drive('C', dir.path())) return 0;
  env_state() = EnvState{};
  env_grenv_defaults(env_state().grenv);
  map_state() = MapState{};
  dos::clear_break();
  static bool opened = false;
  if (!opened) {
    // The kernel stays loaded for every later input.
    display::open(display::Backend::Headless);
    gk::terminate();
    dir.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_load_kernel("C:\\AHDPLML.KRN");
    const gk_word mode = 3;
    gk_set_mode(mode);
    opened = true;
  }
  if (data[0] % 2 == 0) {
    dir.write("AD.KVL", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    dir.write("KVBND.LIB", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    write_records(data + 1, size - 1);
    if (!dir.read("AD.KVL").empty()) dir.write("KVBND.LIB", dir.read("AD.KVL"));
  }
  MapState& m = map_state();
  std::string codes(kMapSetupCodes, ' ');
  codes.replace(0, 2, "AD");
  ::setenv("KVDESK_PATH", "C:\\", 1);
  map_open_kvl_files(codes.data(), m.kvl.slots, 'o');
  m.kvl.boundary = map_open_library(kBoundaryFileName);
  m.view = kView;
  for (std::int16_t& w : m.layers.w) w = 1;
  map_draw_layers(42, 41, 41, kView, 640, 480, 1, 1);
  // A view far larger than the cells it holds, and one with no width.
  map_draw_kvl_layer(kKvlLayerStreets, ViewExtent{-16000, -14000, 424000, 426000}, 640, 480);
  map_draw_kvl_layer(kKvlLayerHighways, ViewExtent{-15000, -15000, 424800, 425200}, 640, 480);
  map_close_map_files();
  map_state() = MapState{};
  env_state() = EnvState{};
  return 0;
}
