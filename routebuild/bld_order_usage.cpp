/*
 * Counts how often the routes of a file hold each plotted order, and turns an order's quantities
 * into service minutes at a location. The count reads through the route file once and looks up
 * each used order entry in an index built from the ID list; the map's plotted order table receives
 * the result. The minutes start from a handling rate and its unit, found for the location and
 * class, which are then applied to the matching quantity.
 */
#include "routebuild/bld_order_usage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "mapview/map_state.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "routes/route_services.h"
#include "schedule/sch_time.h"
#include "schedule/windows_setup.h"
#include "shell/browse_list.h"

void bld_count_order_usage_in(KeyedFile* route_file, const char* ids, int count, std::vector<std::int16_t>& usage) {
  count = std::max(count, 0);
  usage.assign(static_cast<std::size_t>(count), 0);
  if (route_file == nullptr || ids == nullptr || count == 0) return;
  // The first place of each ID, so that every route entry costs one lookup.
  std::unordered_map<std::string_view, int> first;
  // The keys are views into ids, not copies, so that buffer must stay unchanged until the scan
  // ends. emplace keeps the first place of a repeated ID.
  first.reserve(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) first.emplace(std::string_view(ids + 10 * i, 10), i);
  auto route = std::make_unique<RouteRecord>();
  std::memset(route.get(), ' ', sizeof *route);
  for (std::int16_t rc = rec_access('r', 'r', route_file, route.get(), 0, 0); rc > 0;
       rc = rec_access('r', 'n', route_file, route.get(), 0, 0)) {
    for (const RouteOrderEntry& e : route->orders) {
      // A free entry holds no order, so the ID left in it must not be counted.
      if (e.pickup_slot == kRteFree) continue;
      const auto at = first.find(std::string_view(e.order_id, 10));
      if (at != first.end() && usage[static_cast<std::size_t>(at->second)] < INT16_MAX) {
        ++usage[static_cast<std::size_t>(at->second)];
      }
    }
  }
}

void bld_count_order_usage() {
  PlottedOrderTable& t = map_state().orders;
  const RecordList* list = browse_state().order_list.get();
  // Bounded by the table and by the whole IDs in the list: 45 characters used give 4 orders, even
  // when the table counts 6.
  int n = std::clamp<int>(t.count, 0, kPlottedOrdersMax);
  if (list == nullptr || list->ids == nullptr) n = 0;
  else n = std::min(n, std::max<int>(list->ids_used, 0) / 10);
  bld_count_order_usage_in(env_state().route_file, n > 0 ? list->ids : nullptr, n, t.usage);
  // One count per plotted order, also for the orders the list no longer names.
  t.usage.resize(static_cast<std::size_t>(std::clamp<int>(t.count, 0, kPlottedOrdersMax)), 0);
  if (t.usage.empty()) t.usage.reserve(1);
}

std::int32_t bld_rate_per_hour(std::int16_t rate, int kind, std::int32_t weight, std::uint16_t volume,
                               std::uint16_t pieces, std::int16_t pallets) {
  const std::uint32_t r = static_cast<std::uint16_t>(rate);
  if (r == 0) return 0;
  // Half the rate is added before the division, which rounds to the nearest minute: 1000 at 700 an
  // hour gives (60000 + 350) / 700 = 86.
  std::int64_t q = 0;
  switch (kind) {
    case 0: q = weight; break;
    case 1: q = volume; break;
    case 2: q = pieces; break;
    case 3: q = pallets; break;
    default: return 0;
  }
  // Both divisions truncate; the product is taken in 64 bits, since a weight above 35.7 million
  // does not fit 32 bits times 60, and the minutes are held to what 32 bits keep.
  const std::int64_t minutes = (q * 60 + std::int64_t{r / 2}) / std::int64_t{r};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, INT32_MIN, INT32_MAX));
}

std::int32_t bld_order_service_minutes(const char* location8, const char* class3, std::int32_t weight,
                                       std::uint16_t volume, std::uint16_t pieces, std::int16_t pallets,
                                       int class_index) {
  LocationRecord l;
  if (location8 == nullptr || !sch_read_location(location8, l)) return 0;
  std::int16_t rate = 0;
  // 0xFF is no quantity kind, so a lookup that sets nothing ends in 0 minutes.
  std::uint8_t unit = 0xFF;
  sch_class_service_rate(class3, l, rate, unit, class_index);
  return bld_rate_per_hour(rate, unit, weight, volume, pieces, pallets);
}
