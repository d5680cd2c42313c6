/*
 * Fills a table with the layover places that suit the layover at position k, nearest detour first.
 * The walk over stops 0 to k adds up drive and duty minutes, and at the layover the next stop's
 * minutes decide whether to search between the neighbouring stops or around the stop ahead. The
 * search tries each location of type LYV and keeps those within the limits. Nothing is searched
 * unless the stop at k is a layover with a stop after it.
 */
#include "routes/ui/layover_search.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "locations/loc_record.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "schedule/sch_time.h"

namespace {

// Byte offsets in the location record of the two 16-bit limits, read when the first stop is a DOM
// location.
constexpr int kDriveLimitAt = 2648, kDutyLimitAt = 2650;

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

const StopSlot* at(const RouteRecord& r, int p) {
  const std::uint8_t s = rte_slot_at(r, p);
  return s == kRteFree ? nullptr : &r.stops[s];
}

// The nearest real stop ("S " or "LU") before or after position k, -1 when there is none.
int real_stop(const RouteRecord& r, int k, int step) {
  for (int p = k + step; p >= 0 && p < stops_of(r); p += step) {
    const StopSlot* s = at(r, p);
    if (s != nullptr && rte_regular_stop(*s)) return p;
  }
  return -1;
}

// d and u are the drive and duty minutes so far, to which a candidate's outward trip is added. The
// table belongs to the caller and must have kLayoverCandidates rows.
struct Search {
  LayoverCandidate* table;
  std::int32_t drive_limit, duty_limit;
  std::int32_t d = 0, u = 0;
};

void insert(Search& s, const LocationRecord& l, std::int32_t detour, std::int32_t drive, std::int32_t duty, char kind) {
  int row = -1;
  // Rows stay in ascending order, and unused ones hold INT32_MAX, so they yield to a real detour.
  // On a tie the newcomer goes above: 20 added to 10, 20, 30 takes row 1. A full table loses its
  // last row.
  for (int i = 0; i < kLayoverCandidates && row < 0; ++i)
    if (s.table[i].sort_key >= detour) row = i;
  if (row < 0) return;
  for (int i = kLayoverCandidates - 1; i > row; --i) s.table[i] = s.table[i - 1];
  LayoverCandidate& c = s.table[row];
  std::memcpy(c.location, l.id, 8);
  loc_label_text(l, c.label);
  c.drive = std::int16_t(std::clamp<std::int32_t>(drive, INT16_MIN, INT16_MAX));
  c.duty = std::int16_t(std::clamp<std::int32_t>(duty, INT16_MIN, INT16_MAX));
  c.detour = detour;
  c.sort_key = detour;
  c.kind = kind;
}

// Between the stops at a and b (b >= 0), or out from a and back (b < 0).
void search(Search& s, const RouteRecord& r, int a, int b) {
  const StopSlot* from = at(r, a);
  const StopSlot* to = b >= 0 ? at(r, b) : nullptr;
  if (from == nullptr || (b >= 0 && to == nullptr)) return;
  KeyedFile* env = env_state().file;
  LocationRecord l;
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  for (std::int16_t st = rec_access('l', 'r', env, &l, 1, 9); st > 0; st = rec_access('l', 'n', env, &l, 1, 9)) {
    if (std::memcmp(l.type, "LYV", 3) != 0) continue;
    const LocationRecord found = l;
    std::uint16_t d1 = 0, d2 = 0;
    std::int16_t m1 = 0, m2 = 0;
    const bool ok = sch_trip_minutes(from->location, found.id, d1, m1) == 0 &&
                    sch_trip_minutes(found.id, to != nullptr ? to->location : from->location, d2, m2) == 0;
    // A failed trip only rules out this location, so its status must not remain for the caller.
    app_status() = 0;
    if (ok) {
      // Between two stops this is the extra distance: 60 out and 55 on, in place of a direct 100,
      // gives 15. Around one stop it is the whole way there and back.
      const std::int32_t detour = std::int32_t{d1} + d2 - (to != nullptr ? std::int32_t{to->distance} : 0);
      const std::int32_t drive = s.d + m1, duty = s.u + m1;
      // Duty may reach its limit exactly, but drive must stay below it: with 600 and 900, a duty
      // of 900 passes and a drive of 600 does not.
      if (duty <= s.duty_limit && drive < s.drive_limit) insert(s, found, detour, drive, duty, to != nullptr ? 'D' : 'S');
    }
    // The trips read other records: the walk goes on from this location.
    l = found;
    if (rec_access('l', 'r', env, &l, 9, 9) <= 0) break;
  }
  app_status() = 0;
}

}  // namespace

int rte_layover_candidates(LayoverCandidate* table, const RouteRecord& r, int k) {
  // Done before the early return below, so the caller gets an empty table even for an unusable
  // position.
  for (int i = 0; i < kLayoverCandidates; ++i) {
    std::memset(&table[i], 0, sizeof table[i]);
    table[i].sort_key = INT32_MAX;
  }
  // These limits of 600 drive and 900 duty minutes stand unless the first stop is a DOM location
  // that can be read.
  Search s{table, 600, 900};
  LocationRecord first;
  const StopSlot* s0 = at(r, 0);
  if (s0 != nullptr && sch_read_location(s0->location, first) && std::memcmp(first.type, "DOM", 3) == 0) {
    std::int16_t drive = 0, duty = 0;
    std::memcpy(&drive, reinterpret_cast<const std::uint8_t*>(&first) + kDriveLimitAt, 2);
    std::memcpy(&duty, reinterpret_cast<const std::uint8_t*>(&first) + kDutyLimitAt, 2);
    s.drive_limit = drive, s.duty_limit = duty;
  }
  const EnvHeader& h = env_state().header;
  const std::int32_t w = h.include_wait == 'Y' ? 1 : 0;
  const bool breaks = h.include_breaks == 'Y';
  const int n = stops_of(r);
  // The last position is refused too, because the choice of search needs a following stop.
  if (k < 0 || k >= n - 1) return 0;
  for (int i = 0; i <= k; ++i) {
    const StopSlot* st = at(r, i);
    const StopSlot* next = at(r, i + 1);
    if (st == nullptr) continue;
    if (rte_stop_is(*st, "S ") || (breaks && rte_stop_is(*st, "BR"))) {
      s.d += st->drive_minutes;
      s.u += st->drive_minutes + w * st->wait_minutes + st->stop_minutes;
      continue;
    }
    if (!(rte_stop_is(*st, "LO") || rte_stop_is(*st, "LU")) || next == nullptr) continue;
    const std::int32_t t_drive = next->drive_minutes, t_rest = w * next->wait_minutes + next->stop_minutes;
    // The next stop cannot be reached within the limits, so the layover falls on the way to it.
    if (s.d + t_drive > s.drive_limit || s.u + t_drive > s.duty_limit) {
      if (i == k) {
        search(s, r, real_stop(r, k, -1), real_stop(r, k, 1));
      } else {
        // The part of the drive beyond the limit carries over: 500 so far plus 200 against 600
        // leaves 100.
        s.d = std::max<std::int32_t>(0, s.d + t_drive - s.drive_limit);
        s.u = std::max<std::int32_t>(0, s.u + t_drive - s.duty_limit);
        // The next stop's drive is already in the totals, so the loop steps over it.
        ++i;
      }
    } else if (s.u + t_drive + t_rest > s.duty_limit) {
      if (i == k) {
        s.u += t_rest;
        search(s, r, real_stop(r, k, 1), -1);
      } else {
        // Only the duty past the limit carries over: 800 + 50 + 100 against 900 leaves 50, with no
        // drive.
        s.u = std::max<std::int32_t>(0, s.u + t_drive + t_rest - s.duty_limit);
        s.d = 0;
        ++i;
      }
    } else if (i == k) {
      search(s, r, real_stop(r, k, 1), -1);
    }
  }
  int filled = 0;
  for (int i = 0; i < kLayoverCandidates; ++i)
    if (table[i].sort_key != INT32_MAX) ++filled;
  return filled;
}
