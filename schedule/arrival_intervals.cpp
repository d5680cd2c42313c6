/*
 * Works out, for the stops of a route, sorted lists of the minutes of the schedule week at which
 * each may be reached. sch_windows_run prepares the shared state and calls sch_windows_schedule,
 * which first builds a list per stop from its day windows and then narrows the lists with the
 * orders' own windows. Service time is taken off the end of a window, so hi is the latest arrival.
 * The list nodes come from one shared pool and go back to it when an interval is dropped.
 */
#include "schedule/arrival_intervals.h"

#include <algorithm>
#include <cstring>

#include "process/app_process.h"
#include "records/env_file.h"
#include "routes/route_services.h"
#include "routes/route_time.h"
#include "schedule/sch_time.h"
#include "schedule/stop_work.h"
#include "schedule/windows_setup.h"
#include "shell/field_format.h"

namespace {

constexpr std::uint8_t kDayBits[7] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02};
constexpr int kRouterWindowMode = 218;
constexpr int kRouterDayAssignments = 160;

bool strict_mode() { return env_state().header.window_engine_flag != 0; }
char window_mode() { return char(sch_state().router_request[kRouterWindowMode]); }

ArrivalInterval* new_node(std::int32_t lo, std::int32_t hi, std::int16_t before, std::int16_t after) {
  ArrivalInterval* n = sch_node_take();
  n->next = nullptr;
  n->lo = fld_sat16(lo);
  n->hi = fld_sat16(hi);
  n->before = before;
  n->after = after;
  return n;
}

struct Span {
  std::int32_t lo, hi;
  std::int16_t before, after;
};

int stop_count(const RouteRecord& r) {
  return r.stop_count < 0 ? 0 : r.stop_count > kRouteStops ? kRouteStops : r.stop_count;
}

}  // namespace

// ---- Pool -----------------------------------------------------------------------------------

void sch_pool_reset() {
  // The entries must let go first: clearing the blocks destroys their nodes, and a list still
  // pointing at them would dangle.
  SchState& s = sch_state();
  for (StopScheduleEntry& e : s.entries) e.intervals = nullptr;
  s.pool.blocks.clear();
  s.pool.free = nullptr;
}

void sch_pool_grow() {
  IntervalPool& p = sch_state().pool;
  auto block = std::make_unique<IntervalPool::Block>();
  for (int i = 0; i < kSchPoolBlockNodes; ++i) {
    block->nodes[i].next = p.free;
    p.free = &block->nodes[i];
  }
  p.blocks.push_back(std::move(block));
}

ArrivalInterval* sch_node_take() {
  IntervalPool& p = sch_state().pool;
  if (p.free == nullptr) sch_pool_grow();
  ArrivalInterval* n = p.free;
  p.free = n->next;
  n->next = nullptr;
  return n;
}

ArrivalInterval* sch_node_release(ArrivalInterval*& owner, ArrivalInterval* before) {
  // One reference covers both cases: the list's head when before is null, else the predecessor's
  // next. The caller gets the node that moved up and keeps its own before unchanged.
  ArrivalInterval*& link = before != nullptr ? before->next : owner;
  ArrivalInterval* n = link;
  if (n == nullptr) return nullptr;
  link = n->next;
  IntervalPool& p = sch_state().pool;
  n->next = p.free;
  p.free = n;
  return link;
}

void sch_list_release(ArrivalInterval*& list) {
  if (list == nullptr) return;
  ArrivalInterval* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  IntervalPool& p = sch_state().pool;
  tail->next = p.free;
  p.free = list;
  list = nullptr;
}

// Cuts a gap into an interval: 480 to 1020 with end 720 and start 780 becomes 480 to 720 and 780
// to 1020. The new node has to copy hi before it is overwritten, and the caller must pass bounds
// that lie inside the node.
void sch_node_split(ArrivalInterval* node, std::int16_t end, std::int16_t start) {
  ArrivalInterval* n = new_node(start, node->hi, node->before, node->after);
  n->next = node->next;
  node->next = n;
  node->hi = end;
}

// ---- The pass -------------------------------------------------------------------------------

void sch_first_stop_interval(const SequenceBlock& seq) {
  if (seq.stop_count < 1 || seq.sequence[0] >= kRouteStops) return;
  StopScheduleEntry& e = sch_state().entries[seq.sequence[0]];
  sch_list_release(e.intervals);
  e.intervals = new_node(0, kSchWeekEnd, 0, 0);
}

void sch_stop_intervals(StopScheduleEntry& e) {
  SchState& s = sch_state();
  std::int32_t n = e.tz_shift;
  int c = s.week.first_weekday;
  std::int32_t days = std::int32_t{s.week.last_day} - s.week.first_day + 1;
  // A shift lets a day outside the week reach into it: the day after for a negative shift, the day
  // before for a positive one, where the walk then starts. With a shift of 60, n becomes -1380,
  // and that earlier day's window of 1380 to 1440 yields 0 to 60.
  if (n < 0) ++days;
  if (n > 0) {
    n -= kMinutesPerDay;
    ++days;
    c = (c + 6) % 7;
  }
  const bool counting_mode = window_mode() == 'N';
  const int soft = e.soft ? 1 : 0;
  Span spans[9 * 6];
  int count = 0;
  for (std::int32_t d = 0; d < days && d < 9; ++d) {
    const std::uint8_t bit = kDayBits[c];
    for (WindowWork& w : s.window_work) {
      if (w.open < 0) break;
      if (!counting_mode || (w.mask & bit) == 0 || (w.letter != 0xFF && w.letter != std::uint8_t(e.letter))) continue;
      if (w.before < 0) w.before = 0;
      if (w.after < 0) w.after = 0;
      // The tolerances widen the window only for a soft stop. With n at 1440, a window of 480 to
      // 600 with before 30 and after 15 gives 1890 to 2055, against 1920 to 2040 when not soft.
      const std::int32_t lo = std::max<std::int32_t>(w.open - soft * w.before + n, 0);
      const std::int32_t hi = std::min<std::int32_t>(soft * w.after + w.close + n, kSchWeekEnd);
      if (hi < 0 || lo > kSchWeekEnd || hi < lo) continue;
      spans[count++] = {lo, hi, w.before, w.after};
    }
    n += kMinutesPerDay;
    c = (c + 1) % 7;
  }
  // Windows stored out of order (an afternoon window before the morning one) are taken in the
  // order of their openings, so that merging never swallows an earlier window.
  std::stable_sort(spans, spans + count, [](const Span& a, const Span& b) { return a.lo < b.lo; });
  sch_list_release(e.intervals);
  ArrivalInterval* tail = nullptr;
  for (int i = 0; i < count; ++i) {
    const Span& w = spans[i];
    // Overlapping or touching windows join: 480 to 600 and 600 to 720 become 480 to 720. The node
    // keeps the tolerances of the window merged last.
    if (tail != nullptr && w.lo <= tail->hi) {
      if (w.hi > tail->hi) tail->hi = fld_sat16(w.hi);
      tail->before = w.before;
      tail->after = w.after;
      continue;
    }
    ArrivalInterval* node = new_node(w.lo, w.hi, w.before, w.after);
    (tail != nullptr ? tail->next : e.intervals) = node;
    tail = node;
  }
  // A stop whose location gives no windows (none of its own, no template), or whose windows the
  // router's window mode sets aside, is open all week unless windows are strict.
  if (e.intervals == nullptr && !strict_mode() && (s.window_work[0].open < 0 || !counting_mode))
    e.intervals = new_node(0, kSchWeekEnd, 0, 0);
  e.order_window = 0;
  if (e.intervals == nullptr && strict_mode()) app_status() = kSchNoWindowStrict;
  // The service must end inside the window (minutes stored negative count as none).
  const std::int32_t service = std::max<std::int32_t>(e.scaled_service, 0);
  ArrivalInterval* before = nullptr;
  for (ArrivalInterval* x = e.intervals; x != nullptr;) {
    // With a service of 45, 480 to 600 becomes 480 to 555. With 150 the end would be 450, before
    // the start, and the interval is dropped.
    const std::int32_t hi = std::int32_t{x->hi} - service;
    if (hi < x->lo) {
      x = sch_node_release(e.intervals, before);
      continue;
    }
    x->hi = fld_sat16(hi);
    before = x;
    x = x->next;
  }
}

void sch_apply_order_window(StopScheduleEntry& e, std::int32_t a, std::int32_t b) {
  const std::uint8_t assignments = sch_state().router_request[kRouterDayAssignments];
  const std::int32_t service = std::max<std::int32_t>(e.scaled_service, 0);
  // Service comes off b in both branches, because the stop's intervals have had it taken off too;
  // only the zone shift depends on the mode.
  if (window_mode() == 'Y' && assignments != ' ') {
    b -= service;
  } else {
    a += e.tz_shift;
    b += std::int32_t{e.tz_shift} - service;
  }
  a = std::max<std::int32_t>(a, 0);
  b = std::min<std::int32_t>(b, kSchWeekEnd);
  if (b < a) {
    sch_list_release(e.intervals);
    app_status() = kSchOrderWindowConflict;
    return;
  }
  // Under strict windows the first order window replaces the stop's list; later ones narrow the
  // result. sch_stop_intervals sets order_window back to 0.
  if (strict_mode() && e.order_window == 0) {
    e.order_window = 1;
    sch_list_release(e.intervals);
    e.intervals = new_node(a, b, 0, 0);
    return;
  }
  ArrivalInterval* before = nullptr;
  for (ArrivalInterval* x = e.intervals; x != nullptr;) {
    // Intersects the list with a to b. For 500 to 800, the intervals 480 to 555 and 780 to 900
    // become 500 to 555 and 780 to 800; one with no minute in common is released.
    if (x->hi < a || x->lo > b) {
      x = sch_node_release(e.intervals, before);
      continue;
    }
    if (x->lo < a) x->lo = fld_sat16(a);
    if (x->hi > b) x->hi = fld_sat16(b);
    before = x;
    x = x->next;
  }
  if (e.intervals == nullptr) app_status() = kSchOrderWindowConflict;
}

void sch_order_windows(const OrderWorkEntry& w) {
  SchState& s = sch_state();
  if (w.area < 0 || w.area >= kRouteOrders) return;
  const OrderWorkArea& a = s.areas[w.area];
  if (app_status() == 0 && a.pickup_start != kSchNoBound && w.pickup_slot < kRouteStops)
    sch_apply_order_window(s.entries[w.pickup_slot], a.pickup_start, a.pickup_end);
  if (app_status() == 0 && a.delivery_start != kSchNoBound && w.delivery_slot < kRouteStops)
    sch_apply_order_window(s.entries[w.delivery_slot], a.delivery_start, a.delivery_end);
}

void sch_order_window_minutes(const RouteOrderEntry& o, OrderWorkArea& a) {
  auto start = [](std::int16_t date, std::int16_t time) {
    return date == kSchNoDate ? kSchNoBound : sch_window_start_minute(date, time);
  };
  auto end = [](std::int16_t date, std::int16_t time) {
    return date == kSchNoDate ? kSchNoBound : sch_window_end_minute(date, time);
  };
  a.pickup_start = start(o.pickup_start_date, o.pickup_start_time);
  a.pickup_end = end(o.pickup_end_date, o.pickup_end_time);
  a.delivery_start = start(o.delivery_start_date, o.delivery_start_time);
  a.delivery_end = end(o.delivery_end_date, o.delivery_end_time);
  for (auto [s, e] : {std::pair{&a.pickup_start, &a.pickup_end}, {&a.delivery_start, &a.delivery_end}}) {
    // An undated side is opened a full day beyond the week, as room for the zone shift added
    // later: -1440 with a shift of 120 gives -1320, which is then clamped to 0. With both sides
    // undated, both stay kSchNoBound and sch_order_windows skips the window.
    if (*s == kSchNoBound && *e != kSchNoBound) *s = -kMinutesPerDay;
    if (*s != kSchNoBound && *e == kSchNoBound) *e = kSchWeekEnd + kMinutesPerDay;
  }
}

std::int16_t sch_windows_schedule(RecalcStopRecord* stops, const RouteRecord& route) {
  SchState& s = sch_state();
  std::int16_t result = app_status();
  app_status() = 0;
  // Keeps the first failure as the result and clears app_status, so that trouble at one stop does
  // not keep later order windows from being applied.
  auto keep = [&result] {
    if (app_status() != 0) {
      if (result == 0) result = app_status();
      app_status() = 0;
    }
  };
  const int n = stop_count(route);
  const std::uint8_t first = rte_slot_at(route, 0);
  if (!s.week.dated || stops == nullptr || first == kRteFree) return result;
  sch_pool_reset();
  // Has to be complete before the stop loop, which turns it into the letter that windows are
  // matched on. One unsplit order delivered at a stop makes it 'P', whatever split orders it also
  // has.
  bool primary[kRouteStops] = {};
  for (int i = 0; i < kRouteOrders; ++i) {
    const RouteOrderEntry& e = route.orders[i];
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    OrderWorkEntry& w = s.orders[i];
    w.letter = e.split_mark == 'S' ? 'S' : 'P';
    w.delivery_slot = e.delivery_slot;
    if (w.letter == 'P' && e.delivery_slot < kRouteStops) primary[e.delivery_slot] = true;
  }
  const std::int16_t first_zone = sch_time_zone_difference(stops[first].time_zone);
  s.limits.zone_minutes = first_zone;
  sch_first_stop_interval(s.seq);
  s.entries[first].tz_shift = 0;
  const std::uint8_t last = rte_slot_at(route, n - 1);
  if (last != kRteFree) s.entries[last].tz_shift = 0;

  for (int p = 1; p < n; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot == kRteFree) continue;
    StopScheduleEntry& e = s.entries[slot];
    const RecalcStopRecord& r = stops[slot];
    e.position = 0;
    e.tz_shift = fld_sat16(std::int32_t{first_zone} - sch_time_zone_difference(r.time_zone));
    const std::int16_t t = sch_template_index(r.type);
    // The stop's own windows win over its type's template. The work table is shared by all stops,
    // so with neither it is cleared, or the previous stop's windows would be used.
    if (r.section.windows[0].open >= 0) {
      sch_copy_section_windows(r.section, s.window_work);
    } else if (t >= 0) {
      std::memcpy(s.window_work, s.templates[std::size_t(t)].windows, sizeof s.window_work);
    } else {
      for (WindowWork& w : s.window_work) w = WindowWork{};
    }
    e.letter = primary[slot] ? 'P' : 'S';
    sch_stop_intervals(e);
    keep();
  }
  s.limits.zone_minutes = first_zone;
  sch_first_stop_interval(s.seq);

  // Comes after the stop loop because building a stop's list releases the old one, and with it
  // whatever an order window had narrowed.
  for (int i = 0; i < kRouteOrders; ++i) {
    const RouteOrderEntry& o = route.orders[i];
    if (!rte_entry_in_use(o.pickup_slot)) continue;
    OrderWorkEntry& w = s.orders[i];
    w.area = std::int16_t(i);
    w.pickup_slot = o.pickup_slot;
    w.delivery_slot = o.delivery_slot;
    sch_order_window_minutes(o, s.areas[i]);
    sch_order_windows(w);
    keep();
  }
  return result;
}

// The first and last positions and stops not of type "S " keep the soft flag they had. It must run
// before sch_stop_intervals, which reads the flag.
void sch_mark_soft_windows(const RouteRecord& route) {
  SchState& s = sch_state();
  const std::uint8_t soft = env_state().header.recalc_soft_windows != 0 ? 1 : 0;
  for (int p = 1; p < stop_count(route) - 1; ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot != kRteFree && rte_stop_is(route.stops[slot], "S ")) s.entries[slot].soft = soft;
  }
}

std::int16_t sch_windows_run(RecalcContext& c, bool soft) {
  if (c.route == nullptr || c.stops == nullptr) return app_status();
  sch_work_reset();
  const RouteRecord& route = *c.route;
  for (int p = 0; p < stop_count(route); ++p) {
    const std::uint8_t slot = rte_slot_at(route, p);
    if (slot != kRteFree) rte_fill_stop_work(c, slot);
  }
  sch_windows_init(route);
  sch_windows_service(route);
  if (soft) sch_mark_soft_windows(route);
  // Comes last because it reads the entries, templates and week that the steps above leave in the
  // shared state.
  return sch_windows_schedule(c.stops, route);
}
