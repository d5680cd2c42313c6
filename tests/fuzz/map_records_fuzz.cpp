// The first input byte picks the record: even, the input (after the byte) is stored as the
// "xgrenv" record of a fresh "KVENV.GRF" and the file is opened as on a fresh start; odd, it is
// stored as the "color" record of a fresh environment, loaded and taken through the dialog's
// values. Colours and attributes that reach the table must be in range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapview/map_colors.h"
#include "mapview/map_graphics.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"

namespace {

std::vector<std::uint8_t> record_of(const char* key, std::size_t key_len, const std::uint8_t* data,
                                    std::size_t size) {
  std::vector<std::uint8_t> r(data, data + std::min<std::size_t>(size, kKfMaxRecord));
  if (r.size() < key_len) r.resize(key_len, ' ');
  std::memcpy(r.data(), key, key_len);
  return r;
}

void check_table(const MapColors& t) {
  const std::int16_t colours[] = {t.background, t.freeway, t.highway, t.street, t.node, t.link, t.state_border};
  for (std::int16_t c : colours)
    if (c < 0 || c > 15) std::abort();
  if (t.hot_key < 0 || t.hot_key > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dos::testing::TempDir dir;
  dos::reset_drives_from_environment();
  if (!dos::set_drive('C', dir.path())) return 0;
  dir.write("DATA/WEEK.ENV", "x");
  dir.write("R1.ROU", "x");
  env_state() = EnvState{};
  map_state() = MapState{};
  if (data[0] % 2 == 0) {
    const auto r = record_of("xgrenv", 6, data + 1, size - 1);
    if (env_create_data_file("C:\\KVENV.GRF") != 0) return 0;
    KeyedFile* f = kf_open("C:\\KVENV.GRF", kKfNormal);
    if (f == nullptr) return 0;
    kf_write(f, r.data(), 6, static_cast<int>(r.size()));
    kf_close(f);
    map_open_graphics_env(1);
    map_open_graphics_env(0);
    map_write_graphics_env();
    map_close_graphics_env();
  } else {
    const auto r = record_of("color", 5, data + 1, size - 1);
    if (env_create("C:\\TEST.ENV") != 1 || env_open("C:\\TEST.ENV") != 0) return 0;
    kf_write(env_state().file, r.data(), 5, static_cast<int>(r.size()));
    map_load_colors();
    check_table(map_state().colors);
    ColorRecord rec;
    map_color_record_defaults(rec);
    std::memcpy(&rec, r.data(), std::min(r.size(), sizeof rec));
    ColorDialogValues v;
    map_color_dialog_values(rec, v);
    map_color_dialog_finish(1, v, rec);
    check_table(map_state().colors);
    kf_close(env_state().file);
  }
  env_state() = EnvState{};
  return 0;
}
