/*
 * sch_layover_pass_b runs the steps in a fixed order: it reads the stored copy of the route, fills
 * sch_state().first_arrivals from it, re-times the working route's legs, drops the breaks,
 * rebuilds service minutes if asked, and then walks the stops against the table. The walk comes
 * last because it adds up the drive, wait and stop minutes it finds in the slots. Table and walk
 * both use a running minute count that starts at their route's dispatch_time, so arrivals compare
 * directly. Stops are visited through the sequence, which holds slot numbers, so taking out or
 * inserting a stop shifts sequence bytes while the other slots stay where they are.
 */
#include "schedule/keep_arrivals.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "locations/loc_record.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_param.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/route_time.h"
#include "schedule/sch_time.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"
#include "shell/field_format.h"

namespace {

constexpr int kCommandSize = 62;
constexpr int kRecomputeService = 10;
constexpr std::int16_t kNoon = 720;

// Clamped so that a negative or oversized stop_count cannot lead the loops outside the sequence.
int count_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// The walk ends at the first entry whose location is eight blanks.
bool empty_entry(const FirstArrival& a) { return std::memcmp(a.location, "        ", 8) == 0; }

char command_service_flag() {
  std::uint8_t r[kCommandSize];
  std::memset(r, ' ', sizeof r);
  std::memcpy(r, "comitfr ", 8);
  KeyedFile* env = env_state().file;
  // A read of any other length counts as a failure. The buffer is also the target of the read, so
  // the key is written again before the defaults are filled in.
  if (env == nullptr || kf_read(env, r, sizeof r, 8, 8) != kCommandSize) {
    std::memcpy(r, "comitfr ", 8);
    rec_command_defaults(r, env_state().header);
  }
  return char(r[kRecomputeService]);
}

// Closes the gap in the sequence: with 5 stops, taking out position 1 moves 3 bytes down and
// leaves a count of 4. Without free_slot the stop's data survives, which lets a caller put the old
// sequence back.
void take_out(RouteRecord& r, int position, bool free_slot) {
  const int n = count_of(r);
  if (position < 0 || position >= n) return;
  // Must come before the shift, which overwrites the byte naming the slot.
  if (free_slot && r.sequence[position] < kRouteStops) std::memset(&r.stops[r.sequence[position]], 0xFF, sizeof(StopSlot));
  std::memmove(r.sequence + position, r.sequence + position + 1, std::size_t(n - position - 1));
  r.stop_count = std::int16_t(n - 1);
}

// What the service recomputation keeps between stops: the last values looked up stand for a
// stop whose location cannot be read.
struct ServiceLookup {
  std::int16_t min_service = 0;
  std::int16_t fixed = 0;
  std::uint16_t rate = 0;
  // 0xFF matches no case in add_order_service, so no quantity is counted.
  std::uint8_t unit = 0xFF;
};

bool is_domicile(const LocationRecord& l) { return std::memcmp(l.type, "DOM", 3) == 0; }

// The order's rate and unit and the stop's fixed minutes at the stop's location; false when the
// stop is at a domicile (it gets nothing of the order).
bool order_stop_service_params(const RouteRecord& route, const RouteOrderEntry& o, int slot, ServiceLookup& v) {
  const int k = loc_route_class_index(route.route_class);
  LocationRecord l;
  if (!sch_read_location(route.stops[slot].location, l)) {
    // True with v untouched: the order is still added, at the values of the stop looked up before.
    app_status() = kSchStopLocationMissing;
    return true;
  }
  app_status() = 0;
  if (is_domicile(l)) {
    // A domicile supplies the minimum that recompute_service applies afterwards; rate, unit and
    // fixed minutes stay as they were.
    v.min_service = loc_word(l, loc_dom::kMinService);
    return false;
  }
  char type[3];
  std::memcpy(type, l.type, 3);
  std::int16_t rate = 0;
  std::uint8_t unit = 0xFF;
  sch_class_service_rate(o.order_class, l, rate, unit, k);
  v.rate = static_cast<std::uint16_t>(rate);  // rates are stored unsigned
  v.unit = unit;
  v.fixed = k >= 0 ? l.route_class[k].base_time : 0;
  // A base time of 0 or less falls back to that of the template location for the same type, or to
  // 0 when the template cannot be read.
  if (v.fixed <= 0 && k >= 0) {
    char id[8];
    loc_template_id(type, id);
    LocationRecord t;
    v.fixed = sch_read_location(id, t) ? t.route_class[k].base_time : 0;
  }
  return true;
}

// Adds one order's handling time to a stop. The fixed minutes go in only while the stop is still
// at 0, so later orders at the same stop add just their quantity. The rate is units per hour,
// rounded to the nearest minute: with 15 fixed minutes and a rate of 40, 100 pieces give 15 +
// (6000 + 20) / 40 = 165, and a further 50 pieces add 75.
void add_order_service(StopSlot& s, const RouteOrderEntry& o, const ServiceLookup& v) {
  std::int32_t service = s.stop_minutes;
  if (service == 0) service = std::max<std::int16_t>(v.fixed, 0);
  if (v.rate != 0) {
    std::int64_t q = 0;
    bool counted = true;
    switch (v.unit) {
      case 0: q = o.weight; break;
      case 1: q = o.volume; break;
      case 2: q = o.pieces; break;
      case 3: q = o.pallets; break;
      default: counted = false;
    }
    if (counted) service = fld_sat32(service + (q * 60 + v.rate / 2) / v.rate);
  }
  s.stop_minutes = fld_sat16(service);
}

// Zeroes the order stops, adds up the orders, then raises stops to the domicile's minimum. An
// order without quantities is skipped throughout, so it adds neither fixed minutes nor the
// minimum.
void recompute_service(RouteRecord& r) {
  const int n = count_of(r);
  if (n == 0) return;
  // The first and last stop are zeroed and added to like the others, so their minutes are saved
  // here and put back at the end.
  const std::uint8_t first = rte_slot_at(r, 0), last = rte_slot_at(r, n - 1);
  const std::int16_t first_service = first != kRteFree ? r.stops[first].stop_minutes : 0;
  const std::int16_t last_service = last != kRteFree ? r.stops[last].stop_minutes : 0;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = rte_slot_at(r, p);
    if (s != kRteFree && rte_stop_is(r.stops[s], "S ")) r.stops[s].stop_minutes = 0;
  }
  ServiceLookup v;
  auto quantities = [](const RouteOrderEntry& o) { return o.weight != 0 || o.volume != 0 || o.pieces != 0 || o.pallets != 0; };
  for (const RouteOrderEntry& o : r.orders) {
    if (!rte_entry_in_use(o.pickup_slot) || !quantities(o)) continue;
    // The delivery is looked up before the pick-up; the order matters because an unreadable
    // location reuses the previous lookup.
    for (const std::uint8_t slot : {o.delivery_slot, o.pickup_slot}) {
      if (slot >= kRouteStops || !rte_slot_in_use(std::uint8_t(r.stops[slot].location[0]))) continue;
      if (order_stop_service_params(r, o, slot, v)) add_order_service(r.stops[slot], o, v);
    }
  }
  // A second pass, because the minimum is known only once a domicile has been looked up in the
  // first.
  for (const RouteOrderEntry& o : r.orders) {
    if (!rte_entry_in_use(o.pickup_slot) || !quantities(o)) continue;
    for (const std::uint8_t slot : {o.delivery_slot, o.pickup_slot})
      if (slot < kRouteStops && r.stops[slot].stop_minutes < v.min_service) r.stops[slot].stop_minutes = v.min_service;
  }
  if (first != kRteFree) r.stops[first].stop_minutes = first_service;
  if (last != kRteFree) r.stops[last].stop_minutes = last_service;
}

bool layover_stop(const StopSlot& s) { return rte_stop_is(s, "LO") || rte_stop_is(s, "LU"); }

// The layover part of the stop before: an "LO" stop's whole length, an "LU" stop's minutes
// above its location's fixed minutes.
std::int32_t layover_length(const StopSlot& s, int class_index, std::int32_t& fixed) {
  fixed = 0;
  if (rte_stop_is(s, "LO")) return s.stop_minutes;
  std::int32_t minutes = 0, excess = 0;
  rte_split_stop_time(s, minutes, fixed, excess, class_index);
  return excess;
}

// The counterpart of layover_length: `fixed` is 0 for an "LO" stop, so the length is the whole
// stop. An "LU" stop of 630 minutes with 30 fixed has length 600; cut by 120 it becomes 30 + 480 =
// 510.
void set_layover_length(StopSlot& s, std::int32_t fixed, std::int32_t length) {
  s.stop_minutes = fld_sat16(fixed + std::max<std::int32_t>(length, 0));
}

}  // namespace

bool sch_insert_pseudo_stop(RouteRecord& r, RecalcStopRecord* stops, int position, const char* type2,
                            std::int16_t minutes) {
  const int n = count_of(r);
  // Both refusals come before anything is written, so the route is unchanged and the caller can
  // use a wait instead. Position n is allowed and appends.
  if (n >= kRouteStops || position < 0 || position > n) return false;
  int slot = -1;
  for (int i = 0; i < kRouteStops && slot < 0; ++i)
    if (!rte_slot_in_use(std::uint8_t(r.stops[i].location[0]))) slot = i;
  if (slot < 0) return false;
  StopSlot& s = r.stops[slot];
  std::memset(&s, 0xFF, sizeof s);
  std::memset(s.location, ' ', 8);
  s.drive_minutes = s.wait_minutes = 0;
  s.distance = 0;
  s.stop_minutes = minutes;
  s.actual_date = kSchNoDate;
  s.actual_arrival = s.actual_departure = -1;
  s.actual_delivered = s.actual_picked_up = s.actual_odometer = 0;
  s.reserved38 = 0;
  std::memcpy(s.stop_type, type2, 2);
  std::memset(s.reserved40, ' ', 3);
  // The stops from `position` on move up one place, so a caller standing on one of them must
  // advance its own index.
  std::memmove(r.sequence + position + 1, r.sequence + position, std::size_t(n - position));
  r.sequence[position] = std::uint8_t(slot);
  r.stop_count = std::int16_t(n + 1);
  if (stops != nullptr) stops[slot].location[0] = ' ';
  return true;
}

void sch_record_first_arrivals(const RouteRecord& stored) {
  FirstArrival* table = sch_state().first_arrivals;
  // Cleared ahead of the early return: a stored route without a dispatch date or time leaves a
  // blank table, and the walk then moves nothing.
  for (int i = 0; i < kSchFirstArrivals; ++i) table[i] = FirstArrival{};
  const int n = count_of(stored);
  if (stored.dispatch_date == kSchNoDate || stored.dispatch_time < 0) return;
  int k = -1;
  std::int32_t day = 0;
  bool morning = false, afternoon = false;
  std::int64_t t = stored.dispatch_time;
  LocationRecord l;
  for (int i = 0; i < n - 1; ++i) {
    const std::uint8_t slot = rte_slot_at(stored, i);
    if (slot == kRteFree) continue;
    const StopSlot& s = stored.stops[slot];
    t += std::int64_t{s.drive_minutes} + s.wait_minutes;
    if (rte_stop_is(s, "S ")) {
      const std::int64_t z = sch_read_location(s.location, l) ? sch_time_zone_difference(l.time_zone) : 0;
      const std::int64_t local = t + z;
      // Division rounded down, so that a local time before midnight falls on the day before: -30
      // gives -((30 + 1439) / 1440) = -1, where plain division would give 0.
      const std::int32_t d = std::int32_t((local >= 0 ? local / kMinutesPerDay : -((-local + kMinutesPerDay - 1) / kMinutesPerDay)) +
                                          stored.dispatch_date);
      // A pair of entries is used up only by a day that has an order stop, so days without one
      // leave no gap. Entry 2k is the morning and 2k + 1 the afternoon of stop day k.
      if (k < 0 || d != day) {
        // The table holds fourteen stop days; later days keep no arrivals.
        if (++k >= kSchFirstArrivals / 2) break;
        day = d;
        morning = afternoon = false;
      }
      const std::int64_t m = ((local + kMinutesPerDay) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
      // The first stop of the route is not taken as a morning arrival, and a stop at exactly 720
      // counts for neither half of the day.
      if (i > 0 && !morning && m < kNoon) {
        std::memcpy(table[2 * k].location, s.location, 8);
        // Stores the running count and not the local minute, which serves only to pick day and
        // half; the walk compares against the same kind of count.
        table[2 * k].minute = fld_sat16(t);
        morning = true;
      } else if (!afternoon && m > kNoon) {
        std::memcpy(table[2 * k + 1].location, s.location, 8);
        table[2 * k + 1].minute = fld_sat16(t);
        afternoon = true;
      }
    }
    t += s.stop_minutes;
  }
}

void sch_legs_without_pseudo_stops(RouteRecord& r, RecalcStopRecord* stops) {
  std::uint8_t sequence[kRouteStops];
  std::memcpy(sequence, r.sequence, sizeof sequence);
  const std::int16_t count = r.stop_count;
  for (int p = 1; p < count_of(r) - 1;) {
    const std::uint8_t s = rte_slot_at(r, p);
    // After a removal the next stop has moved into place p, so p advances only when nothing was
    // taken out. The slot is not wiped, because the sequence is restored below.
    if (s != kRteFree && (rte_stop_is(r.stops[s], "LO") || rte_stop_is(r.stops[s], "BR"))) take_out(r, p, false);
    else ++p;
  }
  rte_leg_times(r, stops);
  // Kept separately because recompute_service writes app_status again.
  sch_state().leg_status = app_status();
  std::memcpy(r.sequence, sequence, sizeof sequence);
  r.stop_count = count;
}

void sch_remove_breaks(RouteRecord& r) {
  for (int p = 1; p < count_of(r) - 1;) {
    const std::uint8_t s = rte_slot_at(r, p);
    // Here the slot is wiped for good, which also makes room for the breaks and layovers the walk
    // may insert.
    if (s != kRteFree && rte_stop_is(r.stops[s], "BR")) take_out(r, p, true);
    else ++p;
  }
}

void sch_keep_arrivals_walk(RouteRecord& r, RecalcStopRecord* stops) {
  const FirstArrival* table = sch_state().first_arrivals;
  const int class_index = loc_route_class_index(r.route_class);
  std::int64_t t = r.dispatch_time;
  int k = 0;
  std::int64_t B = 0;
  LocationRecord l;
  for (int j = 0; k < kSchFirstArrivals && !empty_entry(table[k]) && j < count_of(r) - 1; ++j) {
    const std::uint8_t slot = rte_slot_at(r, j);
    if (slot == kRteFree) continue;
    const std::int64_t w = r.stops[slot].wait_minutes;
    // Waits are cleared as the walk passes. Only a morning match counts its old wait again below;
    // elsewhere the time is dropped from t, and later arrivals move earlier.
    r.stops[slot].wait_minutes = 0;
    t += r.stops[slot].drive_minutes;
    const bool order_stop = rte_stop_is(r.stops[slot], "S ");
    // The break length comes from the latest domicile passed as an order stop and is 0 until then.
    if (order_stop && sch_read_location(r.stops[slot].location, l) && std::memcmp(l.type, "DOM", 3) == 0)
      B = loc_word(l, loc_dom::kBreakLength);
    if (order_stop && std::memcmp(r.stops[slot].location, table[k].location, 8) == 0) {
      const std::int64_t A = table[k].minute;
      const std::uint8_t before = j > 0 ? rte_slot_at(r, j - 1) : kRteFree;
      StopSlot* prev = before != kRteFree && layover_stop(r.stops[before]) ? &r.stops[before] : nullptr;
      std::int32_t fixed = 0;
      std::int64_t L = prev != nullptr ? layover_length(*prev, class_index, fixed) : 0;
      // A layover that is to go: an "LO" stop leaves the route, an "LU" stop keeps its own minutes.
      auto remove_layover = [&] {
        if (rte_stop_is(*prev, "LU")) {
          set_layover_length(*prev, fixed, 0);
          return;
        }
        // The stops after the layover move down one place, so j steps back to stay on the current
        // stop.
        take_out(r, j - 1, true);
        --j;
      };
      std::int64_t wait = 0;
      // Even entries are mornings. Here d is how late the stop is, its old wait included; a
      // negative d means early.
      if (k % 2 == 0) {
        t += w;
        wait = w;
        std::int64_t d = t - A;
        if (d != 0 && k == 0) {
          if (d > 0) {
            // The first morning is met by moving the dispatch. Arriving at 500 after a 20-minute
            // wait against a recorded 450, the wait goes first and the dispatch moves the other 30
            // minutes earlier.
            if (d > wait) {
              d -= wait;
              wait = 0;
              std::int16_t date = r.dispatch_date, time = fld_sat16(std::int64_t{r.dispatch_time} - d);
              if (time <= 0 && date != kSchNoDate) sch_normalize_day_minutes(date, time);
              r.dispatch_date = date;
              r.dispatch_time = time;
            } else {
              wait -= d;
            }
          } else {
            wait += -d;
          }
          t = A;
        } else if (d != 0 && prev != nullptr) {
          // The delay uses up the whole layover, and what is left comes off the wait: with a
          // layover of 600, a wait of 30 and d = 620, the layover goes and the wait drops to 10.
          // Any delay beyond that stays.
          if (d > 0 && d >= L) {
            t -= L;
            d -= L;
            if (wait > 0) {
              if (d >= wait) t -= wait, wait = 0;
              else t -= d, wait -= d;
            }
            remove_layover();
          } else if (d > 0) {
            set_layover_length(*prev, fixed, std::int32_t(L - d));
            t = A;
          } else {
            set_layover_length(*prev, fixed, fld_sat32(L - d));
            t = A;
          }
        } else if (d != 0) {
          if (d < 0) {
            // A route with no room for the layover waits for the recorded arrival instead.
            if (sch_insert_pseudo_stop(r, stops, j, "LO", fld_sat16(-d))) ++j;
            else wait += -d;
            t = A;
          } else if (d >= wait) {
            t -= wait;
            wait = 0;
          } else {
            t -= d;
            wait -= d;
          }
        }
      } else {
        // Odd entries are afternoons; the stop's old wait is not counted, so `wait` starts from 0.
        // A late stop with no layover before it stays late.
        const std::int64_t d = t - A;
        if (d != 0 && prev != nullptr) {
          if (t > A) {
            if (d >= L) {
              remove_layover();
              t -= L;
            } else {
              set_layover_length(*prev, fixed, std::int32_t(L - d));
              t = A;
            }
          } else {
            set_layover_length(*prev, fixed, fld_sat32(L - d));
            t = A;
          }
        } else if (d < 0) {
          const std::int64_t n = -d;
          std::int64_t taken = 0;
          // Early time becomes a break of at most B minutes and the rest a wait: with B = 60, 90
          // minutes early gives a break of 60 and a wait of 30, and 40 early gives a break of 40
          // alone.
          if (B > 0 && n >= B) taken = B;
          else if (n < B) taken = n;
          if (taken > 0 && sch_insert_pseudo_stop(r, stops, j, "BR", fld_sat16(taken))) ++j;
          else taken = 0;
          wait += n - taken;
          t = A;
        }
      }
      // Written through the slot number, which stays valid although insertions and removals may
      // have changed j.
      r.stops[slot].wait_minutes = fld_sat16(wait);
      // The table advances only on a match, so its entries must be met in route order.
      ++k;
    }
    t += r.stops[slot].stop_minutes;
  }
}

void sch_layover_pass_b(RouteRecord& route, RecalcStopRecord* stops, char flag) {
  SchState& s = sch_state();
  if (flag == ' ') flag = command_service_flag();
  // Cleared before the read, so that after a failed read the walk meets a blank entry at once and
  // leaves the route as it is.
  for (FirstArrival& a : s.first_arrivals) a = FirstArrival{};
  auto stored = std::make_unique<RouteRecord>();
  std::memset(stored.get(), ' ', sizeof(RouteRecord));
  std::memcpy(stored->id, route.id, 6);
  KeyedFile* file = env_state().route_file;
  if (file != nullptr && rte_read_route(file, *stored, 6) > 0) {
    sch_record_first_arrivals(*stored);
    sch_legs_without_pseudo_stops(route, stops);
    sch_remove_breaks(route);
  } else {
    app_status() = kSchStoredRouteMissing;
  }
  // Has to precede the walk, which adds the stop minutes into the arrivals.
  if (flag == 'Y') recompute_service(route);
  sch_keep_arrivals_walk(route, stops);
}
