// Order > Zone Information: the plotted orders of the zone filter's zone with their kind,
// frequency and quantities, and the zone's totals weighted by frequency; from the list the
// orders are reviewed, highlighted on the map, the zone changed, or the listed orders sent to the
// router.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kBldZoneSummaryHelp = 45;
inline constexpr int kBldOrderInfo = 30;

struct ZoneOrderNode {
  char order_id[10] = {};
  char kind = 'P';           // 'D' from a domicile, else 'P'
  std::int16_t frequency = 1;  // at least 1
  std::int32_t weight = 0, volume = 0, pieces = 0;
  std::int16_t plotted = 0;  // index in the plotted-order table
};

// The zone's totals (apart from the zone totals a drawn zone gives).
struct ZoneSummaryTotals {
  std::int32_t weight = 0, volume = 0, pieces = 0;  // each times the order's frequency
  std::int16_t frequency1 = 0, frequency2 = 0, frequency3 = 0;  // orders of frequency <= 1, 2, 3
};

// Order > Zone Information: 0 when the dispatcher leaves.
int bld_order_zone_summary();
// The zone's orders in plotting order, and their totals into `totals` (zeroed first).
std::vector<ZoneOrderNode> bld_load_zone_orders(const char* zone3, ZoneSummaryTotals& totals);
// The screen: 0 or 1 leave, 12 zone changed, or the router request's 1.
int bld_zone_summary_screen(const ZoneSummaryTotals& totals, std::vector<ZoneOrderNode>& list);
// The order editor over the listed orders, on row `row`.
void bld_edit_zone_orders(int row, const std::vector<ZoneOrderNode>& list);
// The plotted index of row `row` (the last row's when the list is shorter), -1 for an empty list.
int bld_zone_order_plotted_index(int row, const std::vector<ZoneOrderNode>& list);
