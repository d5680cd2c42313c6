#include "locations/loc_rc_copy.h"

#include <cstring>

#include "locations/loc_record.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/rec_access.h"

void rte_route_class_clear_section(RouteClassSection& s) {
  auto* b = reinterpret_cast<std::uint8_t*>(&s);
  std::memset(b, 0xFF, 116);
  std::memset(b + 116, 0, 28);  // rates, base time and the splitting parameters
  b[144] = 0;
  std::memset(b + 145, 0, 7);
  std::memset(b + 152, 0xFF, 7);
  std::memset(b + 159, ' ', 21);
  std::memcpy(b + 159, "STD", 3);
  std::memset(b + 180, 0xFF, 30);
}

std::int16_t rte_route_class_copy_check(int from, int to, int clear) {
  const bool f = from >= 0, t = to >= 0;
  if (f && t && from == to) return kRteSameClass;
  if (f != t) return kRteFromToOne;
  if (!f && !t && clear < 0) return kRteNothingChosen;
  return 0;
}

void rte_route_class_copy_record(LocationRecord& r, int from, int to, int clear) {
  if (from >= 0 && from <= 8 && to >= 0 && to <= 8 && from != to) r.route_class[to] = r.route_class[from];
  if (clear >= 0 && clear <= 8) rte_route_class_clear_section(r.route_class[clear]);
}

void rte_route_class_copy_one(RecordList& list, int from, int to, int clear) {
  if (list.record) rte_route_class_copy_record(*static_cast<LocationRecord*>(list.record), from, to, clear);
}

namespace {

// Each location is committed as it is written, so a run that stops at a failed write keeps
// every location changed before it. A held batch would lose its uncommitted part with the
// failure, since a failed write leaves the file refusing every later change.
std::int16_t write_one(RecordList& list, int from, int to, int clear, int& written, const RteCopyCallbacks& cb) {
  rte_route_class_copy_one(list, from, to, clear);
  const std::int16_t w = rec_access('l', 'w', list.file, list.record, 9, 0);
  if (w != 0) return w;
  ++written;
  if (cb.progress) cb.progress(written);
  return 0;
}

}  // namespace

std::int16_t rte_route_class_copy_marked(RecordList& list, int from, int to, int clear, int* count,
                                         const RteCopyCallbacks& cb) {
  if (count) *count = 0;
  if (edition_settings().write_flags[kWriteFlagLocations] == 0) return kRecReadOnly;
  int written = 0;
  std::int16_t result = 0;
  const int n = list.id_len > 0 ? list.ids_used / list.id_len : 0;
  auto& loc = *static_cast<LocationRecord*>(list.record);
  for (int i = 0; i < n && result == 0; ++i) {
    list.key[0] = 'l';
    std::memcpy(list.key + 1, list.ids + std::ptrdiff_t(i) * list.id_len, 8);
    std::memcpy(loc.id, list.key + 1, 8);
    const std::int16_t got = rec_access('l', 'r', list.file, &loc, 9, 9);
    if (got == 0) {
      if (cb.message) cb.message(kListReadFailed);
      continue;
    }
    if (got < 0) {
      result = kListReadFailed;
      break;
    }
    result = write_one(list, from, to, clear, written, cb);
  }
  if (count) *count = written;
  return result;
}

std::int16_t rte_route_class_copy_all(RecordList& list, int from, int to, int clear, int* count,
                                      const RteCopyCallbacks& cb) {
  if (count) *count = 0;
  if (edition_settings().write_flags[kWriteFlagLocations] == 0) return kRecReadOnly;
  int written = 0;
  std::int16_t result = 0;
  auto& loc = *static_cast<LocationRecord*>(list.record);
  rec_take_skipped();
  for (bool first = true; result == 0; first = false) {
    app_poll_break();
    if (app_status() == 900) {
      result = 900;
      break;
    }
    if (!loc_walk(list.file, loc, first)) break;
    result = write_one(list, from, to, clear, written, cb);
  }
  // The others are copied; the records the walk could not read are the caller's to tell.
  if (result == 0 && rec_state().skipped.count > 0) result = kRecPassedOver;
  if (count) *count = written;
  return result;
}
