/*
 * Turns location and order data into the figures a route is timed with, all kept in the shared
 * scheduling state. The domicile's limits have to be loaded first, because a stop's service
 * minutes are raised to the minimum service time found there. For each stop the handling minutes
 * already stored in the order areas are summed, then passed through the drop and minimum rules,
 * and the result is written to the stop's schedule entry. The handling calculation for a single
 * order stands apart: it returns its minutes and stores nothing.
 */
#include "schedule/stop_service.h"

#include <algorithm>
#include <cstring>

#include "schedule/sch_time.h"
#include "schedule/windows_setup.h"
#include "shell/field_format.h"

namespace {

// The largest 16-bit value stands for "no limit", as no 16-bit minute count can exceed it.
constexpr std::int16_t kNone = 0x7FFF;
constexpr std::int32_t kMostHandling = 1440;

struct RateFound {
  std::uint16_t rate = 0;
  std::uint8_t unit = 0;
};

// The walk over seven dispatch classes: the order's class with a rate, else the last "STD" seen
// before it (a class with rate 0 does not count).
RateFound class_rate(const char (*codes)[3], const std::uint16_t* rates, const std::uint8_t* units,
                     const char* order_class) {
  RateFound standard, found;
  bool have_standard = false;
  for (int i = 0; i < 7; ++i) {
    if (std::memcmp(codes[i], "STD", 3) == 0) {
      standard = {rates[i], units[i]};
      have_standard = true;
    }
    // The first match with a rate wins: with FRZ at 30 and again at 60, the result is 30.
    if (std::memcmp(codes[i], order_class, 3) == 0 && rates[i] != 0) return {rates[i], units[i]};
  }
  if (have_standard) found = standard;
  return found;
}

}  // namespace

void sch_domicile_limits(const LocationRecord& l, int /*index*/) {
  DomicileLimits& d = sch_state().limits;
  auto word = [&l](int offset) { return loc_word(l, offset); };
  auto or_none = [](std::int16_t v) { return v == 0 ? kNone : v; };
  d.pre_trip = word(loc_dom::kPreTrip);
  d.post_trip = word(loc_dom::kPostTrip);
  d.max_drive = or_none(word(loc_dom::kMaxDrive));
  d.max_shift = or_none(word(loc_dom::kMaxShift));
  d.min_layover = word(loc_dom::kMinLayover);
  d.max_layover = word(loc_dom::kMaxLayover);
  d.break_length = word(loc_dom::kBreakLength);
  d.max_shift_break = word(loc_dom::kMaxShiftBreak);
  d.max_drive_break = word(loc_dom::kMaxDriveBreak);
  d.min_shift_break = word(loc_dom::kMinShiftBreak);
  d.min_drive_break = word(loc_dom::kMinDriveBreak);
  d.min_service = word(loc_dom::kMinService);
  d.max_wait_stop = word(loc_dom::kMaxWaitStop);
  d.zone_minutes = sch_time_zone_difference(l.time_zone);
  d.distance_cutoff[0] = word(loc_dom::kDistCutoff1);
  d.distance_cutoff[1] = word(loc_dom::kDistCutoff2);
  d.team_layovers = loc_byte(l, loc_dom::kTeamLayovers);
  d.max_layovers = loc_byte(l, loc_dom::kMaxLayovers);
  if (d.max_layovers == 0) d.max_layovers = 255;
  // Without a break length all four break thresholds are switched off. Otherwise a maximum of 0
  // also switches off its minimum: shift values 0 and 120 both become 32767. A minimum of 0 beside
  // a set maximum stays 0.
  if (d.break_length == 0) {
    d.max_shift_break = d.max_drive_break = d.min_shift_break = d.min_drive_break = kNone;
  }
  if (d.max_shift_break == 0) d.max_shift_break = d.min_shift_break = kNone;
  if (d.max_drive_break == 0) d.max_drive_break = d.min_drive_break = kNone;
}

std::int16_t sch_order_handling_minutes(const RecalcStopRecord& stop, const OrderWorkArea& area,
                                        std::int16_t template_index) {
  const RouteClassSection& s = stop.section;
  RateFound r = class_rate(s.dispatch_class, s.rates, s.quantity_kind, area.order_class);
  const auto& templates = sch_state().templates;
  // The template is consulted only when the stop's own classes, "STD" included, gave no rate. An
  // index outside the list counts as no template.
  if (r.rate == 0 && template_index >= 0 && std::size_t(template_index) < templates.size()) {
    const WindowTemplate& t = templates[std::size_t(template_index)];
    r = class_rate(t.codes, t.rates, t.units, area.order_class);
  }
  if (r.rate == 0) return 0;
  std::int64_t q = area.weight;
  if (r.unit == 1) q = area.volume;
  else if (r.unit == 2) q = area.pieces;
  else if (r.unit == 3) q = area.pallets;
  // Adding half the rate rounds to the nearest minute: 25 pieces at 40 an hour give (1500 + 20) /
  // 40 = 38.
  const std::int64_t minutes = (q * 60 + r.rate / 2) / r.rate;
  return std::int16_t(std::clamp<std::int64_t>(minutes, 0, kMostHandling));
}

void sch_stop_service(int slot) {
  SchState& s = sch_state();
  if (slot < 0 || slot >= kRouteStops) return;
  std::int32_t sum = 0;
  bool primary = false;
  for (const OrderWorkEntry& w : s.orders) {
    if (w.excluded != 0 || w.area < 0 || w.area >= kRouteOrders) continue;
    const OrderWorkArea& a = s.areas[w.area];
    // An order picked up and delivered in the same slot adds both its handling times.
    if (w.pickup_slot == slot) sum += a.pickup_handling;
    if (w.delivery_slot == slot) {
      sum += a.delivery_handling;
      if (w.letter == 'P') primary = true;
    }
  }
  StopScheduleEntry& e = s.entries[slot];
  e.service = sch_stop_service_limit(sum, slot, primary);
  e.scaled_service = sch_service_percent(e.service);
}

std::int16_t sch_stop_service_limit(std::int32_t m, int slot, bool primary_drop) {
  const SchState& s = sch_state();
  const StopLegRecord drop = s.stop_legs.empty() ? StopLegRecord{} : s.stop_legs[0];
  const int n = std::clamp<int>(s.seq.stop_count, 0, kRouteStops);
  const bool last_but_one = n >= 2 && s.seq.sequence[n - 2] == slot;
  // The drop time replaces the whole sum, so neither the day's ceiling nor the minimum service
  // applies to it. A drop time of 0 or less leaves the normal calculation in force.
  if (((primary_drop && drop.first_last == 'L') || (last_but_one && drop.drop_store == 'Y')) && drop.drop_time > 0)
    return drop.drop_time;
  const std::int16_t base = slot >= 0 && slot < kRouteStops ? s.entries[slot].base_minutes : 0;
  // The ceiling comes before the minimum: 1400 + 60 is cut to 1440, while 5 + 10 with a minimum of
  // 20 becomes 20.
  const std::int64_t d = std::min<std::int64_t>(std::int64_t{m} + std::max<std::int16_t>(base, 0), kMostHandling);
  return fld_sat16(std::max<std::int64_t>({d, s.limits.min_service, 0}));
}
