// kvtool rec: the typed records of the data files, decoded by kind.
//   rec dump FILE [--all]     every record of a keyed file, unpacked, fields by name (those
//                             that differ from a new record of the kind, or all)
//   rec put FILE KIND [INPUT] writes one record of a kind from field=value lines (stdin or INPUT);
//                             fields not given keep the kind's new-record values; kind g changes
//                             the environment header's fields given and keeps the others
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "orders/order_records.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/env_header.h"
#include "locations/loc_record.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_shared.h"
#include "records/route_record.h"
#include "routes/route_services.h"
#include "tools/kvtool/kvtool.h"

namespace {

// Selects how a field is printed and parsed. Text and Char are bytes padded with blanks; the
// others are integers in the machine's byte order, whose width must match the type.
enum class Type { Text, Char, I16, U16, I32, U8 };

// One named value of an unpacked record. The offset counts from the start of the record, also for
// fields inside slots and sections.
struct Field {
  std::string name;
  int offset;
  int width;
  Type type;
  // The value -2 marks the stop sequence of a route, so test for group >= 0 before indexing the
  // table.
  int group;  // index into the group table, -1 none
};

// A byte range that print_record treats as unset when it is all 0xFF or all blanks. The name is
// also data: new_route_group and new_node_group read the slot number out of it.
struct Group {
  std::string name;
  int offset;
  int size;
};

// Fields are printed in the order they were added, and rec put looks them up by name.
struct Layout {
  std::vector<Field> fields;
  std::vector<Group> groups;

  void add(const std::string& name, int offset, int width, Type type, int group = -1) {
    fields.push_back({name, offset, width, type, group});
  }
  // Returns the index to pass to add for the fields of this group. Groups are only appended, so an
  // index stays valid.
  int begin_group(const std::string& name, int offset, int size) {
    groups.push_back({name, offset, size});
    return static_cast<int>(groups.size()) - 1;
  }
};

// Gives names such as stops[3], the form rec put expects.
std::string idx(const std::string& base, int i) { return base + "[" + std::to_string(i) + "]"; }

// The field name is the prefix plus the member's own name, so renaming a struct member also
// renames the field rec put accepts. Offset and width come from the struct, but the type is given
// by hand and must agree with the member.
#define FLD(L, S, base, prefix, m, t, g) \
  (L).add((prefix) + std::string(#m), (base) + static_cast<int>(offsetof(S, m)), \
          static_cast<int>(sizeof(S::m)), (t), (g))

// Adds one time window at byte base. The seven day bytes become fields of their own, days[0] to
// days[6], so one of them can be set without the others.
void window_fields(Layout& L, int base, const std::string& p, int g) {
  FLD(L, LocationWindow, base, p, open, Type::I16, g);
  FLD(L, LocationWindow, base, p, close, Type::I16, g);
  for (int d = 0; d < 7; ++d)
    L.add(p + idx("days", d), base + static_cast<int>(offsetof(LocationWindow, days)) + d, 1, Type::U8, g);
  FLD(L, LocationWindow, base, p, primary_secondary, Type::Char, g);
  FLD(L, LocationWindow, base, p, soft_before, Type::I16, g);
  FLD(L, LocationWindow, base, p, soft_after, Type::I16, g);
}

// Fixed members take their offsets from the struct, while repeated sections use literal strides
// that have to match it. A change to the record's size or order must be carried through these
// numbers too.
Layout location_layout() {
  Layout L;
  const std::string p;
  FLD(L, LocationRecord, 0, p, kind, Type::Char, -1);
  FLD(L, LocationRecord, 0, p, id, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, plot_status, Type::Char, -1);
  FLD(L, LocationRecord, 0, p, type, Type::Text, -1);
  // Each address line takes 32 bytes, so address[2] starts 64 bytes after address[0].
  for (int i = 0; i < 3; ++i)
    L.add(idx("address", i), static_cast<int>(offsetof(LocationRecord, address)) + 32 * i, 32, Type::Text);
  FLD(L, LocationRecord, 0, p, city, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, state, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, zip, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, comment1, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, time_zone, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, comment2, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, comment3, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, node, Type::Text, -1);
  FLD(L, LocationRecord, 0, p, east_offset, Type::I16, -1);
  FLD(L, LocationRecord, 0, p, north_offset, Type::I16, -1);
  FLD(L, LocationRecord, 0, p, longitude, Type::I32, -1);
  FLD(L, LocationRecord, 0, p, latitude, Type::I32, -1);
  FLD(L, LocationRecord, 0, p, identifier, Type::Text, -1);
  for (int i = 0; i < 6; ++i)
    L.add(idx("directions", i), static_cast<int>(offsetof(LocationRecord, directions)) + 72 * i, 72, Type::Text);
  FLD(L, LocationRecord, 0, p, schedule_word1, Type::I16, -1);
  FLD(L, LocationRecord, 0, p, schedule_word2, Type::I16, -1);
  // A route class section takes 210 bytes: six windows of 16 (0 to 95), the dispatch window (96 to
  // 111) and 98 bytes of other values (112 to 209). Section 2 thus starts 420 bytes into the
  // array.
  for (int c = 0; c < 9; ++c) {
    const int base = static_cast<int>(offsetof(LocationRecord, route_class)) + 210 * c;
    const std::string q = idx("route_class", c) + ".";
    // Each window is a group by itself, so an unused one is skipped while its neighbours are still
    // shown.
    for (int w = 0; w < 6; ++w) {
      const int wb = base + 16 * w;
      window_fields(L, wb, q + idx("windows", w) + ".", L.begin_group(q + idx("windows", w), wb, 16));
    }
    window_fields(L, base + 96, q + "dispatch.", L.begin_group(q + "dispatch", base + 96, 16));
    // The group starts after the windows. If it covered the whole section, one filled window would
    // make the unset values behind it look used.
    const int g = L.begin_group(idx("route_class", c), base + 112, 98);
    for (int r = 0; r < 7; ++r) L.add(q + idx("rates", r), base + 116 + 2 * r, 2, Type::U16, g);
    FLD(L, RouteClassSection, base, q, base_time, Type::I16, g);
    FLD(L, RouteClassSection, base, q, ltl_high, Type::I16, g);
    FLD(L, RouteClassSection, base, q, ltl_low, Type::I16, g);
    FLD(L, RouteClassSection, base, q, ltl_min_split, Type::I16, g);
    FLD(L, RouteClassSection, base, q, min_primary_percent, Type::I16, g);
    FLD(L, RouteClassSection, base, q, max_deliveries, Type::I16, g);
    FLD(L, RouteClassSection, base, q, drop_time, Type::I16, g);
    FLD(L, RouteClassSection, base, q, first_last, Type::Char, g);
    for (int k = 0; k < 7; ++k) L.add(q + idx("quantity_kind", k), base + 145 + k, 1, Type::U8, g);
    FLD(L, RouteClassSection, base, q, priority, Type::Char, g);
    FLD(L, RouteClassSection, base, q, balance, Type::Char, g);
    FLD(L, RouteClassSection, base, q, drop_store, Type::Char, g);
    for (int k = 0; k < 7; ++k) L.add(q + idx("dispatch_class", k), base + 159 + 3 * k, 3, Type::Text, g);
    // The last of the ten, trailer_types[9], takes bytes 207 to 209 and ends the section.
    for (int k = 0; k < 10; ++k) L.add(q + idx("trailer_types", k), base + 180 + 3 * k, 3, Type::Text, g);
  }
  // The 52 words fill bytes 0 to 103 of this block, the two texts 104 to 111, and the tail bytes
  // are 112 and 113.
  const int dom = static_cast<int>(offsetof(LocationRecord, domicile));
  for (int w = 0; w < 52; ++w) L.add(idx("domicile.words", w), dom + 2 * w, 2, Type::I16);
  L.add("domicile.rush_direction[0]", dom + 104, 4, Type::Text);
  L.add("domicile.rush_direction[1]", dom + 108, 4, Type::Text);
  L.add("domicile.tail[0]", dom + 112, 1, Type::U8);
  L.add("domicile.tail[1]", dom + 113, 1, Type::U8);
  for (int z = 0; z < 5; ++z) {
    const int base = static_cast<int>(offsetof(LocationRecord, zone_class)) + 48 * z;
    const std::string q = idx("zone_class", z) + ".";
    const int g = L.begin_group(idx("zone_class", z), base, 48);
    FLD(L, ZoneClassSection, base, q, zone, Type::Text, g);
    FLD(L, ZoneClassSection, base, q, alt_origin, Type::Text, g);
    FLD(L, ZoneClassSection, base, q, alt_destination, Type::Text, g);
    FLD(L, ZoneClassSection, base, q, mall_town, Type::Text, g);
    FLD(L, ZoneClassSection, base, q, mall_town_seq, Type::U8, g);
    FLD(L, ZoneClassSection, base, q, street, Type::Text, g);
    FLD(L, ZoneClassSection, base, q, street_seq, Type::U8, g);
  }
  // These windows have no group, so --all spells them out even when nothing is set in them.
  for (int r = 0; r < 2; ++r) {
    const int base = static_cast<int>(offsetof(LocationRecord, rush_hour)) + 16 * r;
    const std::string q = idx("rush_hour", r) + ".";
    FLD(L, RushHourWindow, base, q, from, Type::I16, -1);
    FLD(L, RushHourWindow, base, q, to, Type::I16, -1);
    FLD(L, RushHourWindow, base, q, penalty, Type::I16, -1);
    FLD(L, RushHourWindow, base, q, cutover, Type::I16, -1);
    FLD(L, RushHourWindow, base, q, days, Type::Text, -1);
  }
  return L;
}

// Serves both coordinate index kinds, a and b, which differ in the kind byte alone.
Layout index_layout() {
  Layout L;
  const std::string p;
  FLD(L, CoordIndexRecord, 0, p, kind, Type::Char, -1);
  FLD(L, CoordIndexRecord, 0, p, id, Type::Text, -1);
  FLD(L, CoordIndexRecord, 0, p, longitude, Type::I32, -1);
  FLD(L, CoordIndexRecord, 0, p, latitude, Type::I32, -1);
  return L;
}

Layout node_layout() {
  Layout L;
  const std::string p;
  FLD(L, NodeRecord, 0, p, kind, Type::Char, -1);
  FLD(L, NodeRecord, 0, p, id, Type::Text, -1);
  FLD(L, NodeRecord, 0, p, name, Type::Text, -1);
  FLD(L, NodeRecord, 0, p, city, Type::Text, -1);
  FLD(L, NodeRecord, 0, p, state, Type::Text, -1);
  FLD(L, NodeRecord, 0, p, longitude, Type::I32, -1);
  FLD(L, NodeRecord, 0, p, latitude, Type::I32, -1);
  FLD(L, NodeRecord, 0, p, directions, Type::Text, -1);
  // Link slots are 44 bytes apart, and each is a group, so a free slot takes one line of the full
  // dump instead of nine.
  for (int s = 0; s < kNodeLinkSlots; ++s) {
    const int base = static_cast<int>(offsetof(NodeRecord, links)) + 44 * s;
    const std::string q = idx("links", s) + ".";
    const int g = L.begin_group(idx("links", s), base, 44);
    FLD(L, LinkSlot, base, q, road_type, Type::Char, g);
    FLD(L, LinkSlot, base, q, distance, Type::I16, g);
    FLD(L, LinkSlot, base, q, state_cross, Type::I16, g);
    FLD(L, LinkSlot, base, q, speed, Type::I16, g);
    FLD(L, LinkSlot, base, q, toll, Type::I16, g);
    FLD(L, LinkSlot, base, q, to_node, Type::Text, g);
    FLD(L, LinkSlot, base, q, name, Type::Text, g);
    FLD(L, LinkSlot, base, q, link_type, Type::Char, g);
    FLD(L, LinkSlot, base, q, direction, Type::Text, g);
  }
  return L;
}

// The order record and the order entry of a route hold the same eight members at different places.
// The template takes the offsets from S, so both get the same field names.
template <typename S>
void window_points(Layout& L, int base, const std::string& q, int g) {
  FLD(L, S, base, q, pickup_start_date, Type::I16, g);
  FLD(L, S, base, q, pickup_start_time, Type::I16, g);
  FLD(L, S, base, q, delivery_start_date, Type::I16, g);
  FLD(L, S, base, q, delivery_start_time, Type::I16, g);
  FLD(L, S, base, q, pickup_end_date, Type::I16, g);
  FLD(L, S, base, q, pickup_end_time, Type::I16, g);
  FLD(L, S, base, q, delivery_end_date, Type::I16, g);
  FLD(L, S, base, q, delivery_end_time, Type::I16, g);
}

// Starts with the ID, as an order has no kind letter. There are no groups here: --all prints the
// whole list.
Layout order_layout() {
  Layout L;
  const std::string p;
  FLD(L, OrderRecord, 0, p, id, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, origin, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, destination, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, order_class, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, status, Type::Char, -1);
  FLD(L, OrderRecord, 0, p, weight, Type::I32, -1);
  FLD(L, OrderRecord, 0, p, volume, Type::U16, -1);
  FLD(L, OrderRecord, 0, p, pieces, Type::U16, -1);
  FLD(L, OrderRecord, 0, p, pallets, Type::I16, -1);
  window_points<OrderRecord>(L, 0, p, -1);
  FLD(L, OrderRecord, 0, p, reference, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, comments, Type::Text, -1);
  FLD(L, OrderRecord, 0, p, frequency, Type::I16, -1);
  FLD(L, OrderRecord, 0, p, min_spacing, Type::I16, -1);
  FLD(L, OrderRecord, 0, p, assigned_domicile, Type::Text, -1);
  return L;
}

Layout route_layout() {
  Layout L;
  const std::string p;
  FLD(L, RouteRecord, 0, p, id, Type::Text, -1);
  FLD(L, RouteRecord, 0, p, dispatch_time, Type::I16, -1);
  FLD(L, RouteRecord, 0, p, dispatch_date, Type::I16, -1);
  FLD(L, RouteRecord, 0, p, stop_count, Type::I16, -1);
  FLD(L, RouteRecord, 0, p, comment, Type::Text, -1);
  FLD(L, RouteRecord, 0, p, driver1, Type::Text, -1);
  FLD(L, RouteRecord, 0, p, driver2, Type::Text, -1);
  FLD(L, RouteRecord, 0, p, tractor, Type::Text, -1);
  FLD(L, RouteRecord, 0, p, route_type, Type::Char, -1);
  FLD(L, RouteRecord, 0, p, route_class, Type::Char, -1);
  // sequence[i] exists as a field for all slots, so rec put can set one whatever the stop count is
  // at that moment; the limit applies to printing.
  for (int i = 0; i < kRouteStops; ++i)
    L.add(idx("sequence", i), static_cast<int>(offsetof(RouteRecord, sequence)) + i, 1, Type::U8,
          -2);  // -2: shown only below the stop count
  FLD(L, RouteRecord, 0, p, pay_type, Type::Char, -1);
  FLD(L, RouteRecord, 0, p, alternate_id, Type::Text, -1);
  // Order entries are 88 bytes apart, the stops further down 48 and the trailers 12. These group
  // names must keep the forms orders[n], stops[n] and trailers[n] that new_route_group scans for.
  for (int e = 0; e < kRouteOrders; ++e) {
    const int base = static_cast<int>(offsetof(RouteRecord, orders)) + 88 * e;
    const std::string q = idx("orders", e) + ".";
    const int g = L.begin_group(idx("orders", e), base, 88);
    FLD(L, RouteOrderEntry, base, q, pickup_slot, Type::U8, g);
    FLD(L, RouteOrderEntry, base, q, delivery_slot, Type::U8, g);
    FLD(L, RouteOrderEntry, base, q, order_id, Type::Text, g);
    FLD(L, RouteOrderEntry, base, q, order_class, Type::Text, g);
    FLD(L, RouteOrderEntry, base, q, split_mark, Type::Char, g);
    FLD(L, RouteOrderEntry, base, q, weight, Type::I32, g);
    FLD(L, RouteOrderEntry, base, q, volume, Type::U16, g);
    FLD(L, RouteOrderEntry, base, q, pieces, Type::U16, g);
    FLD(L, RouteOrderEntry, base, q, pallets, Type::I16, g);
    window_points<RouteOrderEntry>(L, base, q, g);
    FLD(L, RouteOrderEntry, base, q, reference, Type::Text, g);
    FLD(L, RouteOrderEntry, base, q, comments, Type::Text, g);
  }
  for (int s = 0; s < kRouteStops; ++s) {
    const int base = static_cast<int>(offsetof(RouteRecord, stops)) + 48 * s;
    const std::string q = idx("stops", s) + ".";
    const int g = L.begin_group(idx("stops", s), base, 48);
    FLD(L, StopSlot, base, q, location, Type::Text, g);
    FLD(L, StopSlot, base, q, drive_minutes, Type::I16, g);
    FLD(L, StopSlot, base, q, wait_minutes, Type::I16, g);
    FLD(L, StopSlot, base, q, stop_minutes, Type::I16, g);
    FLD(L, StopSlot, base, q, distance, Type::U16, g);
    FLD(L, StopSlot, base, q, actual_date, Type::I16, g);
    FLD(L, StopSlot, base, q, actual_arrival, Type::I16, g);
    FLD(L, StopSlot, base, q, actual_departure, Type::I16, g);
    FLD(L, StopSlot, base, q, actual_delivered, Type::I32, g);
    FLD(L, StopSlot, base, q, actual_picked_up, Type::I32, g);
    FLD(L, StopSlot, base, q, actual_odometer, Type::I32, g);
    FLD(L, StopSlot, base, q, stop_type, Type::Text, g);
    FLD(L, StopSlot, base, q, window_mark, Type::Char, g);
  }
  for (int t = 0; t < kRouteTrailers; ++t) {
    const int base = static_cast<int>(offsetof(RouteRecord, trailers)) + 12 * t;
    const std::string q = idx("trailers", t) + ".";
    const int g = L.begin_group(idx("trailers", t), base, 12);
    FLD(L, RouteTrailerSlot, base, q, trailer_id, Type::Text, g);
    FLD(L, RouteTrailerSlot, base, q, hook_slot, Type::U8, g);
    FLD(L, RouteTrailerSlot, base, q, drop_slot, Type::U8, g);
  }
  return L;
}

// The repeated parts have different element sizes: states takes one byte each, off_duty_by_day two
// and totals four. off_duty_by_day[19] therefore starts 38 bytes into its array.
Layout member_layout() {
  Layout L;
  const std::string p;
  FLD(L, RouteMemberRecord, 0, p, kind, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, route_id, Type::Text, -1);
  FLD(L, RouteMemberRecord, 0, p, status, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, dispatch_date, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, dispatch_time, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, on_duty_minutes, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, new_mark, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, delivered_at_last, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, long_pseudo_stop, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, ends_elsewhere, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, route_type, Type::Char, -1);
  FLD(L, RouteMemberRecord, 0, p, route_class, Type::Char, -1);
  for (int i = 0; i < 7; ++i)
    L.add(idx("states", i), static_cast<int>(offsetof(RouteMemberRecord, states)) + i, 1, Type::U8);
  FLD(L, RouteMemberRecord, 0, p, first_stop_location, Type::Text, -1);
  FLD(L, RouteMemberRecord, 0, p, time_total, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, drive_minutes, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, distance_total, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, customer_stops, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, weight, Type::I32, -1);
  FLD(L, RouteMemberRecord, 0, p, volume, Type::I32, -1);
  FLD(L, RouteMemberRecord, 0, p, pieces, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, pallets, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, first_shift_on_duty, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, last_shift_on_duty, Type::I16, -1);
  for (int i = 0; i < 20; ++i)
    L.add(idx("off_duty_by_day", i), static_cast<int>(offsetof(RouteMemberRecord, off_duty_by_day)) + 2 * i, 2, Type::I16);
  FLD(L, RouteMemberRecord, 0, p, window_slack, Type::I16, -1);
  FLD(L, RouteMemberRecord, 0, p, driver1, Type::Text, -1);
  FLD(L, RouteMemberRecord, 0, p, driver2, Type::Text, -1);
  FLD(L, RouteMemberRecord, 0, p, tractor, Type::Text, -1);
  FLD(L, RouteMemberRecord, 0, p, trailer, Type::Text, -1);
  for (int i = 0; i < 6; ++i)
    L.add(idx("totals", i), static_cast<int>(offsetof(RouteMemberRecord, totals)) + 4 * i, 4, Type::I32);
  return L;
}

// No field here belongs to a group, so setting one value never resets its neighbours.
Layout header_layout() {
  Layout L;
  const std::string p;
  FLD(L, EnvHeader, 0, p, key, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, version, Type::Text, -1);
  FLD(L, EnvHeader, 0, p, time_percent, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, company, Type::Text, -1);
  FLD(L, EnvHeader, 0, p, network_criterion, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, units, Type::U8, -1);
  FLD(L, EnvHeader, 0, p, min_trip_time, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, straight_line_deviation, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, zone_mix_limit, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, band1_distance, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, band2_distance, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, band1_speed, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, band2_speed, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, band3_speed, Type::I16, -1);
  for (int i = 0; i < 9; ++i)
    L.add(idx("link_type_speed", i), static_cast<int>(offsetof(EnvHeader, link_type_speed)) + 2 * i, 2, Type::I16);
  FLD(L, EnvHeader, 0, p, neighbourhood_path, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, window_engine_flag, Type::U8, -1);
  FLD(L, EnvHeader, 0, p, router_option, Type::U8, -1);
  FLD(L, EnvHeader, 0, p, label_picture, Type::Text, -1);
  FLD(L, EnvHeader, 0, p, include_wait, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, straight_to_hybrid, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, hybrid_to_network, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, zone_class, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, round_dispatch, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, round_arrival, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, round_dispatch_minutes, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, round_arrival_minutes, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, recalc_adjust_arrivals, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, recalc_reroute_breaks, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, recalc_first_am_pm, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, recalc_standard, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, auto_attach, Type::U8, -1);
  FLD(L, EnvHeader, 0, p, matrix_in_memory, Type::U8, -1);
  FLD(L, EnvHeader, 0, p, colour_set, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, cost_per_mile, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, cost_per_hour, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, include_breaks, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, include_layovers, Type::Char, -1);
  FLD(L, EnvHeader, 0, p, recalc_adjust_distances, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, recalc_soft_windows, Type::I16, -1);
  FLD(L, EnvHeader, 0, p, date_format, Type::Char, -1);
  return L;
}

const Layout* layout_of(char kind) {
  // Built once, on the first call, and kept until the program ends, so the pointers returned stay
  // valid. A kind without a layout gives null, which rec dump shows as plain bytes and rec put
  // refuses.
  static const Layout loc = location_layout(), index = index_layout(), node = node_layout(),
                      order = order_layout(), route = route_layout(), member = member_layout(),
                      header = header_layout();
  switch (kind) {
    case 'l': return &loc;
    case 'a': case 'b': return &index;
    case 'n': return &node;
    case 'o': return &order;
    case 'r': return &route;
    case 'm': return &member;
    case 'g': return &header;
    default: return nullptr;
  }
}

// ---- Values ---------------------------------------------------------------------------------

std::string show_bytes(const std::uint8_t* p, int n, bool quote) {
  std::string s = quote ? "\"" : "";
  for (int i = 0; i < n; ++i) {
    const std::uint8_t c = p[i];
    // The backslash and the quote are escaped too, as \x5C and \x22. The output is then
    // unambiguous, and unescape turns it back into the same bytes.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  if (quote) s += "\"";
  return s;
}

// Numbers are copied out with memcpy because a field may lie at an odd offset, where a direct 16-
// or 32-bit read is not allowed.
std::string show(const Field& f, const std::uint8_t* rec) {
  const std::uint8_t* p = rec + f.offset;
  switch (f.type) {
    case Type::Text: return show_bytes(p, f.width, true);
    case Type::Char: return "'" + show_bytes(p, 1, false) + "'";
    case Type::U8: return std::to_string(*p);
    case Type::I16: { std::int16_t v; std::memcpy(&v, p, 2); return std::to_string(v); }
    case Type::U16: { std::uint16_t v; std::memcpy(&v, p, 2); return std::to_string(v); }
    case Type::I32: { std::int32_t v; std::memcpy(&v, p, 4); return std::to_string(v); }
  }
  return "?";
}

// Text with \xHH escapes into bytes.
bool unescape(const std::string& v, std::string& out, std::string& err) {
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    // An escape needs four characters, such as \x41. A backslash without an x, or one too near the
    // end of the text, is kept as it stands.
    if (v[i] == '\\' && i + 3 < v.size() + 0 && v[i + 1] == 'x') {
      const std::string hex = v.substr(i + 2, 2);
      char* end = nullptr;
      const long b = std::strtol(hex.c_str(), &end, 16);
      if (hex.size() != 2 || *end != '\0') {
        err = "bad escape in \"" + v + "\"";
        return false;
      }
      out += static_cast<char>(b);
      // Together with the loop's own step this moves past the four characters of the escape.
      i += 3;
    } else {
      out += v[i];
    }
  }
  return true;
}

// Checks the value completely before it writes, so a refused value leaves the field as it was.
// Text is taken literally: quotes copied from a dump would become part of the field.
bool parse_into(const Field& f, const std::string& value, std::uint8_t* rec, std::string& err) {
  std::uint8_t* p = rec + f.offset;
  if (f.type == Type::Text || f.type == Type::Char) {
    std::string bytes;
    if (!unescape(value, bytes, err)) return false;
    // The limit applies to the bytes after unescaping, so \x41B counts as two characters.
    if (static_cast<int>(bytes.size()) > f.width) {
      err = f.name + " holds at most " + std::to_string(f.width) + " characters";
      return false;
    }
    std::memset(p, ' ', static_cast<std::size_t>(f.width));
    std::memcpy(p, bytes.data(), bytes.size());
    return true;
  }
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise make a
  // good number fail.
  errno = 0;
  // Base 0 accepts prefixes: 0x10 is 16, and 010 is octal, giving 8.
  const long long v = std::strtoll(value.c_str(), &end, 0);
  if (value.empty() || *end != '\0' || errno != 0) {
    err = f.name + ": \"" + value + "\" is not a number";
    return false;
  }
  long long lo = 0, hi = 0;
  switch (f.type) {
    case Type::U8: lo = 0; hi = 255; break;
    case Type::I16: lo = -32768; hi = 32767; break;
    case Type::U16: lo = 0; hi = 65535; break;
    case Type::I32: lo = INT32_MIN; hi = INT32_MAX; break;
    default: break;
  }
  if (v < lo || v > hi) {
    err = f.name + ": " + value + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi);
    return false;
  }
  if (f.type == Type::U8) *p = static_cast<std::uint8_t>(v);
  if (f.type == Type::I16 || f.type == Type::U16) {
    // Both 16-bit types can share this path because the conversion keeps the low 16 bits: -1 is
    // stored as 0xFFFF, which reads back as -1 in a signed field.
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
  if (f.type == Type::I32) {
    const auto w = static_cast<std::int32_t>(v);
    std::memcpy(p, &w, 4);
  }
  return true;
}

bool all_bytes(const std::uint8_t* p, int n, std::uint8_t b) {
  for (int i = 0; i < n; ++i)
    if (p[i] != b) return false;
  return true;
}

// Prints the fields of a record. With `defaults` (a new record of the kind, as rec put starts
// from) only the fields that differ from it are shown, and a last line counts the others.
void print_record(const Layout& L, const std::uint8_t* rec, char kind, const std::uint8_t* defaults = nullptr) {
  // The state is worked out at the first field of a group and reused for the rest, so the range is
  // scanned once and its unset line appears once.
  std::vector<int> group_state(L.groups.size(), -1);  // -1 unknown, 0 shown, 1 skipped
  int same = 0;
  for (const Field& f : L.fields) {
    // With a stop count of 3, sequence[0] to sequence[2] are shown. The entries beyond are passed
    // over without being added to the count in the last line.
    if (f.group == -2) {
      std::int16_t n;
      std::memcpy(&n, rec + offsetof(RouteRecord, stop_count), 2);
      const int i = f.offset - static_cast<int>(offsetof(RouteRecord, sequence));
      if (kind != 'r' || i >= n) continue;
    } else if (f.group >= 0) {
      int& st = group_state[static_cast<std::size_t>(f.group)];
      if (st < 0) {
        const Group& g = L.groups[static_cast<std::size_t>(f.group)];
        const std::uint8_t* p = rec + g.offset;
        // Free slots and unset sections (all 0xFF, or all blanks) are not spelled out.
        st = all_bytes(p, g.size, 0xFF) || all_bytes(p, g.size, ' ') ? 1 : 0;
        // A dump against defaults passes over unset groups in silence; the full dump names them,
        // so no part of the record disappears unmentioned.
        if (st == 1 && defaults == nullptr) std::printf("  %s: unset\n", g.name.c_str());
      }
      if (st == 1) continue;
    }
    // Compares the stored bytes, not the printed text, so any difference in padding shows the
    // field.
    if (defaults != nullptr && std::memcmp(rec + f.offset, defaults + f.offset, static_cast<std::size_t>(f.width)) == 0) {
      ++same;
      continue;
    }
    std::printf("  %s = %s\n", f.name.c_str(), show(f, rec).c_str());
  }
  if (same > 0) std::printf("  (%d more fields as a new record has them; --all shows every field)\n", same);
}

// ---- New-record values --------------------------------------------------------------------

void new_location(std::uint8_t* r) {
  auto& loc = *reinterpret_cast<LocationRecord*>(r);
  // Callers pass a zero-filled buffer, and an ID has to be blanks, not NUL bytes.
  std::memset(loc.id, ' ', sizeof loc.id);
  loc_init_record(loc);
}

void new_node(std::uint8_t* r) {
  // Blanks suit the texts and leave all link slots free. The coordinates must then be cleared,
  // since four blanks read as the number 538976288.
  std::memset(r, ' ', sizeof(NodeRecord));
  r[0] = 'n';
  auto& n = *reinterpret_cast<NodeRecord*>(r);
  n.longitude = n.latitude = 0;
}

void new_index(std::uint8_t* r, char kind) {
  std::memset(r, ' ', sizeof(CoordIndexRecord));
  r[0] = static_cast<std::uint8_t>(kind);
  auto& x = *reinterpret_cast<CoordIndexRecord*>(r);
  x.longitude = x.latitude = 0;
}

template <typename S>
void no_windows(S& s) {
  // Marks all eight window values as not given: -32768 for a date and -1 for a time. Zero is not
  // used, so a time of 0 stays distinct from no time.
  s.pickup_start_date = s.delivery_start_date = s.pickup_end_date = s.delivery_end_date = -32768;
  s.pickup_start_time = s.delivery_start_time = s.pickup_end_time = s.delivery_end_time = -1;
}

void new_order(std::uint8_t* r) {
  std::memset(r, ' ', sizeof(OrderRecord));
  ord_blank_record(*reinterpret_cast<OrderRecord*>(r));
}

void new_route(std::uint8_t* r) {
  std::memset(r, ' ', sizeof(RouteRecord));
  sch_blank_route(*reinterpret_cast<RouteRecord*>(r));
}

// A route slot or entry gets its new values the first time one of its fields is given: those
// the desk gives a stop or an order entry it adds, on the 0xFF fill of a free slot, so the bytes
// no field names (and the entry's texts when none is given) read as the desk's own would.
void new_route_group(std::uint8_t* r, const std::string& group) {
  auto& rt = *reinterpret_cast<RouteRecord*>(r);
  int i = -1;
  // sscanf takes the slot number from a name such as stops[3], and the range test keeps it inside
  // the array. A name that fits none of the three forms changes nothing.
  if (std::sscanf(group.c_str(), "stops[%d]", &i) == 1 && i >= 0 && i < kRouteStops) {
    StopSlot& s = rt.stops[i];
    // Must come first, as it overwrites the whole slot; the assignments after it then give the
    // named members their starting values.
    std::memset(&s, 0xFF, sizeof s);
    std::memset(s.location, ' ', sizeof s.location);
    s.drive_minutes = s.wait_minutes = s.stop_minutes = 0;
    s.distance = 0;
    s.actual_date = -32768;
    s.actual_arrival = s.actual_departure = -1;
    s.actual_delivered = s.actual_picked_up = s.actual_odometer = 0;
    std::memcpy(s.stop_type, "S ", 2);
    s.reserved38 = 0;
    std::memset(s.reserved40, ' ', sizeof s.reserved40);
  } else if (std::sscanf(group.c_str(), "orders[%d]", &i) == 1 && i >= 0 && i < kRouteOrders) {
    RouteOrderEntry& e = rt.orders[i];
    std::memset(&e, 0xFF, sizeof e);
    e.pickup_slot = e.delivery_slot = 0;
    std::memset(e.order_id, ' ', sizeof e.order_id);
    std::memset(e.order_class, ' ', sizeof e.order_class);
    e.weight = 0;
    e.volume = e.pieces = 0;
    e.pallets = 0;
    no_windows(e);
  } else if (std::sscanf(group.c_str(), "trailers[%d]", &i) == 1 && i >= 0 && i < kRouteTrailers) {
    // Unlike stops and order entries, a trailer slot is not refilled: bytes outside these three
    // members keep what sch_blank_route left there.
    RouteTrailerSlot& t = rt.trailers[i];
    std::memset(t.trailer_id, ' ', sizeof t.trailer_id);
    t.hook_slot = t.drop_slot = 0;
  }
}

// A link slot gets the values of a link the desk adds the first time one of its fields is given:
// numbers 0 and texts blank, so a slot given by its to-node and a few values holds no blanks
// read as numbers.
void new_node_group(std::uint8_t* r, const std::string& group) {
  int i = -1;
  if (std::sscanf(group.c_str(), "links[%d]", &i) != 1 || i < 0 || i >= kNodeLinkSlots) return;
  LinkSlot& s = reinterpret_cast<NodeRecord*>(r)->links[i];
  // The numbers are cleared after the blank fill because two blanks read as 8224, which would pass
  // for a real distance or speed.
  std::memset(&s, ' ', sizeof s);
  s.distance = s.state_cross = s.speed = s.toll = 0;
}

// A new record of a kind, as the desk and rec put start from; false for a kind without one.
bool new_record(char kind, std::uint8_t* rec) {
  // Writes a full record into the caller's buffer, which must be large enough for the kind. Both
  // callers allocate kRecStoredMax + 16 bytes.
  switch (kind) {
    case 'l': new_location(rec); return true;
    case 'n': new_node(rec); return true;
    case 'a': case 'b': new_index(rec, kind); return true;
    case 'o': new_order(rec); return true;
    case 'r': new_route(rec); return true;
    case 'm':
      std::memset(rec, ' ', sizeof(RouteMemberRecord));
      fil_route_header_defaults(*reinterpret_cast<RouteMemberRecord*>(rec));
      return true;
    case 'g': {
      // The header is filled in as a local object and then copied, so members that
      // env_header_defaults does not set are zero.
      EnvHeader h{};
      h.key = 'g';
      env_header_defaults(h);
      std::memcpy(rec, &h, sizeof h);
      return true;
    }
    default: return false;
  }
}

// What a stored record is compared with: a new record of its kind, whose route slots and
// entries and node link slots in use start as rec put starts them, so only what was set shows.
std::vector<std::uint8_t> defaults_for(char kind, const Layout& L, const std::uint8_t* rec) {
  // An empty result means there is nothing to compare with; the caller then passes null and all
  // fields are shown.
  std::vector<std::uint8_t> d(kRecStoredMax + 16, 0);
  if (!new_record(kind, d.data())) return {};
  if (kind == 'r' || kind == 'n') {
    // A used slot is compared with a freshly added one, not with a free one. A stop with 0 drive
    // minutes therefore does not list that field, though the free slot holds other bytes there.
    for (const Group& g : L.groups) {
      const std::uint8_t* p = rec + g.offset;
      if (all_bytes(p, g.size, 0xFF) || all_bytes(p, g.size, ' ')) continue;
      if (kind == 'r') new_route_group(d.data(), g.name);
      else new_node_group(d.data(), g.name);
    }
  }
  return d;
}

// ---- Commands -------------------------------------------------------------------------------

struct FileCloser {
  // Owned: closed when the object goes out of scope, which covers the early returns. Do not copy
  // the object, or the file is closed twice. Code that closes the file itself must set this to
  // null.
  KeyedFile* f;
  ~FileCloser() {
    if (f) kf_close(f);
  }
};

// The kind of a stored record, told by its key letter and the packing header it carries.
char kind_of_stored(const std::uint8_t* r, int len) {
  // Reads the 16-bit word at an offset, or gives -1 when the record ends before it. The words
  // compared below are positive, so a short record matches none of them.
  auto w_at = [&](int off) {
    if (len < off + 2) return -1;
    std::int16_t w;
    std::memcpy(&w, r + off, 2);
    return static_cast<int>(w);
  };
  // The header and the coordinate index records carry no packing word, so their key letter and
  // exact length decide.
  if (len == 168 && r[0] == 'g') return 'g';
  if ((r[0] == 'a' || r[0] == 'b') && len == 18) return static_cast<char>(r[0]);
  for (char k : {'l', 'n', 'm', 'd', 'k', 'i'}) {
    const RecordKind* rk = rec_kind(k);
    // The packing word counts the two-byte words from its own offset to the end of the unpacked
    // record. For a record of 120 bytes packed from offset 20 it would be (120 - 20) / 2 = 50. The
    // letter alone is not enough, since other records can start with it.
    if (r[0] == k && w_at(rk->pack_offset) == (rk->size - rk->pack_offset) / 2) return k;
  }
  // Orders and routes start with their ID instead of a kind letter, so they are told by the word
  // right after the key: 10 bytes for an order, 6 for a route.
  if (w_at(10) == 53) return 'o';
  if (w_at(6) == 6243) return 'r';
  return 0;
}

// The kind a record's key letter names when the record is not a sound one of it (too short,
// a packing header that does not fit): 0 when the letter names no typed kind. Parameter and
// command records have keys of their own letters; orders and routes upper-case IDs.
char damaged_kind_of(const std::uint8_t* r, int len) {
  // Called after kind_of_stored has found no match, so the letter is the only evidence left.
  // Calling it first would report sound records as damaged.
  if (len <= 0) return 0;
  for (char k : {'l', 'n', 'm', 'd', 'k', 'i', 'a', 'b', 'g'})
    if (r[0] == std::uint8_t(k)) return k;
  return 0;
}

// Shows the companion record; false when it is damaged.
bool show_companion(KeyedFile* f, char kind, const std::uint8_t* rec) {
  // The lookup uses a second handle so that it does not move the position from which cmd_dump
  // continues with kf_next. Without one, no companion is shown and nothing is counted as damaged.
  KeyedFile* dup = kf_duplicate(f);
  if (dup == nullptr) return true;
  // Holds the key on the way in and the record found on the way out, hence the size of a full
  // record.
  std::uint8_t key[kKfMaxRecord];
  int key_len = 9;
  const char companion = kind == 'l' ? 'a' : kind == 'n' ? 'b' : 'm';
  key[0] = static_cast<std::uint8_t>(companion);
  // A route has no kind letter, so its six ID characters start at byte 0 and the key is 1 + 6 = 7
  // bytes. Locations and nodes have the ID after the letter, which gives 1 + 8 = 9.
  if (kind == 'r') {
    std::memcpy(key + 1, rec, 6);
    key_len = 7;
  } else {
    std::memcpy(key + 1, rec + 1, 8);
  }
  const std::int16_t len = kf_read(dup, key, sizeof key, key_len, key_len);
  bool sound = true;
  if (len < 0) {
    std::printf("  companion '%c': read error\n", companion);
    sound = false;
  } else if (len == 0) {
    // A missing companion is reported but not treated as damage, so it does not change the result
    // of the dump.
    std::printf("  companion '%c': none\n", companion);
  } else if (companion == 'm') {
    std::printf("  companion 'm': member record, %d bytes stored (shown in its own place)\n", len);
  } else if (len == 18) {
    const auto& x = *reinterpret_cast<const CoordIndexRecord*>(key);
    std::printf("  companion '%c': longitude %d latitude %d\n", companion, x.longitude, x.latitude);
  } else {
    std::printf("  companion '%c': damaged, %d bytes\n", companion, len);
    sound = false;
  }
  kf_free_duplicate(dup);
  return sound;
}

// Goes through the file record by record: tell the kind, unpack a copy, print it against the
// defaults or in full. Damaged records are shown and counted without stopping the dump, and the
// command fails at the end if there were any.
int cmd_dump(const std::string& path, bool all) {
  FileCloser fc{kf_open_host(path.c_str(), kKfReadOnly)};
  if (fc.f == nullptr) return kvtool::fail("cannot open keyed file " + path);
  std::vector<std::uint8_t> buf(kKfMaxRecord + 16, 0);
  // Records are unpacked in this second buffer, so buf keeps the stored bytes and their length.
  std::vector<std::uint8_t> work(kKfMaxRecord + 16, 0);
  std::int16_t len = kf_read(fc.f, buf.data(), kKfMaxRecord, 0, 0);
  int count = 0, damaged = 0;
  while (len > 0) {
    ++count;
    const char kind = kind_of_stored(buf.data(), len);
    const char broken = kind == 0 ? damaged_kind_of(buf.data(), len) : 0;
    std::printf("record %d: %d bytes, key ", count, len);
    // Limited to the stored length, so a damaged record shorter than its key does not print bytes
    // left from the record before.
    const int key_show = std::min<int>(len, kind == 'o' ? 10 : kind == 'r' ? 6 : 9);
    std::printf("%s", show_bytes(buf.data(), key_show, true).c_str());
    const RecordKind* rk = kind ? rec_kind(kind) : nullptr;
    const Layout* L = kind ? layout_of(kind) : nullptr;
    if (broken != 0) {
      const RecordKind* bk = rec_kind(broken);
      // The length the kind should have, for the message: the size of the header struct, 18 for an
      // index record, the unpacked size for other known kinds, and 0 when none is known.
      const int want = broken == 'g' ? int(sizeof(EnvHeader)) : broken == 'a' || broken == 'b' ? 18 : bk ? bk->size : 0;
      std::printf(", kind '%c': damaged (%d bytes stored, not a record of %d bytes)\n  bytes = %s\n", broken, len,
                  want, show_bytes(buf.data(), len, true).c_str());
      ++damaged;
    } else if (kind == 'g') {
      std::printf(", environment header\n");
      const std::vector<std::uint8_t> d = all ? std::vector<std::uint8_t>() : defaults_for(kind, *L, buf.data());
      print_record(*L, buf.data(), kind, d.empty() ? nullptr : d.data());
    } else if (rk != nullptr) {
      std::copy(buf.begin(), buf.begin() + len, work.begin());
      if (!rec_unpack_stored(*rk, work.data(), work.size(), len)) {
        std::printf(", kind '%c': damaged (does not unpack to %d bytes)\n", kind, rk->size);
        ++damaged;
      } else if (L == nullptr) {
        std::printf(", kind '%c', %d bytes unpacked\n  bytes = %s\n", kind, rk->size,
                    show_bytes(work.data(), rk->size, true).c_str());
      } else {
        std::printf(", kind '%c'\n", kind);
        // With --all the vector stays empty and print_record gets null, its signal to show all
        // fields.
        const std::vector<std::uint8_t> d = all ? std::vector<std::uint8_t>() : defaults_for(kind, *L, work.data());
        print_record(*L, work.data(), kind, d.empty() ? nullptr : d.data());
        if ((kind == 'l' || kind == 'n' || kind == 'r') && !show_companion(fc.f, kind, work.data())) ++damaged;
      }
    } else {
      std::printf(", parameter or other record\n  bytes = %s\n", show_bytes(buf.data(), len, true).c_str());
    }
    len = kf_next(fc.f, buf.data(), kKfMaxRecord, 0);
  }
  // The loop ends with 0 after the last record and with a negative length on a read error. The
  // error is reported first, because a count of damaged records would suggest that the whole file
  // had been read.
  if (len < 0) return kvtool::fail("read error in " + path + " after record " + std::to_string(count));
  if (damaged > 0) return kvtool::fail(std::to_string(damaged) + " damaged record" + (damaged == 1 ? "" : "s") + " in " + path);
  return 0;
}

// Builds the record in memory from its starting values and the input lines, then opens the file
// for writing. A bad line therefore ends the command with the data file untouched, and a new file
// is not created for input that fails.
int cmd_put(const std::string& path, const std::string& kind_arg, const std::string& input) {
  if (kind_arg.size() != 1) return kvtool::fail("KIND is one letter: l a n b o r m");
  const char kind = kind_arg[0];
  const RecordKind* rk = rec_kind(kind);
  const Layout* L = layout_of(kind);
  // Kind g may lack a packing description because it is written directly with kf_write; the other
  // kinds go through rec_access and need one.
  if (L == nullptr || (rk == nullptr && kind != 'g'))
    return kvtool::fail(std::string("no field layout for kind '") + kind + "'; kinds: l a n b o r m g");

  std::vector<std::uint8_t> rec(kRecStoredMax + 16, 0);
  // The result needs no test: the kinds that have a layout also have starting values.
  new_record(kind, rec.data());
  // The environment header is changed in place: the fields not given keep their stored values
  // (its soft-window word, its strict-window byte), so the other settings are not reset.
  if (kind == 'g') {
    if (!std::filesystem::is_regular_file(path)) return kvtool::fail("no environment file " + path);
    // This handle lives in the inner block and is closed at its end, before the input is read and
    // before the file is opened again for writing.
    FileCloser rd{kf_open_host(path.c_str(), kKfReadOnly)};
    if (rd.f == nullptr) return kvtool::fail("cannot open keyed file " + path);
    std::vector<std::uint8_t> stored(kKfMaxRecord, 0);
    stored[0] = 'g';
    std::int16_t n = kf_read(rd.f, stored.data(), kKfMaxRecord, 1, 1);
    if (n > 0 && stored[0] != 'g') n = 0;  // a read at the key may land on the next record
    if (n < 0) return kvtool::fail("read error in " + path);
    // A header of the wrong size is refused, since writing over it would replace settings that
    // could not be read.
    if (n > 0 && n != int(sizeof(EnvHeader))) return kvtool::fail("the environment header of " + path + " is damaged");
    // When the file holds no header, the defaults from new_record stay and become the new header.
    if (n > 0) std::memcpy(rec.data(), stored.data(), sizeof(EnvHeader));
  }

  std::ifstream file;
  if (!input.empty() && input != "-") {
    std::error_code ec;
    // Some platforms let a stream open a directory and fail at the first read, so this is tested
    // beforehand to give a clear message.
    if (std::filesystem::is_directory(input, ec)) return kvtool::fail(input + " is a directory");
    file.open(input);
    if (!file) return kvtool::fail("cannot read " + input);
  }
  std::istream& in = input.empty() || input == "-" ? std::cin : file;
  std::vector<bool> touched(L->groups.size(), false);
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The first equals sign divides the line, so a value may contain more of them: comments=a=b
    // stores a=b.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return kvtool::fail("line " + std::to_string(line_no) + ": expected field=value");
    std::string name = line.substr(start, eq - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    // Blanks after the equals sign are kept, which lets a text begin with one; write id=ABC, not
    // id = ABC.
    const std::string value = line.substr(eq + 1);
    const Field* f = nullptr;
    for (const Field& cand : L->fields)
      if (cand.name == name) f = &cand;
    if (f == nullptr) return kvtool::fail("line " + std::to_string(line_no) + ": kind '" + kind + "' has no field " + name);
    if ((kind == 'r' || kind == 'n') && f->group >= 0 && !touched[static_cast<std::size_t>(f->group)]) {
      // A slot is reset once, before its first field. Resetting on each line would lose the
      // earlier ones: stops[0].distance=120 would be 0 again after stops[0].location is given.
      touched[static_cast<std::size_t>(f->group)] = true;
      const std::string& group = L->groups[static_cast<std::size_t>(f->group)].name;
      if (kind == 'r') new_route_group(rec.data(), group);
      else new_node_group(rec.data(), group);
    }
    std::string err;
    if (!parse_into(*f, value, rec.data(), err)) return kvtool::fail("line " + std::to_string(line_no) + ": " + err);
  }
  // A read error is no end of input: a half-read description must not be written.
  if (in.bad()) return kvtool::fail("cannot read " + (input.empty() ? std::string("the input") : input));

  if (!std::filesystem::exists(path)) {
    // A new data file gets the desk's page size: 1024 bytes for order files, 1536 otherwise.
    std::string ext = std::filesystem::path(path).extension().string();
    // Upper-cased first, so orders.ord gets the same page size as ORDERS.ORD.
    for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (kf_create_host(path.c_str(), ext == ".ORD" ? 1024 : 1536, 10) != 0)
      return kvtool::fail("cannot create keyed file " + path);
  }
  FileCloser fc{kf_open_host(path.c_str(), kKfNormal)};
  if (fc.f == nullptr) return kvtool::fail("cannot open keyed file " + path + " for writing");
  // Key lengths include the kind letter where there is one: 1 + 6 for a member record, 1 + 8 for
  // locations, nodes and index records. Orders (10) and routes (6) start with the ID itself.
  const int key_len = kind == 'o' ? 10 : kind == 'r' ? 6 : kind == 'm' ? 7 : 9;
  // The header has a one-byte key and is stored without packing, so all its bytes are written as
  // they stand.
  const std::int16_t r = kind == 'g' ? kf_write(fc.f, rec.data(), 1, int(sizeof(EnvHeader)))
                                     : rec_access(kind, 'w', fc.f, rec.data(), key_len, 0);
  if (r == kRecReadOnly) return kvtool::fail("records of kind '" + kind_arg + "' are read-only in this edition");
  if (r != 0) return kvtool::fail("writing the record failed (" + std::to_string(r) + ")");
  // Closed by hand because a failed close must be reported, which the destructor cannot do.
  // Setting the pointer to null afterwards keeps the destructor from closing the file a second
  // time.
  const std::int16_t c = kf_close(fc.f);
  fc.f = nullptr;
  if (c != 0) return kvtool::fail("closing " + path + " failed");
  return 0;
}

int run(const kvtool::Args& a) {
  if (a.size() == 2 && a[0] == "dump") return cmd_dump(a[1], false);
  // The option may stand before or after the file name, and the other argument is taken as the
  // file.
  if (a.size() == 3 && a[0] == "dump" && (a[1] == "--all" || a[2] == "--all"))
    return cmd_dump(a[1] == "--all" ? a[2] : a[1], true);
  // A missing INPUT is passed as an empty string, which cmd_put treats like "-" and reads from
  // standard input.
  if ((a.size() == 3 || a.size() == 4) && a[0] == "put") return cmd_put(a[1], a[2], a.size() == 4 ? a[3] : "");
  return kvtool::fail("usage: kvtool rec dump FILE [--all] | kvtool rec put FILE KIND [INPUT]");
}

}  // namespace

KVTOOL_GROUP(rec, "rec",
             "rec dump FILE [--all]       records of a data file, decoded by kind: the fields that\n"
             "                            differ from a new record of the kind, or all of them\n"
             "rec put FILE KIND [INPUT]   write a record of kind l a n b o r m from field=value lines;\n"
             "                            kind g sets fields of the environment header, such as\n"
             "                            recalc_soft_windows (word 152) and window_engine_flag (87)",
             run);
