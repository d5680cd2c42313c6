/*
 * Keeps the table of orders plotted on the map and turns it into symbols, labels and click
 * targets. A redraw first fills the table when its rebuild flag is set, from the order file for
 * pending orders or from the listed routes for routed ones. Drawing, hit testing and highlighting
 * then work from that table, each computing the same stacked anchor, so a click finds the symbol
 * where it was drawn. Position n of the table and entry n of the browse list's ID array are the
 * same order, and code that changes one must keep the other in step.
 */
#include "mapview/map_orders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_draw.h"
#include "mapview/map_icons.h"
#include "mapview/map_labels.h"
#include "mapview/map_markers.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "routes/route_services.h"
#include "shell/browse_list.h"
#include "shell/dlg_mouse.h"

namespace {

constexpr int kOrderIdLength = 10;
constexpr char kHighlightPrompt[] = " Click MOUSE to return to box... ";

PlottedOrderTable& table() { return map_state().orders; }

// A nonzero toggle word selects the pending orders, zero the routed ones. Plotting, reading and
// drawing all ask here, so after a switch the table must be rebuilt before its positions fit the
// new source.
bool pending_source() { return grenv::word(env_state().grenv, grenv::kDisplayToggle) != 0; }

// Only the count and the first end mark change. Old entries and the list's IDs stay in memory, so
// readers must stop at the count.
void clear(PlottedOrderTable& t) {
  t.count = 0;
  t.points[0][0] = kPlotEndMark;
  t.points[0][1] = 0;
}

// The nine-byte key is the kind letter followed by the eight-byte ID. The result is false when the
// environment file is not open or the read gives nothing.
bool read_location(const char* id8, LocationRecord& l) {
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  return env_state().file != nullptr && rec_access('l', 'r', env_state().file, &l, 9, 9) > 0;
}

// The record is blanked before the ID is copied in, so id10 must not point into o.
bool read_order(const char* id10, OrderRecord& o) {
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, id10, kOrderIdLength);
  KeyedFile* f = env_state().order_file;
  return f != nullptr && rec_access('o', 'r', f, &o, kOrderIdLength, kOrderIdLength) > 0;
}

bool domicile(const LocationRecord& l) { return std::memcmp(l.type, "DOM", 3) == 0; }

// The class is clamped to 0 to 4, so a stray setting still selects an existing zone. The pointer
// leads into l and lasts no longer than that record.
const char* zone_of(const LocationRecord& l) {
  const int c = std::clamp<int>(env_state().zone_class, 0, 4);
  return l.zone_class[c].zone;
}

// Position i of the table from an order: at its destination, or its origin for a pick-up (an
// order whose destination is a domicile). An order whose location cannot be read stays at (0, 0).
void add_pending(PlottedOrderTable& t, int i, const OrderRecord& o) {
  // Defaults go in first, so the early return below still leaves a complete entry in place of
  // values from an older plotting.
  t.points[i][0] = t.points[i][1] = 0;
  // This writes row i + 1, so the points array needs one row more than the highest number of
  // orders.
  t.points[i + 1][0] = kPlotEndMark;
  std::memset(t.location_ids[i], ' ', 8);
  std::memset(t.zone_codes[i], ' ', 3);
  std::memset(t.route_ids[i], ' ', 6);
  t.frequencies[i] = 1;
  LocationRecord l;
  bool read = read_location(o.destination, l);
  // The second read replaces the domicile in l with the origin. An order from B to domicile D is
  // therefore plotted at B, with B's zone and ID.
  if (read && domicile(l)) read = read_location(o.origin, l);
  if (!read) return;
  t.frequencies[i] = std::max<std::int16_t>(o.frequency, 1);
  std::memcpy(t.zone_codes[i], zone_of(l), 3);
  t.points[i][0] = l.longitude;
  t.points[i][1] = l.latitude;
  std::memcpy(t.location_ids[i], l.id, 8);
}

// Gives the number of orders that fit both the ID array and the table: 2400 bytes at 10 per ID
// allow 240, or the table's maximum if that is lower. Without an array, or with IDs shorter than
// ten characters, the room is 0, which keeps every copy into the array within bounds.
int id_room(const RecordList& list) {
  if (list.ids == nullptr || list.id_len < kOrderIdLength) return 0;
  return std::min(list.ids_capacity / list.id_len, kPlottedOrdersMax);
}

// Each plotting returns whether it built the table; the rebuild flag stays set until one did.
bool plot_pending(RecordList& list, PlottedOrderTable& t, char mode) {
  if (env_state().order_file == nullptr) {
    clear(t);
    return false;
  }
  OrderRecord o;
  const int room = id_room(list);
  int n = t.count;
  // Mode '0' takes the whole file, '1' the order at the list's key, '2' the IDs already listed,
  // '3' nothing, and '4' adds the key's order to those plotted.
  switch (mode) {
    case '0':
      // A pending status leaves the old table as it is and the rebuild flag set, so a later redraw
      // tries again.
      if (app_status() != 0) return false;
      n = 0;
      std::memset(&o, ' ', sizeof o);
      for (std::int16_t rc = rec_access('o', 'r', env_state().order_file, &o, 0, 0); rc > 0 && n < room;
           rc = rec_access('o', 'n', env_state().order_file, &o, 0, 0)) {
        add_pending(t, n, o);
        std::memcpy(list.ids + n * list.id_len, o.id, kOrderIdLength);
        ++n;
      }
      break;
    case '1':
      n = 0;
      if (list.key != nullptr && room > 0 && read_order(list.key, o)) {
        add_pending(t, 0, o);
        std::memcpy(list.ids, o.id, kOrderIdLength);
        n = 1;
      }
      break;
    case '2': {
      const int ids = std::min<int>(list.id_len > 0 ? list.ids_used / list.id_len : 0, room);
      n = 0;
      for (int i = 0; i < ids; ++i) {
        const char* id = list.ids + i * list.id_len;
        // Unreadable orders drop out and the later ones close up. With three ten-byte IDs and the
        // second unreadable, the third moves to position 1 and ids_used ends at 20. Since n never
        // passes i, no ID is overwritten before it has been read.
        if (!read_order(id, o)) continue;
        add_pending(t, n, o);
        // Position n of the table is the order at position n of the ID array.
        if (n != i) std::memmove(list.ids + n * list.id_len, id, static_cast<std::size_t>(list.id_len));
        ++n;
      }
      break;
    }
    case '3': n = 0; break;
    case '4':
      n = std::clamp<int>(t.count, 0, room);
      if (n < room && list.key != nullptr && read_order(list.key, o)) {
        add_pending(t, n, o);
        std::memcpy(list.ids + n * list.id_len, o.id, kOrderIdLength);
        ++n;
      }
      break;
    default: return false;
  }
  t.count = static_cast<std::int16_t>(n);
  // Needed for an empty result, where add_pending has written no mark.
  t.points[n][0] = kPlotEndMark;
  // ids_used counts bytes, not orders.
  if (list.ids != nullptr) list.ids_used = static_cast<std::int16_t>(n * list.id_len);
  if (mode == '1') list.mode = 0;
  if (mode == '2' && list.mode != 2) list.mode = 1;
  return true;
}

// Goes through the route list's IDs, reads each route and plots its order entries until the room
// is used up. Only mode '0' builds; other modes leave the table alone while a route file is open.
bool plot_routed(RecordList& list, PlottedOrderTable& t, char mode) {
  KeyedFile* routes = env_state().route_file;
  const RecordList* route_list = map_state().route_list;
  if (routes == nullptr) {
    // No pending order stays on the map while routed ones are shown and no route file is open.
    clear(t);
    return false;
  }
  if (mode != '0' || app_status() != 0) return false;
  const int room = id_room(list);
  int n = 0;
  auto r = std::make_unique<RouteRecord>();
  // With no usable route list the count is 0. The table then comes out empty but still counts as
  // built, so the rebuild flag is cleared.
  const int listed = route_list != nullptr && route_list->ids != nullptr && route_list->id_len >= 6
                         ? route_list->ids_used / route_list->id_len
                         : 0;
  for (int k = 0; k < listed && n < room; ++k) {
    std::memset(r.get(), ' ', sizeof *r);
    std::memcpy(r->id, route_list->ids + k * route_list->id_len, 6);
    if (rec_access('r', 'r', routes, r.get(), 6, 6) <= 0) continue;
    for (const RouteOrderEntry& e : r->orders) {
      if (n >= room) break;
      // A pickup slot of 0xFF or an ID that starts with a blank or a null marks an unused entry.
      if (e.pickup_slot == 0xFF || e.order_id[0] == ' ' || e.order_id[0] == '\0') continue;
      std::memcpy(list.ids + n * list.id_len, e.order_id, kOrderIdLength);
      t.points[n][0] = t.points[n][1] = 0;
      std::memset(t.location_ids[n], ' ', 8);
      std::memset(t.zone_codes[n], ' ', 3);
      t.frequencies[n] = 1;
      std::memcpy(t.route_ids[n], r->id, 6);
      LocationRecord l;
      const std::uint8_t d = e.delivery_slot, p = e.pickup_slot;
      // Slots come from the record and are checked against kRouteStops before they index the
      // stops. An order picked up at stop 0 and delivered at stop 1 is plotted at stop 1, unless
      // that is a domicile; then stop 0 is used.
      bool read = d < kRouteStops && read_location(r->stops[d].location, l);
      if (read && domicile(l)) read = p < kRouteStops && read_location(r->stops[p].location, l);
      if (read) {
        t.points[n][0] = l.longitude;
        t.points[n][1] = l.latitude;
        std::memcpy(t.location_ids[n], l.id, 8);
      }
      // The order keeps its position even when its location could not be read, because its ID is
      // already in the list at n.
      ++n;
    }
  }
  t.count = static_cast<std::int16_t>(n);
  t.points[n][0] = kPlotEndMark;
  if (list.ids != nullptr) list.ids_used = static_cast<std::int16_t>(n * list.id_len);
  return true;
}

// map_icon_size gives the height first; this hands the pair back as width, then height.
void symbol_size(std::int16_t& w, std::int16_t& h) {
  std::int16_t ih = 0, iw = 0;
  map_icon_size(map_state().icons.order.get(), ih, iw);
  w = iw, h = ih;
}

}  // namespace

// Writes the text for one label kind; an unknown kind gives an empty string, which the drawing
// skips. Numbers are clamped to their field width, so they fit the 16 bytes.
void map_order_label_text(const OrderRecord& o, std::int16_t kind, char out[16]) {
  out[0] = '\0';
  switch (kind) {
    case 41: std::memcpy(out, o.id, 10), out[10] = '\0'; break;
    case 49: std::memcpy(out, o.destination, 8), out[8] = '\0'; break;
    case 50: std::snprintf(out, 16, "%1d", std::clamp<int>(o.frequency, 0, 9)); break;
    case 51: std::snprintf(out, 16, "%6d", std::clamp<std::int32_t>(o.weight, -99999, 999999)); break;
    case 52: std::snprintf(out, 16, "%5u", std::min<unsigned>(o.volume, 99999)); break;
    case 53: std::snprintf(out, 16, "%5u", std::min<unsigned>(o.pieces, 99999)); break;
    case 54: {
      // Tenths shown with their decimal, five characters at most (999.9 pallets).
      const int tenths = std::clamp<int>(o.pallets, -999, 9999);
      // The sign is split off because whole would lose it for small values: -5 gives 0 and 5,
      // shown as "-0.5", while 25 gives "2.5".
      const int whole = (tenths < 0 ? -tenths : tenths) / 10, part = (tenths < 0 ? -tenths : tenths) % 10;
      char text[12];
      std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", whole, part);
      std::snprintf(out, 16, "%5s", text);
      break;
    }
    default: break;
  }
  // Only trailing blanks go: an ID loses its padding, while a weight of 100 stays "   100" and
  // keeps its column.
  txt_rtrim(out, static_cast<int>(std::strlen(out)));
}

// Puts the text left of the symbol, ending two pixels before it. For an anchor at (283, 166), a 16
// by 16 symbol and text 24 wide, the right end is 273, left is 249 and the baseline 176. When the
// text would start off the screen or lie too far above or below it, the result is false and both
// outputs keep their old values.
bool map_order_label_place(std::int64_t ax, std::int64_t ay, std::int16_t text_width, std::int16_t& left,
                           std::int16_t& baseline) {
  const MapState& m = map_state();
  std::int16_t sw = 0, sh = 0;
  symbol_size(sw, sh);
  const std::int64_t right = ax - sw / 2 - 2, below = ay - sh / 2 + sh + 2;
  const std::int64_t l = right - text_width;
  if (l < 0 || l > m.device_w || below > m.device_h + 16 || below < -16) return false;
  left = static_cast<std::int16_t>(l);
  baseline = static_cast<std::int16_t>(below);
  return true;
}

void map_draw_order_label(const char* text, std::int16_t left, std::int16_t baseline, std::int16_t colour) {
  // The boxed-text drawing writes one pixel right of and above the point it is given.
  map_draw_boxed_text(text, static_cast<std::int16_t>(left - 1), static_cast<std::int16_t>(baseline + 1), -1, colour);
}

// Returns 0 whether or not a table was built; the caller learns that from t.rebuild, which is
// cleared only on success.
int map_plot_orders(RecordList& list, PlottedOrderTable& t, std::int16_t rebuild, char mode, const ViewExtent&,
                    std::int16_t) {
  if (rebuild == 0) return 0;
  // A table that could not be built yet (its file not open, a status pending) is built by the
  // first redraw that can.
  if (pending_source() ? plot_pending(list, t, mode) : plot_routed(list, t, mode)) t.rebuild = 0;
  return 0;
}

// Without a browse list nothing is built and the flag stays set for a later call.
void map_plot_orders_for_redraw(const ViewExtent& view) {
  PlottedOrderTable& t = table();
  RecordList* list = browse_state().order_list.get();
  if (list == nullptr || t.rebuild == 0) return;
  map_plot_orders(*list, t, t.rebuild, t.mode, view, 0);
}

// Locations A, A, B, A give 0, 1, 0, 2. Orders whose location could not be read share the blank ID
// and are numbered together.
void map_number_duplicate_ids(std::vector<std::int16_t>& out) {
  const PlottedOrderTable& t = table();
  const int n = std::clamp<int>(t.count, 0, kPlottedOrdersMax);
  out.assign(static_cast<std::size_t>(n), 0);
  // The nearest earlier position with the same location has one number less: the number is the
  // count of earlier positions at that location.
  std::unordered_map<std::string, std::int16_t> seen;
  seen.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::int16_t& c = seen[std::string(t.location_ids[i], 8)];
    out[static_cast<std::size_t>(i)] = c;
    ++c;
  }
}

// Gives the point of an order's symbol: one symbol width and a pixel left of its location, raised
// by a symbol height and a pixel per earlier order there. With a 16 by 16 symbol at (300, 200),
// the third order sits at (283, 166). The position must be within the table, as it is not checked
// here.
void map_order_anchor(std::int32_t fx, std::int32_t fy, const ViewExtent& view, std::int16_t w, std::int16_t h,
                      int position, std::int16_t duplicate, std::int64_t& ax, std::int64_t& ay) {
  const PlottedOrderTable& t = table();
  std::int16_t sw = 0, sh = 0;
  symbol_size(sw, sh);
  const MapScreenPoint p = map_screen_point(fx, fy, w, h, view, t.points[position][0], t.points[position][1]);
  ax = p.x - sw - 1;
  ay = p.y - std::int64_t{sh + 1} * duplicate;
}

int map_order_label_at(const ViewExtent& view, std::int16_t x, std::int16_t y, std::int16_t& position) {
  PlottedOrderTable& t = table();
  const MapState& m = map_state();
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, view, fx, fy);
  std::int16_t sw = 0, sh = 0;
  symbol_size(sw, sh);
  // The distance is the horizontal plus the vertical offset and must be below this limit. For a 16
  // by 16 symbol, 31 is a hit and 32 is not. On a tie the earlier order wins.
  std::int64_t best = sw + sh;
  int found = -1;
  for (int i = 0; i < static_cast<int>(dup.size()); ++i) {
    if (app_break_flag() != 0) break;
    if (!map_in_view(view, t.points[i][0], t.points[i][1])) continue;
    std::int64_t ax = 0, ay = 0;
    map_order_anchor(fx, fy, view, m.device_w, m.device_h, i, dup[static_cast<std::size_t>(i)], ax, ay);
    const std::int64_t d = (y > ay ? y - ay : ay - y) + (x > ax ? x - ax : ax - x);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  position = static_cast<std::int16_t>(found);
  // The hit is stored on a miss too, as -1, so no older hit remains.
  t.hit = position;
  return found;
}

// Marks one order with a filled bar and waits for a click. The bar stays after the return; the
// next call that marks an order in view takes it off. A position outside the table or the view
// draws nothing but still prompts and waits.
void map_highlight_order(int position) {
  PlottedOrderTable& t = table();
  MapState& m = map_state();
  dlg_mouse_hide();
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  if (position >= 0 && position < static_cast<int>(dup.size()) &&
      map_in_view(m.view, t.points[position][0], t.points[position][1])) {
    if (t.highlight != nullptr && t.highlight->shown) {
      const OrderHighlight& old = *t.highlight;
      // The old bar must go before the new area is saved, or an overlapping save would contain
      // part of it.
      gk_restore_rect(old.x, old.y, old.picture.data(), old.picture.size(), gk::kPutCopy);
      t.highlight->shown = false;
    } else if (t.highlight == nullptr) {
      t.highlight = std::make_unique<OrderHighlight>();
    }
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    std::int64_t ax = 0, ay = 0;
    map_order_anchor(fx, fy, m.view, m.device_w, m.device_h, position, dup[static_cast<std::size_t>(position)], ax, ay);
    std::int16_t w = 0, h = 0;
    symbol_size(w, h);
    // An order in view can still have its anchor far above the screen when many are stacked, so
    // the values are limited before they are narrowed to 16 bits.
    const auto x = static_cast<std::int16_t>(std::clamp<std::int64_t>(ax, -1000, m.device_w + 1000));
    const auto y = static_cast<std::int16_t>(std::clamp<std::int64_t>(ay, -1000, m.device_h + 1000));
    const std::int16_t colour = m.colors.background > 9 ? 1 : 15;
    OrderHighlight& hl = *t.highlight;
    // The saved area is one pixel larger on each side than the bar. For x 283 and a width of 16 it
    // spans 270 to 296, the bar 271 to 295.
    const auto x1 = static_cast<std::int16_t>(x - w / 2 - 5), y1 = static_cast<std::int16_t>(y - h / 2 - 5);
    const auto x2 = static_cast<std::int16_t>(x + w / 2 + 5), y2 = static_cast<std::int16_t>(y + h / 2 + 5);
    hl.picture.assign(map_rect_save_size(x1, y1, x2, y2), 0);
    if (gk_save_rect(x1, y1, x2, y2, hl.picture.data(), hl.picture.size()) == 0) {
      hl.x = x1, hl.y = y1;
      // Set only once the area has been saved, so a later restore has a picture to put back.
      hl.shown = true;
    }
    gk_set_color(colour);
    gk_fill_bar(static_cast<gk_word>(x - w / 2 - 4), static_cast<gk_word>(y - h / 2 - 4),
                static_cast<gk_word>(x + w / 2 + 4), static_cast<gk_word>(y + h / 2 + 4));
  }
  if (m.hooks.status_prompt) m.hooks.status_prompt(kHighlightPrompt);
  dlg_mouse_show();
  int cx = 0, cy = 0;
  dlg_wait_click(&cx, &cy);
  if (m.hooks.status_refresh) m.hooks.status_refresh();
}

// Reads the order at a table position, from the order file when pending or through the routes when
// routed. IDs must be exactly ten bytes apart, and the position must lie within both the table and
// the listed IDs.
bool map_read_plotted_order(int position, OrderRecord& o) {
  const PlottedOrderTable& t = table();
  const RecordList* list = browse_state().order_list.get();
  if (list == nullptr || list->ids == nullptr || list->id_len != kOrderIdLength) return false;
  const int plotted = std::min<int>(std::clamp<int>(t.count, 0, kPlottedOrdersMax), list->ids_used / list->id_len);
  if (position < 0 || position >= plotted) return false;
  const char* id = list->ids + position * kOrderIdLength;
  if (pending_source()) return read_order(id, o);
  std::memset(&o, ' ', sizeof o);
  std::memcpy(o.id, id, kOrderIdLength);
  const RoutedOrderView v{list->ids, t.route_ids[0], plotted, t.route_ids[0], plotted};
  return rte_find_order_in_routes(o, v, env_state().route_file) == 1;
}

void map_draw_orders(const ViewExtent& view, std::int16_t w, std::int16_t h) {
  MapState& m = map_state();
  const PlottedOrderTable& t = table();
  if (t.count <= 0) return;
  if ((pending_source() ? env_state().order_file : env_state().route_file) == nullptr) return;
  const RecordList* list = browse_state().order_list.get();
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  std::int16_t sw = 0, sh = 0;
  symbol_size(sw, sh);
  const Icon* icon = m.icons.order.get();
  for (int i = 0; i < static_cast<int>(dup.size()); ++i) {
    // Input is polled before each order, so a break can end a long drawing early.
    if (auto poll = m.hooks.poll_input) poll();
    if (app_break_flag() != 0) break;
    if (!map_in_view(view, t.points[i][0], t.points[i][1])) continue;
    std::int64_t ax = 0, ay = 0;
    map_order_anchor(fx, fy, view, w, h, i, dup[static_cast<std::size_t>(i)], ax, ay);
    // Anchors far outside the screen are skipped, which also keeps the narrowing casts below in
    // range.
    if (ax < -kMapClipFrame || ax > w + kMapClipFrame || ay < -kMapClipFrame || ay > h + kMapClipFrame) continue;
    if (icon == nullptr) gk_set_color(m.colors.label_text);
    map_draw_icon(icon, static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay));
    // The symbol is already drawn; from here on, each skip costs the order only its label.
    if (list == nullptr || list->ids == nullptr || list->id_len < kOrderIdLength) continue;
    if (i >= list->ids_used / list->id_len) continue;
    const char* id = list->ids + i * list->id_len;
    if (id[0] == ' ' || id[0] == '\0') continue;
    // The label being erased is left out, so the redraw brings back what lay beneath it.
    if (m.erasers.order && std::memcmp(m.erasers.order_id, id, kOrderIdLength) == 0) continue;
    // An order labelled by a click keeps its own kind, whatever the layer's is.
    std::int16_t kind = t.label_kind;
    map_label_list('g', 'o', id, &kind);
    if (kind == kNoLabel) continue;
    OrderRecord o;
    if (pending_source()) {
      if (!read_order(id, o)) continue;
    } else {
      // A routed order's values are those of its entry in the order file when it is there.
      if (!read_order(id, o)) {
        // Zeros are needed because blanks read as numbers are not zero: two blank bytes make 8224.
        // The destination stays blank, so a destination label comes out empty and is skipped.
        std::memset(&o, ' ', sizeof o);
        std::memcpy(o.id, id, kOrderIdLength);
        o.weight = 0, o.volume = o.pieces = 0, o.pallets = 0, o.frequency = 0;
      }
    }
    char text[16];
    map_order_label_text(o, kind, text);
    if (text[0] == '\0') continue;
    std::int16_t tw = 0, th = 0, left = 0, baseline = 0;
    gk_text_extent(text, tw, th);
    if (!map_order_label_place(ax, ay, tw, left, baseline)) continue;
    map_draw_order_label(text, left, baseline, m.colors.label_text);
  }
}
