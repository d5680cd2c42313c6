// Any sequence of keys and clicks through the route editor on a small route file (two routes of
// a few stops, one with a layover at a location): the editor ends or the input runs out, and
// every route it leaves on file still passes the route check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "locations/loc_record.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/route_editor.h"
#include "schedule/route_save.h"
#include "process/app_process.h"

namespace {

// Each input builds a fresh environment with two locations and two routes, queues its bytes as
// keys and clicks, and then runs the editor on R1 once over the whole queue. The editor works
// through the route file held in the shared env_state, so the files are opened and filled before
// it starts and closed before that state is reset. Both routes are then read back, and a failed
// read aborts the run. The temporary directory is shared by all inputs of the process, while the
// files in it are made anew each time.
const std::uint16_t kKeys[] = {
    key::Esc, key::Enter, key::Tab, key::ShiftTab, key::Backspace, key::Space, key::Up, key::Down,
    key::Left, key::Right, key::Home, key::End, key::PgUp, key::PgDn, key::Del, key::CtrlLeft,
    key::CtrlRight, key::Alt('R'), key::Alt('N'), key::Alt('V'), key::Alt('H'), key::Alt('I'),
    key::Alt('E'), key::Alt('C'), key::Alt('O'), key::Alt('P'), key::Alt('Q'), key::of_char('1'),
    key::of_char('9'), key::of_char('0'), key::of_char(':'), key::of_char('.'), key::of_char('-'),
    key::of_char('R'), key::of_char(' '),
};

// Fills up with blanks to exactly n characters and cuts a longer text, so the fixed-width copies
// below never read past the string.
std::string pad(const char* s, std::size_t n) {
  std::string r(s);
  r.resize(n, ' ');
  return r;
}

// Appends at the end of the sequence. A refused insert leaves the route as it was, and the
// distance follows from the drive: 30 minutes give 210.
void stop(RouteRecord& r, const char* loc, const char* type, int drive, int minutes) {
  std::uint8_t slot = 0;
  if (rte_insert_stop(r, r.stop_count, pad(loc, 8).data(), type, slot) != 0) return;
  r.stops[slot].drive_minutes = std::int16_t(drive);
  r.stops[slot].stop_minutes = std::int16_t(minutes);
  r.stops[slot].distance = std::uint16_t(drive * 7);
}

RouteRecord route(const char* id, bool layover) {
  RouteRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, pad(id, 6).data(), 6);
  sch_blank_route(r);
  r.dispatch_date = 14002;
  r.dispatch_time = 480;
  r.route_class = '1';
  r.route_type = 'L';
  stop(r, "D", "S ", 0, 0);
  stop(r, "A", "S ", 30, 20);
  if (layover) stop(r, "A", "LU", 0, 600);
  stop(r, "", "BR", 0, 30);
  stop(r, "D", "S ", 40, 0);
  return r;
}

struct Fixture {
  std::string dir;
  bool ready = false;
  Fixture() {
    char tmpl[] = "/tmp/kvfuzzXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    setenv("KVDESK_FSYNC", "0", 1);
    if (!dos::set_drive('C', dir)) return;
    ready = true;
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (!fixture.ready || !display::open(display::Backend::Headless)) return 0;
  env_state() = EnvState{};
  // The directory outlives the input, so files of the run before are removed first; a missing file
  // is no error here.
  std::filesystem::remove(fixture.dir + "/TEST.ENV");
  std::filesystem::remove(fixture.dir + "/TEST.ROU");
  if (env_create("C:\\TEST.ENV") == 1 && env_open("C:\\TEST.ENV") == 0) {
    for (const char* id : {"D", "A"}) {
      LocationRecord l;
      std::memcpy(l.id, pad(id, 8).data(), 8);
      loc_init_record(l);
      rec_access('l', 'w', env_state().file, &l, 9, 0);
    }
    kf_create("C:\\TEST.ROU", 1536, 10);
    KeyedFile* f = kf_open("C:\\TEST.ROU", kKfNormal);
    env_state().route_file = f;
    if (f != nullptr) {
      rte_save_route(f, route("R1", true));
      rte_save_route(f, route("R2", false));
      // The user's keys and clicks, then Esc until the editor has ended.
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        // Byte pairs: a first byte below 0xF0 makes the second pick a key, modulo the 35 in the
        // table. An odd last byte is ignored.
        if (data[i] < 0xF0) {
          display::push_key(kKeys[data[i + 1] % (sizeof kKeys / sizeof kKeys[0])]);
        } else {
          // The low four bits pick one of 16 columns 40 wide. F3 64 gives x = 3 * 40 + 100 % 40 =
          // 140 and y = 32 + 200 = 232.
          const int x = (data[i] & 0x0F) * 40 + data[i + 1] % 40, y = 32 + data[i + 1] * 2 % 440;
          display::push_click(x, y);
        }
      }
      for (int i = 0; i < 64; ++i) display::push_key(key::Esc);
      RouteRecord buffer;
      std::memset(&buffer, ' ', sizeof buffer);
      std::memcpy(buffer.id, "R1    ", 6);
      auto list = app_new_record_list('r', 6, 0, f, 10);
      // Record and key share one buffer, since the six id bytes open the record; it must live
      // until the editor returns.
      list->record = &buffer;
      list->key = reinterpret_cast<char*>(&buffer);
      rte_edit_route(*list, kRtePageStops);
      for (const char* id : {"R1", "R2"}) {
        RouteRecord back;
        std::memset(&back, ' ', sizeof back);
        std::memcpy(back.id, pad(id, 6).data(), 6);
        if (rte_read_route(f, back, 6) < 0) std::abort();  // a route the editor wrote is damaged
      }
      app_status() = 0;
      kf_close(f);
    }
    kf_close(env_state().file);
  }
  env_state() = EnvState{};
  display::close();
  return 0;
}
