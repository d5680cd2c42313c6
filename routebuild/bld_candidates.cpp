/*
 * Turns the plotted orders into a sorted list of candidates for route building. For each order
 * that passes the zone filter it reads the order record, the location to serve and the default
 * record of that location's type, then condenses windows, trailers and service time into one
 * BuildCandidate. The plotted-order table and the browse list run in parallel, so one index must
 * mean the same order in both. Sorting compares raw bytes, and the table's frequencies and routed
 * counts are added afterwards through the saved index.
 */
#include "routebuild/bld_candidates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "locations/loc_record.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/rte_route_select.h"
#include "shell/browse_list.h"
#include "shell/field_format.h"

namespace {

constexpr int kNoon = 720;

// The key is 9 bytes, the kind 'l' followed by the 8-character id. A failed read clears
// app_status, so a missing location is an ordinary outcome for the caller and leaves no error
// behind.
bool read_location(const char* id8, LocationRecord& l) {
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  if (rec_access('l', 'r', env_state().file, &l, 9, 9) > 0) return true;
  app_status() = 0;
  return false;
}

// The first trailer entry holds a type.
bool has_trailers(const RouteClassSection& s) {
  const char c = s.trailer_types[0][0];
  // Blank, zero and 0xFF all mark an empty entry. The cast matters where char is signed, since
  // 0xFF would otherwise compare as -1.
  return c != ' ' && c != '\0' && static_cast<std::uint8_t>(c) != 0xFF;
}

// Copies up to the first empty entry. Three bytes go into each four-byte slot, and the zero
// already in a fresh candidate ends the text.
void copy_trailers(const RouteClassSection& s, BuildCandidate& c) {
  for (int i = 0; i < kBldTrailerTypes; ++i) {
    const char t = s.trailer_types[i][0];
    if (t == ' ' || t == '\0' || static_cast<std::uint8_t>(t) == 0xFF) break;
    std::memcpy(c.trailer_types[i], s.trailer_types[i], 3);
  }
}

}  // namespace

void bld_hours_text(std::int32_t minutes, char* out, int width) {
  char buf[24];
  const std::int64_t m = minutes;
  // The sign is removed in 64 bits because the lowest 32-bit value has no positive counterpart.
  // For example, -90 becomes "-1:30". The caller's buffer needs width + 1 bytes.
  const std::int64_t a = m < 0 ? -m : m;
  std::snprintf(buf, sizeof buf, "%s%lld:%02lld", m < 0 ? "-" : "", static_cast<long long>(a / 60),
                static_cast<long long>(a % 60));
  const int n = int(std::strlen(buf));
  std::memset(out, ' ', std::size_t(width));
  if (minutes != 0) {
    if (n > width) std::memset(out, '*', std::size_t(width));
    else std::memcpy(out + (width - n), buf, std::size_t(n));
  }
  out[width] = '\0';
}

char bld_frequency_class(std::int16_t f) {
  if (f > 3) return 'A';
  if (f == 3) return 'B';
  if (f == 2) return 'C';
  if (f >= 0) return 'D';
  return 'E';
}

bool bld_weekly_window_summary(const RouteClassSection& s, BuildCandidate& c) {
  std::memset(c.weekdays, '-', 7);
  c.weekdays[7] = '\0';
  std::int32_t total = 0, am = 0, pm = 0;
  for (const LocationWindow& w : s.windows) {
    // A negative opening time ends the list, so windows behind it are not read.
    if (w.open < 0) break;
    int d = 0;
    for (int k = 0; k < 7; ++k) {
      if (w.days[k] == 0xFF) continue;
      ++d;
      c.weekdays[k] = 'X';
    }
    // The products are those of 16-bit arithmetic, the sums 32-bit.
    const auto times = [d](std::int32_t span) { return std::int32_t(std::int16_t(span * d)); };
    total += times(std::int32_t{w.close} - w.open);
    // A window across noon is split there. For 480 to 1020 on five days, total is 2700, am 240 * 5
    // = 1200 and pm 300 * 5 = 1500.
    if (w.close <= kNoon) {
      am += times(std::int32_t{w.close} - w.open);
    } else if (w.open >= kNoon) {
      pm += times(std::int32_t{w.close} - w.open);
    } else {
      am += times(kNoon - std::int32_t{w.open});
      pm += times(std::int32_t{w.close} - kNoon);
    }
  }
  if (total <= 0) return false;
  bld_hours_text(total, c.hours, 6);
  // Adding half the total rounds to the nearest percent: (120000 + 1350) / 2700 gives 44, and the
  // afternoon gives 56.
  c.am_share = std::int16_t((am * 100 + total / 2) / total);
  c.pm_share = std::int16_t((pm * 100 + total / 2) / total);
  return true;
}

std::vector<BuildCandidate> bld_build_candidates() {
  std::vector<BuildCandidate> out;
  const PlottedOrderTable& t = map_state().orders;
  const RecordList* list = browse_state().order_list.get();
  KeyedFile* orders = env_state().order_file;
  if (list == nullptr || list->ids == nullptr || orders == nullptr) return out;
  const int class_index = rte_router_route_class();
  // Each id takes 10 bytes, so the smaller of the two lengths keeps the index inside both the
  // table and the id list.
  const int n = std::min<int>({std::clamp<int>(t.count, 0, kPlottedOrdersMax), list->ids_used / 10});
  auto order = std::make_unique<OrderRecord>();
  auto l = std::make_unique<LocationRecord>();
  auto defaults = std::make_unique<LocationRecord>();
  for (int i = 0; i < n && t.points[i][0] != 255; ++i) {
    if (t.zone_filter[0] != '*' && std::memcmp(t.zone_codes[i], t.zone_filter, 3) != 0) continue;
    std::memset(order.get(), ' ', sizeof(OrderRecord));
    std::memcpy(order->id, list->ids + 10 * i, 10);
    if (rec_access('o', 'r', orders, order.get(), 10, 10) <= 0) {
      app_status() = 0;
      continue;
    }
    if (!read_location(order->destination, *l)) continue;
    // A destination of type DOM is replaced by the order's origin, read into the same record, so
    // everything below describes the origin.
    if (std::memcmp(l->type, "DOM", 3) == 0 && !read_location(order->origin, *l)) continue;
    char defaults_id[8] = {'*', l->type[0], l->type[1], l->type[2], ' ', ' ', ' ', ' '};
    const bool have_defaults = read_location(defaults_id, *defaults);

    BuildCandidate c;
    c.frequency_class = bld_frequency_class(order->frequency);
    c.plotted = std::int16_t(i);
    std::memcpy(c.location, l->id, 8);
    char label[24];
    loc_label_text(*l, label);
    std::memcpy(c.label, label, 8);
    const int rc = std::clamp(class_index, 0, 8);
    // The second call starts the weekday marks afresh. If neither section has open time, the hours
    // remain zero bytes and sort ahead of any text.
    if (!bld_weekly_window_summary(l->route_class[rc], c) && have_defaults)
      bld_weekly_window_summary(defaults->route_class[rc], c);
    if (has_trailers(l->route_class[rc])) copy_trailers(l->route_class[rc], c);
    else if (have_defaults && has_trailers(defaults->route_class[rc])) copy_trailers(defaults->route_class[rc], c);
    const std::int32_t service = bld_order_service_minutes(l->id, order->order_class, order->weight, order->volume,
                                                           order->pieces, order->pallets, rc);
    fld_format_signed_hm(fld_sat16(service), c.service, 5);
    c.service[5] = '\0';
    out.push_back(c);
  }
  // Right-aligned hours compare correctly as bytes because a blank sorts before a digit, so "
  // 45:00" precedes "168:00". The key spans the first 16 bytes of the struct, so moving or
  // resizing those members changes the order.
  std::stable_sort(out.begin(), out.end(), [](const BuildCandidate& a, const BuildCandidate& b) {
    return std::memcmp(&a.frequency_class, &b.frequency_class, 16) < 0;
  });
  const bool routes = env_state().route_file != nullptr;
  // Sorting has moved the candidates, so c.plotted is what leads back to each one's table row.
  // Without a route file or a usage entry, routed stays 0.
  for (BuildCandidate& c : out) {
    c.frequency = t.frequencies[c.plotted];
    if (routes && std::size_t(c.plotted) < t.usage.size()) c.routed = t.usage[std::size_t(c.plotted)];
  }
  return out;
}
