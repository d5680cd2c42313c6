/*
 * Offers the user lists of zone codes and applies the choice: as a filter on the plotted orders,
 * as a new entry in the map's ring of zone colours, or as the zone of the locations inside a
 * polygon. Codes are three bytes without a terminator, and lists are joined with commas. The
 * plotted table and the ring live in map_state, while the location file and the zone class in use
 * come from env_state.
 */
#include "locations/ui/zon_tools.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "locations/loc_record.h"
#include "locations/ui/loc_edit.h"
#include "mapview/map_cache.h"
#include "mapview/map_draw.h"
#include "mapview/map_graphics.h"
#include "mapview/map_objects.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/mem_text.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/msg_library.h"

namespace {

constexpr int kRingSlots = 8;

// A comma list of distinct codes that stops taking codes once the next would not fit, keeping
// `reserve` bytes free. A code holding a comma would split into two choices: it is left out.
class CodeList {
 public:
  // Room is what remains after the terminator and the reserve: length 20 with reserve 4 leaves 15
  // bytes, enough for four codes (3 + 4 + 4 + 4).
  CodeList(int length, int reserve) : room_(std::max(0, length - 1 - reserve)) {}
  void add(const char code[3]) {
    if (zon_valid_code(code) == 0 || std::memchr(code, ',', 3) != nullptr) return;
    const std::size_t need = text_.empty() ? 3 : 4;
    if (text_.size() + need > std::size_t(room_)) return;
    // Codes are three bytes wide with one comma between them, so each starts at a multiple of
    // four.
    for (std::size_t at = 0; at + 3 <= text_.size(); at += 4)
      if (text_.compare(at, 3, code, 3) == 0) return;
    if (!text_.empty()) text_ += ',';
    text_.append(code, 3);
  }
  bool empty() const { return text_.empty(); }
  // The list sorted, with `tail` after it, into out (length bytes with the terminator).
  void put(char* out, int length, const char* tail) {
    if (length <= 0) return;
    // Sorts a copy, and before the tail is added, so "ALL" stays last.
    std::string sorted = text_;
    txt_sort_code_list(sorted.data());
    if (tail != nullptr) sorted += sorted.empty() ? tail : std::string(",") + tail;
    const std::size_t n = std::min(sorted.size(), std::size_t(length - 1));
    std::memcpy(out, sorted.data(), n);
    out[n] = '\0';
  }

 private:
  int room_;
  std::string text_;
};

// The entries of the plotted table in use: up to its count or the end mark.
int plotted_count() {
  const PlottedOrderTable& t = map_state().orders;
  // The count bounds the index into the table's arrays, so a value out of range is clamped first.
  const int n = std::clamp<int>(t.count, 0, kPlottedOrdersMax);
  for (int i = 0; i < n; ++i)
    if (t.points[i][0] == kPlotEndMark) return i;
  return n;
}

// Used as an index into a record's zone classes; a setting outside 0 to 4 takes the nearer end.
int zone_class() { return std::clamp<int>(env_state().zone_class, 0, 4); }

bool empty_code(const char code[3]) { return code[0] == ' ' || code[0] == '\0'; }

}  // namespace

void zon_codes_in_table(char* out, int length) {
  const PlottedOrderTable& t = map_state().orders;
  // The four bytes kept free hold ",ALL".
  CodeList list(length, 4);
  const int n = plotted_count();
  for (int i = 0; i < n; ++i) list.add(t.zone_codes[i]);
  list.put(out, length, "ALL");
}

int zon_filter_choice() {
  if (env_state().order_file == nullptr) {
    dlg_message_number(kZonNoOrderFile);
    return 0;
  }
  PlottedOrderTable& t = map_state().orders;
  const int n = plotted_count();
  if (n == 0) {
    dlg_message_number(kZonNothingPlotted);
    return 0;
  }
  const std::string title = msg_text_trimmed(kZonTitle, 30);
  char code[3];
  // A filter that does not start with a letter or digit, such as "***", means no zone is chosen,
  // so the picker starts at ALL.
  if (std::isalnum(static_cast<unsigned char>(t.zone_filter[0])) != 0) std::memcpy(code, t.zone_filter, 3);
  else std::memcpy(code, "ALL", 3);
  char list[kZonListLength];
  zon_codes_in_table(list, sizeof list);
  if (zon_pick_zone(title.c_str(), code, list) != 1) return 0;
  if (std::memcmp(code, "ALL", 3) == 0 || empty_code(code)) {
    std::memcpy(code, "***", 3);
  } else {
    // The code must belong to at least one plotted entry; otherwise the old filter stays.
    bool plotted = false;
    for (int i = 0; i < n && !plotted; ++i) plotted = std::memcmp(t.zone_codes[i], code, 3) == 0;
    if (!plotted) {
      dlg_message_number(kZonNotPlotted);
      return 0;
    }
  }
  std::memcpy(t.zone_filter, code, 3);
  EnvState& env = env_state();
  // The filter is kept twice, in the plotted table and in the graphics environment, and both must
  // change together.
  std::memcpy(env.grenv + grenv::kZoneFilter, code, 3);
  if (env.grenv_file != nullptr) map_write_graphics_env();
  return 1;
}

void zon_codes_of_locations(char* out, int length) {
  CodeList list(length, 0);
  const int zc = zone_class();
  LocationRecord r;
  std::memset(&r, ' ', sizeof r);
  // `first` is true for one call only, which starts the walk; later calls carry on from the record
  // in r.
  for (bool first = true; loc_walk(env_state().file, r, first); first = false) list.add(r.zone_class[zc].zone);
  list.put(out, length, nullptr);
}

// Returns the slot a code already has; otherwise it takes the next slot and overwrites what was
// there. After slot 7 the count returns to 0, so a ninth distinct code replaces the oldest.
int zon_ring_slot(const char code[3]) {
  MapState& m = map_state();
  for (int i = 0; i < kRingSlots; ++i)
    if (std::memcmp(m.zone_ring + 3 * i, code, 3) == 0) return i;
  const int at = std::clamp<int>(m.zone_ring_count, 0, kRingSlots - 1);
  std::memcpy(m.zone_ring + 3 * at, code, 3);
  m.zone_ring_count = static_cast<std::int16_t>((at + 1) % kRingSlots);
  return at;
}

int zon_choose_zone() {
  const std::string title = msg_text_trimmed(kZonTitle, 30);
  char list[kZonListLength];
  zon_codes_of_locations(list, sizeof list);
  if (list[0] == '\0') {
    dlg_message_number(kZonNoZones);
    return 0;
  }
  char code[3];
  // The list is not empty here, so its first three bytes are a whole code and serve as the
  // default.
  std::memcpy(code, list, 3);
  if (zon_pick_zone(title.c_str(), code, list) != 1) return 0;
  // Only a zone the locations can have takes a slot of the ring.
  if (zon_valid_code(code) == 0) return 0;
  const MapState& m = map_state();
  // A zone already in the ring changes nothing, so the result is 0; 1 means that the ring took a
  // new one.
  for (int i = 0; i < kRingSlots; ++i)
    if (std::memcmp(m.zone_ring + 3 * i, code, 3) == 0) return 0;
  zon_ring_slot(code);
  return 1;
}

// `ids` holds `count` IDs of eight bytes, back to back, and `work` is scratch space that is
// overwritten. IDs whose record cannot be read are skipped without an error. A failed write does
// not stop the rest; the first failure is returned.
std::int16_t zon_write_zone_codes(const char* ids, const char code[3], int count, LocationRecord& work) {
  KeyedFile* env = env_state().file;
  PlottedOrderTable& t = map_state().orders;
  const int plotted = plotted_count();
  const int zc = zone_class();
  std::int16_t status = 0;
  for (int k = 0; k < count; ++k) {
    const char* id = ids + 8 * k;
    std::memset(&work, ' ', sizeof work);
    std::memcpy(work.id, id, 8);
    if (rec_access('l', 'r', env, &work, 9, 9) <= 0) continue;
    std::memcpy(work.zone_class[zc].zone, code, 3);
    for (int i = 0; i < plotted; ++i)
      if (std::memcmp(t.location_ids[i], id, 8) == 0) std::memcpy(t.zone_codes[i], code, 3);
    const std::int16_t rc = rec_access('l', 'w', env, &work, 9, 0);
    if (rc != 0 && status == 0) status = rc;
  }
  return status;
}

std::int16_t zon_assign_polygon(const ZonePolygon& polygon, const char code_in[3], std::int16_t width,
                                std::int16_t height, const ViewExtent& view) {
  char code[3];
  std::memcpy(code, code_in, 3);
  // A blank code removes the zone: zero bytes are stored, colour -1 is used and no ring slot is
  // taken. Any other code must be valid, or -1 is returned before anything is drawn or written.
  const bool clear = empty_code(code);
  if (clear) std::memset(code, 0, 3);
  else if (zon_valid_code(code) == 0) return -1;
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(width, height, view, fx, fy);
  const std::int16_t colour = clear ? std::int16_t{-1} : m.colors.zones[zon_ring_slot(code)];

  KeyedFile* env = env_state().file;
  LocationRecord work;
  char batch[10 * 8];
  int in_batch = 0;
  std::int16_t status = 0;
  // Writes up to ten locations between one pair of kf_update calls. The closing call comes first
  // in its condition, so it is made even when a write failed; the write's own status then takes
  // precedence, and an earlier batch's failure is kept.
  const auto write_batch = [&] {
    kf_update(env, 'h');
    const std::int16_t rc = zon_write_zone_codes(batch, code, in_batch, work);
    if (kf_update(env, 'r') != 0 && rc == 0 && status == 0) status = kRecWriteFailed;
    if (rc != 0 && status == 0) status = rc;
    in_batch = 0;
  };
  display::mouse_hide();
  zon_locations_inside(env, polygon, [&](const LocationIndexRecord& idx) {
    const MapScreenPoint s = map_screen_point(fx, fy, width, height, view, idx.longitude, idx.latitude);
    // Only the symbol depends on being in view; the cache mark and the new code also go to
    // locations off the screen.
    if (s.x >= 0 && s.x <= width && s.y >= 0 && s.y <= height)
      map_draw_location_symbol(static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y), colour, 0, nullptr);
    if (map_cache_active()) map_cache_set_location_mark(idx.id, colour);
    std::memcpy(batch + 8 * in_batch, idx.id, 8);
    if (++in_batch == 10) write_batch();
  });
  // Writes what is left over: of 23 locations, two batches of ten went out during the walk and
  // three remain.
  if (in_batch > 0) write_batch();
  display::mouse_show();
  return status;
}
