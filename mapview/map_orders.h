// Plotted orders: the table of order positions the order layer draws, either the pending orders
// of the order list (at their delivery location, or their origin for a pick-up) or the orders
// on the routes of the route list, with orders at one location stacked upward; the order label
// under a click; and the highlight of one plotted order for the route-building screens.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mapview/view.h"

struct RecordList;
struct OrderRecord;

inline constexpr int kPlottedOrdersMax = 2400;
// The x of the entry after the last; the count says where the table ends, the mark is kept for
// the readers that look for it.
inline constexpr std::int32_t kPlotEndMark = 255;

// The saved screen under the highlighted order, put back before the next highlight.
struct OrderHighlight {
  std::vector<std::uint8_t> picture;
  std::int16_t x = 0, y = 0;  // top-left corner of the saved rectangle
  bool shown = false;
};

struct PlottedOrderTable {
  std::int32_t points[kPlottedOrdersMax + 1][2] = {};  // world x, y; room for the end mark
  char location_ids[kPlottedOrdersMax][8] = {};
  char route_ids[kPlottedOrdersMax][6] = {};           // routed orders
  std::int16_t frequencies[kPlottedOrdersMax] = {};    // pending orders, at least 1
  char zone_codes[kPlottedOrdersMax][3] = {};          // pending orders, current zone class
  // '0' all, '1' the current order, '2' the orders of the order list, '3' none, '4' the current
  // order added.
  char mode = '0';
  std::int16_t rebuild = 1;
  std::int16_t count = 0;
  std::int16_t label_kind = 40;                        // the order layer's labels, 40 none
  std::int16_t hit = -1;                               // the last label pick
  char zone_filter[3] = {'*', '*', '*'};               // route building's zone filter
  std::vector<std::int16_t> usage;                     // routes holding each order; empty: not counted
  std::vector<std::uint8_t> zone_totals;               // the order zone summary's totals block
  std::unique_ptr<OrderHighlight> highlight;
};

// Rebuilds the table from the order file (pending orders) or the route file (routed orders,
// mode '0' only) when `rebuild` is set, and clears the table's rebuild flag once it was built
// (with its file not open, or a status pending, the flag stays for a later redraw). Returns 0.
int map_plot_orders(RecordList& list, PlottedOrderTable& table, std::int16_t rebuild, char mode,
                    const ViewExtent& view, std::int16_t ignored);
// What the redraw does before it draws: the table brought up to date with its own flag and mode.
void map_plot_orders_for_redraw(const ViewExtent& view);

// For each position: 0 when no earlier position has the same location, else the number of the
// nearest earlier one with it plus 1.
void map_number_duplicate_ids(std::vector<std::int16_t>& out);
// The screen point of a position's label anchor: left of its location by the order symbol's
// width and lifted one symbol height for each order before it at that location.
void map_order_anchor(std::int32_t fx, std::int32_t fy, const ViewExtent& view, std::int16_t w, std::int16_t h,
                      int position, std::int16_t duplicate, std::int64_t& ax, std::int64_t& ay);
// The position whose label anchor is nearest to the click by |dx| + |dy|, below the symbol's
// width plus height; -1 for none. Also kept as the table's hit index.
int map_order_label_at(const ViewExtent& view, std::int16_t x, std::int16_t y, std::int16_t& position);
// Highlights a plotted order (the previous highlight put back first), shows " Click MOUSE to
// return to box... ", waits for a click and brings the status line back.
void map_highlight_order(int position);

// The label text of an order for a label kind: 41 ID, 49 destination, 50 frequency, 51 weight,
// 52 volume, 53 pieces, 54 pallets (tenths, one decimal); empty for 40 or any other kind.
void map_order_label_text(const OrderRecord& o, std::int16_t kind, char out[16]);
// Where an order's label goes for an anchor: ending 2 pixels left of the symbol and with its
// baseline 2 pixels below it. False when it would start left of the screen or lie past its
// bottom.
bool map_order_label_place(std::int64_t ax, std::int64_t ay, std::int16_t text_width, std::int16_t& left,
                           std::int16_t& baseline);
// The label of the order at a position, drawn without a box in `colour` over what is there.
void map_draw_order_label(const char* text, std::int16_t left, std::int16_t baseline, std::int16_t colour);

// The order plotted at a position, read for its label: from the order file for pending orders,
// from its entry in the route it was plotted from for routed orders. False when there is none.
bool map_read_plotted_order(int position, OrderRecord& o);

// The order layer: the plotted orders in view, stacked, with their labels.
void map_draw_orders(const ViewExtent& view, std::int16_t w, std::int16_t h);
