/*
 * Walks a route's stops in order with one running clock and settles the wait, rush minutes and
 * rest minutes of each. The walk state is shared: sch_windows_reroute moves the clock,
 * sch_find_window turns it into wait and slack, and sch_absorbable_wait reads those, so the window
 * is found again whenever a break or layover has moved the clock. Duty and drive counters per
 * shift and per break decide when rest is inserted. Layovers go back to the entries only after the
 * walk, because a later stop can still lengthen an earlier one.
 */
#include "schedule/reroute_timing.h"

#include <algorithm>
#include <cstdlib>

#include "process/app_process.h"
#include "records/env_file.h"
#include "shell/field_format.h"

namespace {

// Far above the minutes a route adds up to, so comparisons need no special case for an absent
// limit.
constexpr std::int64_t kNoLimit = std::int64_t{1} << 40;
constexpr std::int64_t kTwoWeeks = 20160;
constexpr int kRouterRushHours = 216;
// Each limit loop takes at least one limit's worth off a counter per round; the bound only stops
// absurd data (a one-minute limit after a leg of days) from spinning for long.
constexpr int kLoopBound = 100000;

constexpr std::int16_t kTooLongOnDuty = 2;
constexpr std::int16_t kWaitOverStop = 15;
constexpr std::int16_t kWaitOverRoute = 16;
constexpr std::int16_t kTooManyLayovers = 33;

// A limit of 0 or less is no limit.
std::int64_t limit(std::int16_t v) { return v <= 0 ? kNoLimit : v; }

struct Switches {
  bool wait_on = false;
  bool breaks_on = false;
  bool layovers_on = false;
  bool maintain_breaks = false;
  bool rush = false;
};

Switches switches() {
  const EnvHeader& h = env_state().header;
  Switches s;
  s.wait_on = h.include_wait == 'Y';
  s.breaks_on = h.include_breaks == 'Y';
  s.layovers_on = h.include_layovers == 'Y';
  s.maintain_breaks = h.recalc_reroute_breaks != 0;
  s.rush = sch_state().router_request[kRouterRushHours] == 'Y';
  return s;
}

// Moves the clock on; past two weeks it starts again at 0 and the overflow is noted. A layover or
// break that carried the clock past the end is not kept.
void advance(RerouteWalk& w, std::int64_t minutes, bool drop_layover) {
  w.clock += minutes;
  if (w.clock > kTwoWeeks) {
    // Exactly 20160 is still kept; one minute more restarts the clock, and the flag outlives the
    // restart for the check at the end of the walk.
    w.clock = 0;
    w.overflow = true;
    if (drop_layover && w.slot >= 0) w.layover32[w.slot] = 0;
  }
}

void add_layover(RerouteWalk& w, int slot, std::int64_t minutes) {
  w.layover32[slot] += minutes;
  w.layover_total += minutes;
}

}  // namespace

void sch_find_window() {
  RerouteWalk& w = sch_state().walk;
  const StopScheduleEntry* e = w.table != nullptr && w.slot >= 0 ? &w.table[w.slot] : nullptr;
  for (const ArrivalInterval* x = e != nullptr ? e->intervals : nullptr; x != nullptr; x = x->next) {
    // An end equal to the clock still counts. At clock 500 an interval of 540 to 600 gives wait 40
    // and slack 60; at 560 it gives 0 and 40.
    if (x->hi < w.clock) continue;
    w.wait = w.clock < x->lo ? x->lo - w.clock : 0;
    w.slack = x->hi - w.clock - w.wait;
    return;
  }
  // Set without looking at an earlier status, so a missed window replaces a wait fault from a
  // previous stop.
  app_status() = kSchNoAllowedArrival;
  w.wait = 0;
  w.slack = kSchWeekEnd;
}

std::int64_t sch_absorbable_wait() {
  const RerouteWalk& w = sch_state().walk;
  if (w.stretch <= 0) return 0;
  return std::max<std::int64_t>(0, std::min({w.wait, w.window_limit, w.stretch}));
}

std::int32_t sch_rush_hour_minutes(int q, int p, std::int64_t c, std::int32_t d) {
  const std::vector<StopLegRecord>& legs = sch_state().stop_legs;
  if (q < 0 || p < 0 || std::size_t(q) >= legs.size() || std::size_t(p) >= legs.size()) return 0;
  const std::int64_t a = std::int64_t{legs[std::size_t(p)].longitude} - legs[std::size_t(q)].longitude;
  const std::int64_t b = std::int64_t{legs[std::size_t(q)].latitude} - legs[std::size_t(p)].latitude;
  const char letter = std::llabs(a) > std::llabs(b) ? (a >= 0 ? 'E' : 'W') : (b >= 0 ? 'N' : 'S');
  const std::int64_t start = c - d;
  for (const RushPeriod& r : legs[std::size_t(p)].rush.periods) {
    if (!(c > r.from && start < r.to)) continue;
    // A blank first character makes the period apply in every direction.
    bool direction = r.direction[0] == ' ';
    for (char x : r.direction) direction = direction || x == letter;
    if (!direction) continue;
    std::int64_t m = c <= r.to ? std::min<std::int64_t>(c - r.from, d) : r.to - start;
    m = std::clamp<std::int64_t>(m, 0, std::max<std::int16_t>(r.cutover, 0));
    // A penalty outside 1..999 percent is kept to it: -100 would divide by zero below.
    const std::int64_t pct = std::clamp<std::int64_t>(r.penalty, 1, 999);
    std::int64_t extra = m * pct / 100;
    // Extra minutes are cut at the period's end. For a leg from 480 to 540 and a period ending at
    // 540, m 60 at 50 percent gives 30 extra, 30 past the end; 30 * 100 / 150 leaves 20.
    if (start + extra + m > r.to) extra = (start + extra + m - r.to) * 100 / (pct + 100);
    return fld_sat32(extra);
  }
  return 0;
}

void sch_windows_reroute(std::int16_t dispatch_time, char route_type, SequenceBlock& seq,
                         StopScheduleEntry* entries) {
  SchState& s = sch_state();
  RerouteWalk& w = s.walk;
  w = RerouteWalk{};
  w.table = entries;
  const Switches on = switches();
  const DomicileLimits& L = s.limits;
  const std::int64_t max_drive = limit(L.max_drive), max_shift = limit(L.max_shift);
  const std::int64_t min_layover = std::max<std::int16_t>(L.min_layover, 0);
  const std::int64_t layover_room = std::int64_t{L.max_layover} - min_layover;
  const std::int64_t break_length = std::max<std::int16_t>(L.break_length, 0);
  const std::int64_t max_shift_break = limit(L.max_shift_break), max_drive_break = limit(L.max_drive_break);
  const std::int64_t min_shift_break = std::max<std::int16_t>(L.min_shift_break, 0);
  const std::int64_t min_drive_break = std::max<std::int16_t>(L.min_drive_break, 0);
  const std::int64_t max_wait_stop = limit(L.max_wait_stop), max_wait_route = limit(L.max_wait_route);
  const std::int64_t max_on_duty = limit(L.max_on_duty);
  const bool team = route_type == 'T';
  // An 'S' route starts as 'L' and becomes 'S' again only if a layover proves necessary, so the
  // type handed back reflects this walk.
  w.route_type = route_type == 'S' ? 'L' : route_type;
  w.clock = dispatch_time;
  seq.start_clock = dispatch_time;
  bool layover_fault = false;
  // Aliases into the walk: S and D count duty and drive since the last layover, SB and DB since
  // the last break or layover.
  std::int64_t& S = w.shift_duty;
  std::int64_t& D = w.shift_drive;
  std::int64_t& SB = w.break_duty;
  std::int64_t& DB = w.break_drive;
  const int n = std::clamp<int>(seq.stop_count, 0, kRouteStops);
  if (entries == nullptr) return;

  for (int p = 0; p < n; ++p) {
    const int slot = seq.sequence[p];
    if (slot >= kRouteStops) continue;
    StopScheduleEntry& e = entries[slot];
    w.slot = slot;
    const std::int64_t service = std::max<std::int16_t>(e.service, 0);
    // Breaks the driver kept in place.
    if (on.maintain_breaks) {
      w.layover32[slot] = std::max<std::int16_t>(e.layover, 0);
      advance(w, w.layover32[slot], false);
    } else {
      e.layover = 0;
    }
    // The plain drive goes on the clock before the rush minutes are worked out, since
    // sch_rush_hour_minutes takes the arrival time and subtracts the drive to find the departure.
    advance(w, e.leg_drive, false);
    std::int64_t rush = 0;
    if (on.rush && p > 0 && std::size_t(p) < s.stop_legs.size() && !s.stop_legs[std::size_t(p)].rush.periods.empty())
      rush = sch_rush_hour_minutes(p - 1, p, w.clock, e.leg_drive);
    const std::int64_t drive = std::int64_t{e.leg_drive} + rush;
    S += drive, D += drive, SB += drive, DB += drive;
    e.rush = fld_sat16(rush);
    w.rush_total += rush;
    advance(w, rush, false);

    // Shift limits: a layover starts a new shift, what exceeded the limits carries into it.
    for (int guard = 0; !team && (D > max_drive || S > max_shift) && guard < kLoopBound; ++guard) {
      w.route_type = 'S';
      w.stretch = layover_room;
      w.window_limit = kSchWeekEnd;
      w.layover_slot = slot;
      add_layover(w, slot, min_layover);
      advance(w, min_layover, true);
      D -= max_drive;
      S -= max_shift;
      // Levels both counters so the new shift opens with the larger overrun, D never rising above
      // its old value. With limits of 600 drive and 840 shift, D 650 and S 700 become 50 and -140,
      // so S is set to 50.
      if (S > D) D = S > D + max_drive ? D + max_drive : S;
      else S = D;
      // Taking the carried minutes off leaves the part before the layover, which still needs its
      // own breaks. DB 650 less 50 is 600, so a drive break limit of 480 calls for one break.
      DB -= D;
      SB -= S;
      for (int g = 0; (DB > max_drive_break || SB > max_shift_break) && g < kLoopBound; ++g) {
        add_layover(w, slot, break_length);
        advance(w, break_length, true);
        DB -= max_drive_break;
        SB -= max_shift_break;
      }
      DB = D;
      SB = S;
    }
    // Break limits.
    for (int guard = 0; (DB > max_drive_break || SB > max_shift_break) && guard < kLoopBound; ++guard) {
      add_layover(w, slot, break_length);
      advance(w, break_length, true);
      DB -= max_drive_break;
      SB -= max_shift_break;
      if (on.breaks_on) S += break_length;
      if (SB > DB) DB = SB > DB + max_drive_break ? DB + max_drive_break : SB;
      else SB = DB;
    }

    sch_find_window();
    std::int64_t a = sch_absorbable_wait();
    // A break taken while waiting.
    std::int64_t break_taken = 0;
    // Wait the layover cannot take is used for a break once enough duty or drive has built up. The
    // second case applies when waits count as duty and would pass the break limit.
    if ((w.wait > a && (SB >= min_shift_break || DB >= min_drive_break)) ||
        (on.wait_on && SB + w.wait - a + service > max_shift_break)) {
      add_layover(w, slot, break_length);
      break_taken = break_length;
      DB = SB = 0;
      if (on.breaks_on) S += break_length;
      advance(w, break_length, true);
      sch_find_window();
      a = sch_absorbable_wait();
    }
    const std::int64_t on_duty_service = on.wait_on ? service + w.wait : service;
    S += on_duty_service;
    SB += on_duty_service;
    // A layover before the service, when the wait would carry the shift past its limit.
    if (on.wait_on && ((!team && S - a > max_shift) ||
                       (team && L.team_layovers != 0 && S - a > max_shift && w.wait - a > max_wait_stop))) {
      if (w.route_type == 'L') w.route_type = 'S';
      w.stretch = layover_room;
      w.window_limit = kSchWeekEnd;
      w.layover_slot = slot;
      // A break just taken becomes part of the layover: with a 600-minute minimum and a 30-minute
      // break, 570 more are added.
      add_layover(w, slot, min_layover - break_taken);
      advance(w, min_layover - break_taken, true);
      sch_find_window();
      D = DB = 0;
      S = SB = w.wait + service;
    }
    // The wait goes into the last layover as far as it may grow.
    if (w.wait > 0 && w.stretch > 0 && w.layover_slot >= 0) {
      // Lengthening the earlier layover delays the stops after it, so their slack bounds x. Room
      // 120, slack 60 and a wait of 90 move 60 and leave 30 waited here.
      const std::int64_t x = std::max<std::int64_t>(0, std::min({w.stretch, w.window_limit, w.wait}));
      advance(w, x, false);
      w.stretch -= x;
      w.window_limit -= x;
      w.wait -= x;
      add_layover(w, w.layover_slot, x);
      if (on.wait_on) S -= x, SB -= x;
    }
    if (app_status() == 0 && w.wait > max_wait_stop) app_status() = kWaitOverStop;
    advance(w, w.wait + service, false);
    e.wait = fld_sat16(w.wait);
    w.wait_total += w.wait;
    // This stop's slack joins the bound only after its own wait was absorbed, because it limits
    // delays caused by later stops.
    w.window_limit = std::min(w.window_limit, w.slack);
    // Shorter rests are breaks and are not counted; several layovers before one stop count once.
    if (w.layover32[slot] > 0 && w.layover32[slot] >= min_layover) {
      ++w.layover_count;
      if (w.layover_count > L.max_layovers) layover_fault = true;
    }
    if (route_type == 'L' && w.route_type == 'S') layover_fault = true;
  }
  w.slot = -1;
  for (int p = 0; p < n; ++p)
    if (seq.sequence[p] < kRouteStops) entries[seq.sequence[p]].layover = fld_sat16(w.layover32[seq.sequence[p]]);

  std::int64_t duty = std::int64_t{seq.drive_total} + seq.fixed_total + w.rush_total;
  if (on.wait_on) duty += w.wait_total;
  if (on.layovers_on && on.breaks_on) {
    duty += w.layover_total;
  } else if (on.layovers_on || on.breaks_on) {
    for (int p = 0; p < n; ++p) {
      if (seq.sequence[p] >= kRouteStops) continue;
      const std::int64_t m = w.layover32[seq.sequence[p]];
      // With only breaks on duty, their minutes leave the layover total: rests of 30 and 600 at a
      // minimum of 600 add 30 to duty and leave 600.
      if (on.breaks_on && m < min_layover) duty += m, w.layover_total -= m;
      if (on.layovers_on && m >= min_layover) duty += m;
    }
  }
  seq.duty_total = fld_sat16(duty);
  seq.layover_total = fld_sat16(w.layover_total);
  seq.wait_total = fld_sat16(w.wait_total);
  seq.route_type = w.route_type;
  // A status already set is kept, so the order of these checks ranks the faults: a route wait too
  // long hides a duty time too long.
  if (app_status() == 0 && w.wait_total > max_wait_route) app_status() = kWaitOverRoute;
  if (app_status() == 0 && duty > max_on_duty) app_status() = kTooLongOnDuty;
  // Past two weeks the clock started again at 0, so every later time is wrong: a duty total too
  // long (which the recalculation lets through) must not hide that.
  if ((app_status() == 0 || app_status() == kTooLongOnDuty) && w.overflow) app_status() = kSchNoAllowedArrival;
  // Layover faults are never shown; they must not hide a window fault met later in the walk.
  if (app_status() == 0 && layover_fault) app_status() = kTooManyLayovers;
}
