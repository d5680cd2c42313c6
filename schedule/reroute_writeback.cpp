/*
 * Turns the finished walk's per-stop results into a fresh set of route slots, with rests as stops
 * of their own. sch_rebuild_stop_slots marks the soft windows, folds layovers at layover
 * locations, then wipes the slots and refills them in sequence order, numbering each stop as it
 * goes. The marks must come before the folding, which moves layover minutes from one entry to
 * another. Order slots are renumbered through a temporary offset that a last pass removes.
 */
#include "schedule/reroute_writeback.h"

#include <algorithm>
#include <cstring>

#include "shell/field_format.h"

namespace {

// Lifts new numbers clear of the old ones still to be matched. If old slot 5 becomes 7 it is
// stored as 87, so the later pass for old slot 7 leaves it alone.
constexpr std::uint8_t kRenumbered = 80;

bool layover_location(const RecalcStopRecord& r) { return r.location[0] != ' ' && std::memcmp(r.type, "LYV", 3) == 0; }

// Fields not set here keep 0xFF bytes, so the caller must fill those the slot needs.
void blank_slot(StopSlot& s) {
  std::memset(&s, 0xFF, sizeof s);
  s.actual_date = kSchNoDate;
  s.actual_arrival = s.actual_departure = -1;
  s.actual_delivered = s.actual_picked_up = s.actual_odometer = 0;
}

void pseudo_slot(StopSlot& s, std::int64_t minutes, std::int16_t min_layover) {
  blank_slot(s);
  std::memset(s.location, ' ', 8);
  s.drive_minutes = s.wait_minutes = 0;
  s.distance = 0;
  s.stop_minutes = fld_sat16(minutes);
  // A minimum of 0 makes every rest a break; with 600, 600 minutes are a layover and 599 a break.
  const bool layover = min_layover != 0 && minutes >= min_layover;
  std::memcpy(s.stop_type, layover ? "LO" : "BR", 2);
}

}  // namespace

std::uint8_t sch_soft_window_result(const ArrivalInterval* list, std::int32_t t) {
  for (const ArrivalInterval* x = list; x != nullptr; x = x->next) {
    if (x->lo <= t && t <= x->hi) return 0;
    // Worked in 32 bits so that the margins cannot overflow. For 480 to 540 with 15 before, 470
    // gives 1 and 460 gives 2.
    if (std::int32_t{x->lo} - x->before <= t && t <= std::int32_t{x->hi} + x->after) return 1;
    // Ends the search early, which relies on the intervals being in rising order.
    if (t < std::int32_t{x->lo} - x->before) return 2;
  }
  return list == nullptr ? 0 : 2;
}

void sch_soft_window_marks() {
  SchState& s = sch_state();
  const int n = std::clamp<int>(s.seq.stop_count, 0, kRouteStops);
  if (n == 0 || s.seq.sequence[0] >= kRouteStops) return;
  std::int64_t t = std::int64_t{s.seq.start_clock} + s.entries[s.seq.sequence[0]].service;
  for (int p = 1; p < n - 1; ++p) {
    if (s.seq.sequence[p] >= kRouteStops) continue;
    StopScheduleEntry& e = s.entries[s.seq.sequence[p]];
    t += std::int64_t{e.leg_drive} + e.wait + e.layover;
    // Without soft windows the margins do not count: an arrival outside the window itself is
    // outside, never marked as inside.
    const std::uint8_t r = sch_soft_window_result(e.intervals, fld_sat32(t));
    e.soft_result = e.soft == 1 || r != 1 ? r : 2;
    t += e.service;
  }
}

void sch_renumber_order_slots(std::uint8_t old_slot, std::uint8_t new_slot) {
  for (OrderWorkEntry& w : sch_state().orders) {
    if (w.pickup_slot == old_slot) w.pickup_slot = std::uint8_t(new_slot + kRenumbered);
    if (w.delivery_slot == old_slot) w.delivery_slot = std::uint8_t(new_slot + kRenumbered);
  }
}

void sch_rebuild_stop_slots(RouteRecord& route, const RecalcStopRecord* stops, std::uint8_t* slot_map) {
  SchState& s = sch_state();
  std::memset(slot_map, 0xFF, kRouteStops);
  sch_soft_window_marks();
  const int n = std::clamp<int>(s.seq.stop_count, 0, kRouteStops);
  std::uint8_t old_sequence[kRouteStops];
  std::memcpy(old_sequence, s.seq.sequence, sizeof old_sequence);
  bool layover_stop[kRouteStops] = {};
  // A layover before the stop after a layover location is taken at the layover location.
  for (int p = 1; p < n; ++p) {
    const std::uint8_t slot = old_sequence[p];
    if (slot >= kRouteStops || !layover_location(stops[slot])) continue;
    layover_stop[p] = true;
    if (p < n - 1 && old_sequence[p + 1] < kRouteStops) {
      StopScheduleEntry& next = s.entries[old_sequence[p + 1]];
      // Going forward lets neighbouring layover stops hand minutes on: each takes its successor's
      // layover before that successor takes the next one. Zeroing the source keeps the minutes
      // from appearing twice.
      s.entries[slot].layover = fld_sat16(std::int32_t{s.entries[slot].layover} + next.layover);
      next.layover = 0;
    }
  }
  for (StopSlot& slot : route.stops) std::memset(&slot, 0xFF, sizeof slot);
  int i = 0, inserted = 0;
  std::int64_t pending = 0;
  const std::int16_t min_layover = s.limits.min_layover;
  for (int p = 0; p < n; ++p) {
    const std::uint8_t old = old_sequence[p];
    if (old >= kRouteStops || i >= kRouteStops) continue;
    StopScheduleEntry& e = s.entries[old];
    std::int64_t wait = 0;
    const bool wants_pseudo = pending > 0 || (!layover_stop[p] && p > 0 && e.layover > 0);
    // Every stop keeps a slot: a pseudo-stop needs one beyond them, else its minutes are waited.
    const bool room = n + inserted < kRouteStops;
    if (wants_pseudo && room) {
      const std::int64_t minutes = pending > 0 ? pending + std::max<std::int16_t>(e.layover, 0) : e.layover;
      pseudo_slot(route.stops[i], minutes, min_layover);
      route.sequence[i] = std::uint8_t(i);
      ++inserted;
      ++i;
    } else if (wants_pseudo) {
      wait += pending + (layover_stop[p] ? 0 : std::max<std::int16_t>(e.layover, 0));
    }
    pending = 0;
    // No pseudo-stop is placed in front of the first stop, so its layover is held over and goes
    // before the next one.
    if (p == 0 && e.layover > 0) pending = e.layover;
    StopSlot& st = route.stops[i];
    blank_slot(st);
    std::memcpy(st.location, s.stop_ids[p], 8);
    st.drive_minutes = fld_sat16(std::int32_t{e.leg_drive} + e.rush);
    st.wait_minutes = fld_sat16(wait + e.wait);
    st.stop_minutes = fld_sat16(std::int32_t{e.service} + (layover_stop[p] ? std::max<std::int16_t>(e.layover, 0) : 0));
    st.distance = e.leg_distance;
    std::memcpy(st.stop_type, layover_stop[p] ? "LU" : "S ", 2);
    st.reserved38 = 0;
    std::memset(st.reserved40, ' ', 3);
    st.window_mark = p == 0 || p == n - 1 ? ' ' : e.soft_result == 0 ? 'H' : e.soft_result == 1 ? 'S' : ' ';
    route.sequence[i] = std::uint8_t(i);
    sch_renumber_order_slots(old, std::uint8_t(i));
    slot_map[old] = std::uint8_t(i);
    ++i;
  }
  route.stop_count = std::int16_t(i);
  for (int p = i; p < kRouteStops; ++p) route.sequence[p] = 0xFF;
  for (OrderWorkEntry& w : s.orders) {
    // 0xFF lies above the offset and would turn into 175 if it were reduced.
    if (w.pickup_slot == 0xFF || w.delivery_slot == 0xFF) continue;
    if (w.pickup_slot >= kRenumbered) w.pickup_slot = std::uint8_t(w.pickup_slot - kRenumbered);
    if (w.delivery_slot >= kRenumbered) w.delivery_slot = std::uint8_t(w.delivery_slot - kRenumbered);
  }
}
