/*
 * Works out a route member record's totals from the route itself. rte_update_member_from_route
 * clears the record first, because off-duty minutes are added into its day array, and then fills
 * in window slack, time and distance, the duty timeline, states visited, stop counts and order
 * quantities. The timeline moves a (day, minute) clock along the stops and splits the time into
 * shifts at the layovers. Window slack is the smallest number of minutes by which an order stop
 * between the first and the last could still start later.
 */
#include "schedule/member_update.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "locations/loc_record.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "routes/route_time.h"
#include "shell/field_format.h"

namespace {

// A code's position is its bit number in the member's states, so reordering or inserting codes
// would change the meaning of stored records.
constexpr char kStateCodes[kSchStateCodes][3] = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA", "ID",
    "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS", "MT", "NC",
    "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA", "RI", "SC", "SD",
    "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY", "CN", "MX"};

constexpr std::int32_t kNoLimit = INT32_MAX / 4;

int count_of(const RouteRecord& r) {
  return r.stop_count < 0 ? 0 : r.stop_count > kRouteStops ? kRouteStops : r.stop_count;
}


// A limit of 0 or less means no limit.
std::int32_t limit_or_none(std::int32_t v) { return v > 0 ? v : kNoLimit; }

// Strict: equal moments are not before each other, so minutes_to gives 0 for a start exactly at
// the end.
bool before(std::int16_t d1, std::int16_t m1, std::int16_t d2, std::int16_t m2) {
  return d1 != d2 ? d1 < d2 : m1 < m2;
}

// Minutes from (day, minute) to the end (date, time), 0 when the service starts at or after it.
std::int32_t minutes_to(std::int16_t day, std::int16_t minute, std::int16_t end_date, std::int16_t end_time) {
  if (!before(day, minute, end_date, end_time)) return 0;
  // From minute 1320 of one day to minute 120 of the next: 1440 + 120 - 1320 = 240.
  return (std::int32_t{end_date} - day) * kMinutesPerDay + end_time - minute;
}

}  // namespace

const char* sch_state_code(int i) { return i >= 0 && i < kSchStateCodes ? kStateCodes[i] : nullptr; }

void rte_member_clear_totals(RouteMemberRecord& m) {
  // Status 'H' keeps its duty and drive minutes; rte_update_member_from_route makes the same test
  // before writing them.
  if (m.status != 'H') {
    m.on_duty_minutes = 0;
    m.drive_minutes = 0;
  }
  m.distance_total = 0;
  m.weight = 0;
  m.volume = 0;
  m.pieces = 0;
  m.pallets = 0;
  m.cleared108 = 0;
  m.window_slack = 0;
  m.delivered_at_last = m.long_pseudo_stop = m.ends_elsewhere = '0';
  for (std::int16_t& d : m.off_duty_by_day) d = 0;
}

void sch_advance_clock(std::int16_t& day, std::int16_t& minute, std::int32_t minutes) {
  sch_normalise_day_minute(day, minute, minutes, day, minute);
}

// Books n off-duty minutes from minute m of day `index`, split at midnight: 600 minutes from 1320
// put 120 on that day and 480 on the next. An m of a day or more rolls into later days. Returns 1
// when the days run out; what was booked up to there stays.
int sch_add_off_duty(std::int16_t* days, std::int32_t index, std::int32_t m, std::int32_t n) {
  if (n <= 0) return 0;
  if (m < 0) m = 0;
  index += m / kMinutesPerDay;
  m %= kMinutesPerDay;
  while (n > 0) {
    if (index < 0 || index >= kSchOffDutyDays) return 1;
    const std::int32_t here = std::min<std::int32_t>(n, kMinutesPerDay - m);
    days[index] = fld_sat16(std::int32_t{days[index]} + here);
    n -= here;
    m = 0;
    ++index;
  }
  return 0;
}

// Adds a drive to the shift minutes s and the drive minutes d. When the nearer limit is passed,
// both restart with the part driven after it and 1 is returned: with limits 840 and 660, s = 700,
// d = 600 and a drive of 100, the room is min(140, 60) = 60, so s and d become 40.
int sch_shift_drive_step(std::int32_t& s, std::int32_t& d, std::int32_t drive, const DutyLimits& lim) {
  const std::int64_t room = std::min<std::int64_t>(std::int64_t{limit_or_none(lim.shift_minutes)} - s,
                                                   std::int64_t{limit_or_none(lim.drive_minutes)} - d);
  if (room < drive) {
    s = d = fld_sat32(std::int64_t{drive} - room);
    return 1;
  }
  s += drive;
  d += drive;
  return 0;
}

// Follows the route with s and d as the minutes of the current shift, booking off-duty time into
// `off` by days since dispatch. An "LO" layover is not placed at once but held in `pending` until
// the next leg shows whether a limit falls on the way. Both shift results are left untouched when
// the route has no layover.
std::int16_t sch_duty_timeline(const RouteRecord& route, std::int16_t* off, std::int16_t& first_shift,
                               std::int16_t& last_shift, const DutyLimits& limits) {
  const EnvHeader& h = env_state().header;
  const int n = count_of(route);
  if (n == 0 || route.dispatch_date == kSchNoDate) return 0;
  std::int16_t day = route.dispatch_date, minute = route.dispatch_time < 0 ? 0 : route.dispatch_time;
  auto index = [&] { return std::int32_t{day} - route.dispatch_date; };
  std::int32_t s = 0, d = 0, pending = 0, first = 0;
  bool first_open = true, layover_seen = false, other = false;
  std::int16_t result = 0;
  const int class_index = loc_route_class_index(route.route_class);
  for (int p = 0; p < n && result == 0; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    const StopSlot& st = route.stops[slot];
    const std::int32_t drive = st.drive_minutes, wait = st.wait_minutes, m = st.stop_minutes;
    // Read before the drive step, which may restart s.
    if (pending > 0 && layover_seen && first_open) first = s;
    const bool reached = sch_shift_drive_step(s, d, drive, limits) != 0;
    if (pending > 0) {
      // What falls past the days of the record is dropped: the layover is still taken.
      if (!reached) {
        if (first_open) first += drive;
        sch_advance_clock(day, minute, drive);
        sch_add_off_duty(off, index(), minute, pending);
        sch_advance_clock(day, minute, pending);
        s = d = 0;
      } else {
        // The limit falls on this leg, and s now holds the minutes driven after it, so drive - s
        // is the part before. A drive of 100 with s = 40 runs 60 minutes, takes the layover, then
        // runs the last 40.
        if (first_open) first += drive - s;
        sch_advance_clock(day, minute, drive - s);
        sch_add_off_duty(off, index(), minute, pending);
        sch_advance_clock(day, minute, pending);
        sch_advance_clock(day, minute, s);
      }
      pending = 0;
      first_open = false;
    } else {
      sch_advance_clock(day, minute, drive);
    }
    int failed = 0;
    if (rte_stop_is(st, "S ")) {
      // With include_wait 'N' the wait is booked off duty, otherwise it counts into the shift.
      // Booking comes before the clock moves, since the wait starts on arrival.
      if (h.include_wait == 'N' && wait > 0) failed = sch_add_off_duty(off, index(), minute, wait);
      else s += wait;
      sch_advance_clock(day, minute, wait + m);
      s += m;
    } else if (rte_stop_is(st, "BR")) {
      if (h.include_breaks == 'N' && m > 0) failed = sch_add_off_duty(off, index(), minute, m);
      else s += m;
      sch_advance_clock(day, minute, m);
    } else if (rte_stop_is(st, "LO")) {
      layover_seen = true;
      if (route.route_type == 'T') failed = sch_add_off_duty(off, index(), minute, m);
      else if (m > 0) pending = m;
    } else if (rte_stop_is(st, "LU")) {
      layover_seen = true;
      if (m > 0) {
        std::int32_t minutes = m, fixed = 0, excess = 0;
        rte_split_stop_time(st, minutes, fixed, excess, class_index);
        // Half the fixed minutes are worked before the layover and half after: 630 minutes with 30
        // fixed book 600 off duty from 15 minutes after arrival, and the next shift opens with 15.
        const std::int32_t half = fixed / 2;
        failed = sch_add_off_duty(off, index(), std::int32_t{minute} + half, excess);
        sch_advance_clock(day, minute, m);
        if (first_open) first = s + half;
        first_open = false;
        s = half;
        d = pending = 0;
      }
    } else {
      other = true;
    }
    // Running out of days stops the timeline; an unknown stop type is reported only when this did
    // not happen.
    if (failed != 0) result = kSchBookingPastDays;
  }
  if (layover_seen) {
    first_shift = fld_sat16(first);
    // Without a closed first shift there is no separate last one, so last_shift keeps its value.
    if (!first_open) last_shift = fld_sat16(s);
  }
  if (result == 0 && other) result = kSchUnknownStopType;
  return result;
}

void sch_location_window_slack(std::int16_t day, std::int16_t minute, const RouteRecord& route,
                               const LocationRecord& l, std::int16_t& slack, std::int16_t wait) {
  slack = 0;
  const int k = loc_route_class_index(route.route_class);
  if (k < 0) return;
  const int w = fld_weekday_index(day);
  const RouteClassSection* s = &l.route_class[k];
  LocationRecord t;
  // A first window with open -1 means the class has no windows here, so those of the type's
  // template location are used.
  if (s->windows[0].open == -1) {
    char tid[8];
    loc_template_id(l.type, tid);
    if (!sch_read_location(tid, t)) return;
    s = &t.route_class[k];
  }
  for (const LocationWindow& x : s->windows) {
    if (x.open == -1 || !loc_window_day_open(x.days[w])) continue;
    // The wait is added to the time left until closing: a start at 600, a close at 720 and a wait
    // of 15 give 135. Both window ends count as inside, a later matching window replaces an
    // earlier one, and a start outside the windows leaves 0.
    if (x.open <= minute && minute <= x.close) slack = fld_sat16(std::int32_t{x.close} - minute + wait);
  }
}

std::int16_t sch_window_slack_from_bounds(const RouteRecord& route, const StopBounds* bounds) {
  // Starts at the week's end, which is also the result for a route with no order stop between its
  // ends. The loop may quit at 0, as no stop can lower it further.
  std::int32_t slack = kSchWeekEnd;
  const int n = count_of(route);
  LocationRecord l;
  for (int p = 1; p < n - 1 && slack > 0; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree || !rte_stop_is(route.stops[slot], "S ")) continue;
    const StopBounds& b = bounds[slot];
    // -1 stands for no order end date at the stop. The first order that has one settles the value;
    // otherwise the location's windows do, and an unreadable location gives 0.
    std::int32_t m = -1;
    for (const RouteOrderEntry& e : route.orders) {
      if (!rte_entry_in_use(e.pickup_slot)) continue;
      const bool delivery = e.delivery_slot == slot && e.delivery_end_date > 0;
      const bool pickup = e.pickup_slot == slot && e.pickup_end_date > 0;
      if (!delivery && !pickup) continue;
      m = kSchWeekEnd;
      if (delivery) m = std::min(m, minutes_to(b.start_day, b.start_minute, e.delivery_end_date, e.delivery_end_time));
      if (pickup) m = std::min(m, minutes_to(b.start_day, b.start_minute, e.pickup_end_date, e.pickup_end_time));
      break;
    }
    if (m < 0) {
      std::int16_t v = 0;
      if (sch_read_location(route.stops[slot].location, l))
        sch_location_window_slack(b.start_day, b.start_minute, route, l, v, route.stops[slot].wait_minutes);
      m = v;
    }
    slack = std::min(slack, m);
  }
  return fld_sat16(std::clamp<std::int32_t>(slack, 0, kSchWeekEnd));
}

std::int16_t sch_route_window_slack(const RouteRecord& route) {
  if (route.dispatch_date == kSchNoDate) return 0;
  StopBounds bounds[kRouteStops];
  sch_stop_window_bounds(route, bounds);
  return sch_window_slack_from_bounds(route, bounds);
}

void sch_check_location_state(RouteMemberRecord& member, const StopSlot& slot) {
  LocationRecord l;
  if (!sch_read_location(slot.location, l)) return;
  for (int i = 0; i < kSchStateCodes; ++i) {
    if (std::memcmp(l.state, kStateCodes[i], 2) != 0) continue;
    // Bit 0 is the high bit of byte 0: "FL", at index 9, sets 128 >> 1 = 64 in byte 1.
    member.states[i / 8] = std::uint8_t(member.states[i / 8] | (128 >> (i % 8)));
    return;
  }
}

void rte_update_member_from_route(const RouteRecord& route, RouteMemberRecord& m, const LocationRecord* dom) {
  const int n = count_of(route);
  rte_member_clear_totals(m);
  m.dispatch_date = route.dispatch_date;
  m.dispatch_time = route.dispatch_time;
  m.route_type = route.route_type;
  m.route_class = route.route_class;
  m.window_slack = sch_route_window_slack(route);
  std::int32_t time_total = 0, distance_total = 0;
  rte_time_totals(route, time_total, distance_total);
  m.time_total = static_cast<std::int16_t>(time_total);        // the low 16 bits
  m.distance_total = static_cast<std::int16_t>(distance_total);
  DutyLimits limits;
  // Without a domicile record the minimum is 0, so a pseudo-stop of 0 minutes already counts as
  // long.
  std::int32_t min_layover = 0;
  if (dom != nullptr) {
    limits.shift_minutes = loc_word(*dom, loc_dom::kMaxShift);
    limits.drive_minutes = loc_word(*dom, loc_dom::kMaxDrive);
    min_layover = loc_word(*dom, loc_dom::kMinLayover);
  }
  const std::int16_t duty = sch_duty_timeline(route, m.off_duty_by_day, m.first_shift_on_duty, m.last_shift_on_duty, limits);
  // A timeline problem is only passed to the note hook, if one is set; the remaining totals are
  // still worked out.
  if (duty != 0) {
    if (auto note = sch_state().hooks.show_note) note(duty, kSchCheckTimes);
  }
  // Counts the stops that are not customers, starting with the two ends; pseudo-stops add to it.
  // Six stops with one layover give 6 - 3 = 3 customers, or 4 when the route ends at another
  // location than it began, because the last stop is then counted too.
  int counter = 2;
  std::int32_t on_duty = 0, drive = 0;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    const StopSlot& s = route.stops[slot];
    if (rte_stop_is(s, "S ")) {
      sch_check_location_state(m, s);
    } else {
      ++counter;
      if (s.stop_minutes >= min_layover) m.long_pseudo_stop = '1';
    }
    on_duty += std::int32_t{s.wait_minutes} + s.drive_minutes + s.stop_minutes;
    drive += s.drive_minutes;
  }
  if (m.status != 'H') {
    m.on_duty_minutes = fld_sat16(on_duty);
    m.drive_minutes = fld_sat16(drive);
  }
  const std::uint8_t first = rte_slot_at(route, 0), last = rte_slot_at(route, n - 1);
  if (first != kRteFree) std::memcpy(m.first_stop_location, route.stops[first].location, 8);
  else std::memset(m.first_stop_location, ' ', 8);
  if (first != kRteFree && last != kRteFree &&
      std::memcmp(route.stops[first].location, route.stops[last].location, 8) != 0) {
    m.ends_elsewhere = '1';
    --counter;
  }
  m.customer_stops = std::int16_t(std::max(0, n - counter));
  std::int64_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  for (const RouteOrderEntry& e : route.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    // Orders delivered at the last stop only set the flag and stay out of the quantity totals.
    if (last != kRteFree && e.delivery_slot == last) {
      m.delivered_at_last = '1';
      continue;
    }
    weight += e.weight;
    volume += e.volume;
    pieces += e.pieces;
    pallets += e.pallets;
  }
  // Summed in 64 bits and cut to the field's range only here, so large orders cannot wrap the
  // totals.
  m.weight = fld_sat32(weight);
  m.volume = fld_sat32(volume);
  m.pieces = fld_sat16(pieces);
  m.pallets = fld_sat16(pallets);
  // Only an id starting with '*' is copied; otherwise the member keeps the trailer it has.
  if (route.trailers[0].trailer_id[0] == '*') std::memcpy(m.trailer, route.trailers[0].trailer_id, 6);
}
