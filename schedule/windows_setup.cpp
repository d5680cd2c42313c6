/*
 * Puts a route's planning week, stop sequence and location templates into the shared schedule
 * state, and offers the conversions that depend on them. Times in the week are minutes counted
 * from midnight of its first day. The order matters: the week and the class index must be set
 * before the templates are built, because each template takes its class section by that index and
 * expands its rush hours over that week. Order window minutes and rush periods later read the same
 * week, so they need sch_windows_init to have run. Failures go to app_status, not into a return
 * value.
 */
#include "schedule/windows_setup.h"

#include <cstring>

#include "locations/ctb_table.h"
#include "locations/loc_record.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_services.h"
#include "routes/route_time.h"
#include "shell/field_format.h"

namespace {

constexpr std::uint8_t kDayBits[7] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02};

// Guards the index into a location's class sections and into a trailer type's class values.
bool section_class_ok(int k) { return k >= 0 && k <= 8; }

// Rates of the seven dispatch classes of a section: codes equal to `code` set rate and unit, a
// later match overwriting an earlier one.
void match_classes(const RouteClassSection& s, const char* code, std::int16_t& rate, std::uint8_t& unit) {
  for (int i = 0; i < 7; ++i) {
    // Codes are three raw bytes without a terminator, so they are compared by length.
    if (std::memcmp(s.dispatch_class[i], code, 3) != 0) continue;
    rate = static_cast<std::int16_t>(s.rates[i]);
    unit = s.quantity_kind[i];
  }
}

void class_rate_over(const RouteClassSection& s, const char* class3, std::int16_t& rate, std::uint8_t& unit) {
  match_classes(s, class3, rate, unit);
  // "STD" is a fallback for a rate of 0, whether the class was not listed or was listed with 0. In
  // the second case the unit already found stays unless a "STD" entry replaces it.
  if (rate == 0) match_classes(s, "STD", rate, unit);
}

WindowTemplate make_template(const LocationRecord& l, int k) {
  WindowTemplate t;
  const RouteClassSection& s = l.route_class[k];
  // The type follows the '*' of the ID: "*CUS" is the template of type "CUS".
  std::memcpy(t.type, l.id + 1, 3);
  for (int i = 0; i < 7; ++i) {
    t.rates[i] = s.rates[i];
    t.units[i] = s.quantity_kind[i];
    std::memcpy(t.codes[i], s.dispatch_class[i], 3);
  }
  t.base_time = s.base_time;
  t.drop_time = s.drop_time;
  t.first_last = s.first_last;
  t.drop_store = s.drop_store;
  sch_copy_section_windows(s, t.windows);
  return t;
}

}  // namespace

// Open on Monday and Wednesday alone gives 0x80 | 0x20 = 0xA0.
std::uint8_t sch_weekday_mask(const std::uint8_t days[7]) {
  std::uint8_t m = 0;
  for (int d = 0; d < 7; ++d)
    if (loc_window_day_open(days[d])) m = std::uint8_t(m | kDayBits[d]);
  return m;
}

void sch_copy_section_windows(const RouteClassSection& s, WindowWork* out) {
  for (int i = 0; i < 6; ++i) out[i] = WindowWork{};  // every field 0xFF: no window
  for (int i = 0; i < 6 && s.windows[i].open >= 0; ++i) {
    const LocationWindow& w = s.windows[i];
    out[i].before = w.soft_before;
    out[i].after = w.soft_after;
    out[i].open = w.open;
    out[i].close = w.close;
    out[i].mask = sch_weekday_mask(w.days);
    out[i].letter = std::uint8_t(w.primary_secondary);
  }
}

void sch_windows_init(const RouteRecord& route) {
  SchState& s = sch_state();
  s.templates.clear();
  PlanningWeek& w = s.week;
  w.dated = route.dispatch_date != kSchNoDate;
  // Without a dispatch date the first day is 0, which is also a day number; whether there is a
  // week must be read from `dated`.
  w.first_day = w.dated ? route.dispatch_date : 0;
  w.last_day = fld_sat16(std::int32_t{w.first_day} + 6);
  w.start_minute = 0;
  w.end_minute = kSchWeekEnd;
  w.first_weekday = fld_weekday_index(w.first_day);
  w.route_class_index = std::int16_t(loc_route_class_index(route.route_class));
  if (section_class_ok(w.route_class_index)) sch_build_window_templates();
  // The class index is back at 0 once the templates are built, so code that needs the route's
  // class afterwards, such as the trailer type list, must have it set again.
  w.route_class_index = 0;
  s.seq.limits_index = 0;
  // The count is clamped to 0..kRouteStops before it is used as the length of the copy below.
  const int n = route.stop_count < 0 ? 0 : route.stop_count > kRouteStops ? kRouteStops : route.stop_count;
  s.seq.stop_count = std::int16_t(n);
  std::memcpy(s.seq.sequence, route.sequence, std::size_t(n));
  // The first and last positions are the ones sch_windows_service passes over, so their scaled
  // service is cleared here.
  for (int p : {0, n - 1}) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot != kRteFree) s.entries[slot].scaled_service = 0;
  }
}

std::int16_t sch_service_percent(std::int16_t minutes) {
  const std::int32_t p = env_state().header.time_percent;
  if (p >= 100) return minutes;
  if (p <= 0) return 0;
  // Rounds halves up, in 32 bits so that the product fits: 15 minutes at 50 percent is (750 + 50)
  // / 100 = 8.
  return fld_sat16((std::int32_t{minutes} * p + 50) / 100);
}

void sch_windows_service(const RouteRecord& route) {
  SchState& s = sch_state();
  for (int p = 1; p < route.stop_count - 1; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    StopScheduleEntry& e = s.entries[slot];
    const StopSlot& st = route.stops[slot];
    // Stops of another type keep the service values their entries already hold; only their soft
    // flag is reset below.
    if (rte_stop_is(st, "S ")) {
      e.service = st.stop_minutes;
      e.scaled_service = sch_service_percent(st.stop_minutes);
    }
    e.soft = 0;
  }
}

void sch_build_window_templates() {
  SchState& s = sch_state();
  // Cleared before the checks, and filled from a local list only at the end, so each early return
  // leaves an empty table and not part of one.
  s.templates.clear();
  KeyedFile* env = env_state().file;
  const int k = s.week.route_class_index;
  if (env == nullptr || !section_class_ok(k)) return;
  LocationRecord l;
  std::memset(&l, 0, sizeof l);
  l.kind = 'l';
  l.id[0] = '*';
  std::vector<WindowTemplate> found;
  for (std::int16_t got = rec_access('l', 'r', env, &l, 2, 9); got > 0; got = rec_access('l', 'n', env, &l, 2, 9)) {
    // Tested after a further record has been read: a table of exactly kSchMaxTemplates is
    // accepted, and one more record gives the status.
    if (int(found.size()) >= kSchMaxTemplates) {
      app_status() = kSchTooManyTemplates;
      return;
    }
    found.push_back(make_template(l, k));
    sch_rush_periods(l, found.back().rush);
  }
  s.templates = std::move(found);
}

// When two templates share their three type characters, the first in reading order is the one
// found.
std::int16_t sch_template_index(const char* type3) {
  const auto& t = sch_state().templates;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (std::memcmp(t[i].type, type3, 3) == 0) return std::int16_t(i);
  return -1;
}

namespace {

void rush_periods(const char* id8, const char* type3, const RushHourWindow (&windows)[2],
                  const char (&directions)[2][4], RushList& target) {
  const SchState& s = sch_state();
  target.periods.clear();
  // The template's list stands in only when the first window is unset. The '*' test keeps a
  // template from looking itself up while the table is being built.
  if (id8[0] != '*' && windows[0].from < 0) {
    const std::int16_t t = sch_template_index(type3);
    if (t >= 0) target.periods = s.templates[std::size_t(t)].rush.periods;
  }
  std::vector<RushPeriod> found;
  const std::int32_t days = std::int32_t{s.week.last_day} - s.week.first_day;
  int w = s.week.first_weekday;
  // Walks day by day, with `w` as the weekday of day i. In a week that starts on Wednesday, Monday
  // is day 5, so a Monday rush of 420 to 540 becomes 7620 to 7740.
  for (std::int32_t i = 0; i <= days && i < 7; ++i) {
    const std::int32_t d = i * kMinutesPerDay;
    for (int x = 0; x < 2; ++x) {
      const RushHourWindow& r = windows[x];
      // The first unset window ends the pair, so a second one behind it is not looked at.
      if (r.from < 0) break;
      // A period that only partly lies in the week is kept whole, not cut at the week's ends.
      if (r.to + d < s.week.start_minute || r.from + d > s.week.end_minute || r.days[w] != 'X') continue;
      RushPeriod p;
      p.from = fld_sat16(r.from + d);
      p.to = fld_sat16(r.to + d);
      p.penalty = r.penalty;
      p.cutover = r.cutover;
      std::memcpy(p.direction, directions[x], 4);
      found.push_back(p);
    }
    w = (w + 1) % 7;
  }
  // With nothing found the target keeps what was set above: the template's copy, or an empty list
  // for a location whose own windows fall on no day of the week.
  if (!found.empty()) target.periods = std::move(found);
}

}  // namespace

void sch_rush_periods(const LocationRecord& l, RushList& target) {
  rush_periods(l.id, l.type, l.rush_hour, l.domicile.rush_direction, target);
}

void sch_rush_periods(const RecalcStopRecord& stop, RushList& target) {
  rush_periods(stop.location, stop.type, stop.rush_hour, stop.rush_direction, target);
}

void sch_class_service_rate(const char* class3, LocationRecord& b, std::int16_t& rate, std::uint8_t& unit,
                            int k) {
  rate = 0;
  unit = 0xFF;
  if (!section_class_ok(k)) return;
  class_rate_over(b.route_class[k], class3, rate, unit);
  char id[8];
  loc_template_id(b.type, id);
  std::memcpy(b.id, id, 8);
  b.kind = 'l';
  // The location's own "STD" rate ranks above the template's entry for the exact class; the
  // template is read only when the rate is still 0.
  if (rate != 0) return;
  if (loc_find(id, b) == 0) class_rate_over(b.route_class[k], class3, rate, unit);
}

void sch_trailer_types_for_class() {
  SchState& s = sch_state();
  s.trailer_types.clear();
  const int k = s.week.route_class_index;
  KeyedFile* env = env_state().file;
  if (env == nullptr || !section_class_ok(k)) return;
  std::int16_t count = 0;
  if (ctb_table('a', env, '2', nullptr, nullptr, &count) != 0) return;
  for (std::int16_t at = 0; at < count; ++at) {
    TrailerTypeEntry e;
    // The call gets a copy of the position, so the loop counter does not depend on what it does
    // with it.
    std::int16_t position = at;
    if (ctb_table('s', env, '2', &e, &position, nullptr) != 0 || e.class_value[k] <= 0) continue;
    TrailerTypeChoice c;
    std::memcpy(c.code, e.code, 3);
    c.assign_sequence = e.assign_sequence;
    // Summed in 64 bits before it is narrowed. Weight 45,000, volume 100 and 20 pallets without
    // overhead give 4500 + 200 + 400 = 5100.
    const std::int64_t score = std::int64_t{e.weight} / 10 + 2 * std::int64_t{e.volume} +
                               20 * std::int64_t{e.pallets} + 5 * std::int64_t{e.overhead};
    c.score = static_cast<std::uint16_t>(score);  // kept to 16 bits as the other programs do
    s.trailer_types.push_back(c);
  }
  // The exchange sort the router uses too, so that equal types keep the same order.
  auto& t = s.trailer_types;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    for (std::size_t j = i + 1; j < t.size(); ++j)
      if (t[j].assign_sequence < t[i].assign_sequence ||
          (t[j].assign_sequence == t[i].assign_sequence && t[j].score > t[i].score))
        std::swap(t[i], t[j]);
}

std::int16_t sch_window_start_minute(std::int16_t date, std::int16_t time) {
  const PlanningWeek& w = sch_state().week;
  // A start further back than the day before the week needs no exact minute: a full day before
  // minute 0 already lies ahead of the whole week. The day before itself is still computed, 10:00
  // giving -1440 + 600 = -840.
  if (std::int32_t{date} < std::int32_t{w.first_day} - 1) return -kMinutesPerDay;
  if (std::int32_t{date} > std::int32_t{w.last_day} + 1) {
    app_status() = kSchOrderWindowConflict;
    return 0;
  }
  return fld_sat16((std::int32_t{date} - w.first_day) * kMinutesPerDay + time);
}

std::int16_t sch_window_end_minute(std::int16_t date, std::int16_t time) {
  const PlanningWeek& w = sch_state().week;
  if (std::int32_t{date} < std::int32_t{w.first_day} - 1) {
    app_status() = kSchOrderWindowConflict;
    return 0;
  }
  // Mirror case of the start: an end far after the week limits nothing. The value lies above what
  // the formula gives for the latest date it accepts, 7 * 1440 plus the time of day.
  if (std::int32_t{date} > std::int32_t{w.last_day} + 1) return 21600;
  return fld_sat16((std::int32_t{date} - w.first_day) * kMinutesPerDay + time);
}

void sch_format_rounded_time(std::int16_t minutes, int kind, char* out5) {
  const EnvHeader& h = env_state().header;
  std::int32_t t = minutes;
  if (t >= 0 && (kind == 0 || kind == 1)) {
    const std::int32_t step = kind == 0 ? h.round_dispatch_minutes : h.round_arrival_minutes;
    const char mode = kind == 0 ? h.round_dispatch : h.round_arrival;
    // A step of 0 or 1 means no rounding and also keeps zero out of the divisions. Exact multiples
    // are left alone, otherwise 'L' would move 07:15 on to 07:30.
    if (step > 1 && t % step != 0) {
      // With a step of 15, 428 (07:08) becomes 420 for 'E', 435 for 'L' and, as (428 + 7) / 15 *
      // 15, 435 for 'C'; 427 with 'C' goes down to 420. Another letter leaves the time unchanged.
      if (mode == 'E') t = t / step * step;
      else if (mode == 'L') t = (t + step) / step * step;
      else if (mode == 'C') t = (t + step / 2) / step * step;
    }
  }
  fld_format_hhmm(fld_sat16(t), out5);
}
