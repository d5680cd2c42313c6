/*
 * Prices a route in hundredths and rounds the amounts to whole units at the end. sch_route_costs
 * gives relay routes the shuttle rate of the location where the first order is delivered; for
 * others sch_route_time_totals walks the stops into a RouteTimeBasis, which the labour, stop and
 * equipment functions combine with rates read from the location record by offset. Shift pay is
 * settled during that walk, when a layover or the last stop closes a shift through
 * sch_close_shift.
 */
#include "schedule/route_costs.h"

#include <algorithm>
#include <cstring>

#include "records/env_file.h"
#include "routes/route_services.h"
#include "schedule/sch_time.h"
#include "shell/field_format.h"

namespace {

// The cost parameters of the domicile page, by record offset.
namespace cost {
constexpr int kShuttleSingle = 748;
constexpr int kShuttleDouble = 750;
constexpr int kEquipmentHour = 2682;
constexpr int kStraight = 2684;       // hourly, Mile1, Mile2, team
constexpr int kEquipmentMile = 2692;
constexpr int kOvertime = 2694;
constexpr int kDispatch = 2696;
constexpr int kCutoff = 2698;
constexpr int kLayover = 2700;
constexpr int kMinPaid = 2702;
constexpr int kStop = 2704;
constexpr int kRoadPay = 2706;        // Mile1, Mile2, team
constexpr int kQuantityUnit = 2712;
constexpr int kQuantityRate = 2714;   // hourly, Mile1, Mile2, team
constexpr int kStopHour = 2722;       // hourly, Mile1, Mile2, team
constexpr int kFringe = 2730;
}  // namespace cost

constexpr std::int16_t kTwoBlanks = 0x2020;

std::int64_t word(const LocationRecord& l, int offset) { return loc_word(l, offset); }

// A product of two factors with its rounding, 0 when either factor is 0.
std::int64_t per(std::int64_t a, std::int64_t b, std::int64_t add, std::int64_t div) {
  // Without the test for 0, an addend of 50 over a divisor of 10 would charge 5 for a distance of
  // 0.
  return a == 0 || b == 0 ? 0 : (a * b + add) / div;
}

// Positive halves round up: 149 gives 1 and 150 gives 2. Division truncates toward zero, so -150
// gives -1.
std::int32_t whole_units(std::int64_t hundredths) { return fld_sat32((fld_sat32(hundredths) + std::int64_t{50}) / 100); }

bool pseudo(const StopSlot& s) { return !rte_stop_is(s, "S ") && !rte_stop_is(s, "LU"); }

// Columns 1 to 3 pick the rate; road pay has no hourly entry, so its offset starts one column
// later. On-duty minutes are priced here, not the paid shift minutes.
std::int32_t mileage_labour(const RouteRecord& r, const RouteTimeBasis& b, const LocationRecord& d, int column) {
  std::int64_t x = per(b.distance, word(d, cost::kRoadPay + 2 * (column - 1)), 50, 10);
  x += per(b.service, word(d, cost::kStopHour + 2 * column), 30, 60);
  x += per(b.on_duty, word(d, cost::kStraight + 2 * column), 30, 60);
  x += sch_quantity_cost(r, std::int16_t(word(d, cost::kQuantityUnit)), std::int16_t(word(d, cost::kQuantityRate + 2 * column)));
  return fld_sat32(x);
}

}  // namespace

void sch_close_shift(RouteTimeBasis& b, std::int32_t m, const LocationRecord& d) {
  const std::int32_t min_paid = std::int32_t(word(d, cost::kMinPaid));
  const std::int32_t cutoff = std::int32_t(word(d, cost::kCutoff));
  // Tested first, so a shift up to the minimum earns no overtime, even above the cut-off. With a
  // minimum of 240 and a cut-off of 480, 200 minutes pay 240 straight, and 600 pay 480 plus 120
  // overtime.
  if (m <= min_paid) {
    b.straight += min_paid;
  } else if (m > cutoff) {
    b.overtime += m - cutoff;
    b.straight += cutoff;
  } else {
    b.straight += m;
  }
}

RouteTimeBasis sch_route_time_totals(const RouteRecord& r, const LocationRecord& d) {
  const EnvHeader& h = env_state().header;
  const bool wait_on = h.include_wait == 'Y', breaks_on = h.include_breaks == 'Y', layovers_on = h.include_layovers == 'Y';
  const std::int64_t drive_limit = word(d, loc_dom::kMaxDrive), shift_limit = word(d, loc_dom::kMaxShift);
  RouteTimeBasis b;
  const int n = std::clamp<int>(r.stop_count, 0, kRouteStops);
  std::int64_t sD = 0, sT = 0;
  auto slot_at = [&](int p) -> const StopSlot* {
    const std::uint8_t s = rte_slot_at(r, p);
    return s == kRteFree ? nullptr : &r.stops[s];
  };
  auto previous_lo = [&](int j) {
    const StopSlot* p = j > 0 ? slot_at(j - 1) : nullptr;
    return p != nullptr && rte_stop_is(*p, "LO");
  };
  for (int j = 0; j < n; ++j) {
    const StopSlot* s = slot_at(j);
    if (s == nullptr) continue;
    if (rte_stop_is(*s, "LO")) ++b.layovers;
    // An "LU" stop is a stop at a layover location: its drive, wait and service count like an
    // order stop's.
    if (pseudo(*s)) continue;
    if (rte_stop_is(*s, "S ")) ++b.stops;
    std::int64_t Lm = 0, Bm = 0;
    // Rests in front of a stop belong to the leg into it, so the scan runs back to the nearest
    // real stop and collects them.
    for (int q = j - 1; q >= 0; --q) {
      const StopSlot* x = slot_at(q);
      if (x == nullptr) continue;
      if (!pseudo(*x)) break;
      (rte_stop_is(*x, "LO") ? Lm : Bm) += x->stop_minutes;
    }
    const std::int64_t drive = s->drive_minutes, wait = s->wait_minutes, service = s->stop_minutes;
    // On-duty minutes follow the switches, while the total below takes in all waits and rests;
    // equipment is charged on that total.
    b.on_duty = fld_sat32(b.on_duty + drive + service + (breaks_on ? Bm : 0) + (layovers_on ? Lm : 0) + (wait_on ? wait : 0));
    b.total = fld_sat32(b.total + drive + wait + service + Lm + Bm);
    b.distance = fld_sat32(std::int64_t{b.distance} + s->distance);
    b.service = fld_sat32(b.service + service + (wait_on ? wait : 0));
    sD += drive;
    // Layover minutes never enter the paid shift, whatever their switch says.
    sT += drive + (breaks_on ? Bm : 0);
    std::int64_t carry = 0;
    if (j == 0) {
      sT += service;
    } else if (previous_lo(j)) {
      const std::int64_t e1 = sD - drive_limit, e2 = sT - shift_limit;
      if (e1 > 0 || e2 > 0) {
        // The layover fell within this leg, so the larger overrun moves to the next shift. With
        // limits of 600 and 840, sD 640 and sT 900 exceed by 40 and 60: 840 minutes are closed and
        // 60 carried.
        const std::int64_t e = e1 > e2 ? e1 : e2;
        sD -= e;
        sT -= e;
        carry = e;
      }
      carry += service + (wait_on ? wait : 0);
    } else {
      sT += service + (wait_on ? wait : 0);
    }
    if (j > 0 && (previous_lo(j) || j == n - 1)) {
      sch_close_shift(b, fld_sat32(sT), d);
      sT = carry;
      sD = 0;
    }
  }
  return b;
}

std::int32_t sch_quantity_cost(const RouteRecord& r, std::int16_t unit, std::int16_t rate) {
  const std::uint8_t first = rte_slot_at(r, 0);
  std::int64_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  for (const RouteOrderEntry& o : r.orders) {
    // Orders picked up further along are left out, so the cost reflects the load at departure.
    if (!rte_entry_in_use(o.pickup_slot) || o.pickup_slot != first) continue;
    weight += o.weight;
    volume += o.volume;
    pieces += o.pieces;
    pallets += o.pallets;
  }
  switch (unit) {
    case 0: return fld_sat32(pieces * rate);
    case 1: return fld_sat32((weight * rate + 50) / 100);
    // Pallets are held in tenths: 15 at a rate of 200 gives 300.
    case 2: return fld_sat32(pallets * rate / 10);
    case 3: return fld_sat32(volume * rate);
    default: return 0;
  }
}

std::int32_t sch_labour_cost(const RouteRecord& r, const RouteTimeBasis& b, const LocationRecord& d) {
  std::int64_t labour = 0;
  switch (r.pay_type) {
    case 'H': {
      labour = per(b.straight, word(d, cost::kStraight), 30, 60) + per(b.overtime, word(d, cost::kOvertime), 30, 60) +
               sch_quantity_cost(r, std::int16_t(word(d, cost::kQuantityUnit)), std::int16_t(word(d, cost::kQuantityRate)));
      labour += fld_sat16(per(b.service, word(d, cost::kStopHour), 30, 60));  // kept to 16 bits
      break;
    }
    case '1': labour = mileage_labour(r, b, d, 1); break;
    case '2': labour = mileage_labour(r, b, d, 2); break;
    case 'T': labour = mileage_labour(r, b, d, 3); break;
    default: return 0;  // no other pay type is priced
  }
  labour = fld_sat32(labour);
  // Fringe goes on top and is cut, not rounded: 1055 at 10 percent adds 105.
  if (const std::int64_t pct = word(d, cost::kFringe); pct != 0) labour += labour * pct / 100;
  return fld_sat32(labour);
}

std::int32_t sch_stop_charges(const RouteTimeBasis& b, const LocationRecord& d) {
  // The two ends of the route carry no stop charge, and the floor at 0 keeps a one-stop route from
  // earning a credit. "LU" stops are not in b.stops.
  return fld_sat32(word(d, cost::kDispatch) + word(d, cost::kLayover) * b.layovers +
                   word(d, cost::kStop) * std::max<std::int64_t>(0, std::int64_t{b.stops} - 2));
}

std::int32_t sch_equipment_cost(const RouteTimeBasis& b, const LocationRecord& d) {
  return fld_sat32(per(b.total, word(d, cost::kEquipmentHour), 30, 60) + per(b.distance, word(d, cost::kEquipmentMile), 50, 10));
}

void sch_route_costs(const RouteRecord& r, const LocationRecord& d, std::int32_t& labour, std::int32_t& stop_charges,
                     std::int32_t& equipment) {
  // Cleared first, so an early return leaves three zeros, as when the location cannot be read.
  labour = stop_charges = equipment = 0;
  if (r.route_type == 'R') {
    const RouteOrderEntry& first = r.orders[0];
    if (!rte_entry_in_use(first.pickup_slot) || first.delivery_slot >= kRouteStops) return;
    LocationRecord l;
    if (!sch_read_location(r.stops[first.delivery_slot].location, l)) return;
    const bool single = !rte_entry_in_use(r.orders[1].pickup_slot);
    std::int16_t rate = loc_word(l, single ? cost::kShuttleSingle : cost::kShuttleDouble);
    if (rate == kTwoBlanks) rate = 0;  // a location that never had the rate set holds blanks
    stop_charges = whole_units(rate);
    return;
  }
  const RouteTimeBasis b = sch_route_time_totals(r, d);
  // A blank pay type leaves even stop charges and equipment at 0; an unknown one only zeroes the
  // labour.
  if (r.pay_type == ' ') return;
  labour = whole_units(sch_labour_cost(r, b, d));
  stop_charges = whole_units(sch_stop_charges(b, d));
  equipment = whole_units(sch_equipment_cost(b, d));
}
