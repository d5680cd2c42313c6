/*
 * Lists the plotted orders of one zone, or of all zones, and lets the dispatcher act on them.
 * bld_order_zone_summary drives a loop: the loader reads the order records and sums them, the
 * screen shows the result, and a changed zone sends control back for a fresh load. Each row keeps
 * its order's index in the plotted-order table, so a row chosen on the screen can be found again
 * on the map. That table and the browse order list must run in parallel, entry i of one belonging
 * to ID i of the other.
 */
#include "routebuild/bld_zone_summary.h"
#include "routebuild/bld_router_request.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ui/zon_tools.h"
#include "mapview/map_orders.h"
#include "mapview/map_state.h"
#include "orders/ui/ord_list.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/env_file.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "routebuild/bld_route_building.h"
#include "routes/ui/route_editor.h"
#include "schedule/sch_time.h"
#include "shell/browse_list.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

namespace {

constexpr int kRowsShown = 8, kRowWidth = 47;

// The addition is done in 64 bits, so a large quantity times its frequency does not wrap before
// fld_sat32 brings the sum back to 32.
std::int32_t add32(std::int32_t a, std::int64_t b) { return fld_sat32(std::int64_t{a} + b); }

std::string number(std::int32_t v, int width) { return bld_number(v, 0, width); }

// A count after its legend, left-justified in three columns.
std::string left(int v) {
  // Clamped first because the resize alone would cut a longer number to a wrong one: 1200 shows as
  // 999, not as 120.
  std::string s = std::to_string(std::clamp(v, 0, 999));
  s.resize(3, ' ');
  return s;
}

std::vector<kit::ListColumn> columns() {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  // The widths of the numeric columns repeat those given to number() in bld_zone_summary_screen,
  // and the order is that of the cells filled there, so a column has to be changed in both places
  // and in the heading line.
  return {col(0, 10, true), col(12, 1, false), col(16, 3, false), col(22, 7, false), col(32, 6, false),
          col(41, 6, false)};
}

// True tells the screen loop to skip the button's action and run the form again, which keeps the
// row lookups away from an empty list.
bool empty_note(const std::vector<ZoneOrderNode>& list) {
  if (!list.empty()) return false;
  dlg_note(1, kMsgNothingToShow, kMsgListEmpty);
  return true;
}

bool text(FormRecord* r, int row, int col, const std::string& s) {
  return frm_printf(r, "@p[%d,%d]%s", std::int16_t(row), std::int16_t(col), dlg_form_literal(s, false));
}

}  // namespace

std::vector<ZoneOrderNode> bld_load_zone_orders(const char* zone3, ZoneSummaryTotals& t) {
  t = ZoneSummaryTotals{};
  std::vector<ZoneOrderNode> out;
  const PlottedOrderTable& p = map_state().orders;
  const RecordList* ids = browse_state().order_list.get();
  KeyedFile* orders = env_state().order_file;
  if (ids == nullptr || ids->ids == nullptr || orders == nullptr) return out;
  // ids_used counts bytes, ten to an ID, so 40 used bytes are 4 orders. The smaller of the two
  // counts keeps index i inside both the table and the list.
  const int n = std::min<int>(std::clamp<int>(p.count, 0, kPlottedOrdersMax), ids->ids_used / 10);
  auto o = std::make_unique<OrderRecord>();
  LocationRecord origin;
  // A first coordinate of 255 ends the walk early, whatever the count says.
  for (int i = 0; i < n && p.points[i][0] != 255; ++i) {
    // A filter beginning with '*' takes every zone; otherwise all three characters must match.
    if (zone3[0] != '*' && std::memcmp(p.zone_codes[i], zone3, 3) != 0) continue;
    std::memset(o.get(), ' ', sizeof(OrderRecord));
    std::memcpy(o->id, ids->ids + 10 * i, 10);
    // An order that cannot be read is left out of the list and the totals, and the status is
    // cleared so that the miss does not linger after the load.
    if (rec_access('o', 'r', orders, o.get(), 10, 10) <= 0) {
      app_status() = 0;
      continue;
    }
    if (!sch_read_location(o->origin, origin)) continue;
    ZoneOrderNode z;
    std::memcpy(z.order_id, o->id, 10);
    z.kind = std::memcmp(origin.type, "DOM", 3) == 0 ? 'D' : 'P';
    // Held to at least 1 so that an order of frequency 0 still adds its quantities once to the
    // totals below.
    z.frequency = std::max<std::int16_t>(o->frequency, 1);
    z.weight = o->weight, z.volume = o->volume, z.pieces = o->pieces;
    // Rows and table indexes part once orders are skipped: with plotted orders 0 and 3 in the
    // zone, row 1 carries index 3.
    z.plotted = std::int16_t(i);
    out.push_back(z);
    t.weight = add32(t.weight, std::int64_t{z.weight} * z.frequency);
    t.volume = add32(t.volume, std::int64_t{z.volume} * z.frequency);
    t.pieces = add32(t.pieces, std::int64_t{z.pieces} * z.frequency);
    // An order above frequency 3 enters none of the counts, though its quantities are in the
    // totals: a weight of 50 at frequency 5 has added 250.
    if (z.frequency <= 1) ++t.frequency1;
    else if (z.frequency == 2) ++t.frequency2;
    else if (z.frequency == 3) ++t.frequency3;
  }
  return out;
}

int bld_zone_order_plotted_index(int row, const std::vector<ZoneOrderNode>& list) {
  if (list.empty()) return -1;
  return list[std::size_t(std::clamp<int>(row, 0, int(list.size()) - 1))].plotted;
}

void bld_edit_zone_orders(int row, const std::vector<ZoneOrderNode>& list) {
  if (list.empty()) return;
  auto buffer = std::make_unique<OrderRecord>();
  std::memset(buffer.get(), ' ', sizeof(OrderRecord));
  // Room for every listed order, so that Next and Prev reach them all.
  auto ids = app_new_record_list('o', 10, 0, env_state().order_file, std::int16_t(std::clamp<std::size_t>(list.size(), 1, kPlottedOrdersMax)));
  // Record and key both point into the buffer, which is declared before the list and so outlives
  // it.
  ids->record = buffer.get();
  ids->key = reinterpret_cast<char*>(buffer.get());
  int n = 0;
  for (const ZoneOrderNode& z : list) {
    if (ids->ids_used + 10 > ids->ids_capacity) break;
    std::memcpy(ids->ids + ids->ids_used, z.order_id, 10);
    ids->ids_used = std::int16_t(ids->ids_used + 10);
    ++n;
  }
  ids->mode = kListOnlyMarked;
  // n is below the list's size when the capacity stopped the loop, so the row is held to the
  // orders really copied. The ID goes into the buffer because that is the list's key.
  std::memcpy(buffer->id, list[std::size_t(std::clamp(row, 0, n - 1))].order_id, 10);
  ord_edit_order(*ids);
}

int bld_zone_summary_screen(const ZoneSummaryTotals& t, std::vector<ZoneOrderNode>& list) {
  auto grid = std::make_unique<kit::ListWin>(columns(), kRowsShown, kRowWidth);
  rte_page_grid_colours(*grid);
  for (const ZoneOrderNode& z : list) {
    kit::ListRow r = grid->blank_row();
    r.cells[0] = std::string(z.order_id, 10);
    r.cells[1] = std::string(1, z.kind);
    r.cells[2] = number(z.frequency, 3);
    r.cells[3] = number(z.weight, 7);
    r.cells[4] = number(z.volume, 6);
    r.cells[5] = number(z.pieces, 6);
    grid->data.push_back(r);
  }
  // Taken before the grid is moved into the form, which owns it from then on. The pointer serves
  // to read the current row and is valid only while the form lives.
  kit::ListWin* g = grid.get();
  FormPtr form(frm_menu_new());
  FormRecord* r = form.get();
  if (r == nullptr) return 0;
  const char* zone = map_state().orders.zone_filter;
  const std::string title =
      zone[0] == '*' ? " Order Zone Summary [ALL] " : " Order Zone Summary [" + std::string(zone, 3) + "] ";
  // Building stops at the first piece that fails, and the screen then returns 0. A button's quoted
  // number is the code the loop below compares, so "30" has to agree with kBldOrderInfo.
  const bool ok =
      text(r, 0, 0, " Order ID   P/D Freq    Weight   Volume   Pieces") &&
      frm_printf(r, "@p[1,0]@f{ordlist}b[]", nullptr, nullptr, std::move(grid)) &&
      text(r, 11, 0, "F1-" + left(t.frequency1) + " F2-" + left(t.frequency2) + " F3-" + left(t.frequency3)) &&
      text(r, 11, 21, number(t.weight, 9)) && text(r, 11, 31, number(t.volume, 8)) &&
      text(r, 11, 40, number(t.pieces, 8)) &&
      rte_page_button(r, 13, 0, "  Done  ", 2, "Exit Order Zoning Function", "0") &&
      rte_page_button(r, 13, 10, " Ord Info ", 1, "Review Order Information", "30") &&
      rte_page_button(r, 13, 21, " Hilite ", 1, "Locate Selected Order on Screen", "253") &&
      rte_page_button(r, 13, 31, " Router ", 1, "Route Zoned Orders Only", "252") &&
      rte_page_button(r, 13, 41, "  Zone  ", 2, "Select a different Zone", "12");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, title.c_str(), 14, 49, kBldZoneSummaryHelp);
  r->special_keys = [](kit::Form& f, std::uint16_t k) {
    return bld_alt_keys(f, k, {{'D', kBldDone}, {'O', kBldOrderInfo}, {'H', kBldHilite}, {'R', kBldToRouter},
                               {'Z', kBldZone}});
  };
  r->current = r->find("ordlist");
  int result = 0;
  for (;;) {
    const int code = kit::form_run(*r);
    const int row = g->cur;
    if (code == kBldDone || code == 1) {
      result = code;
      break;
    }
    if (code == kBldOrderInfo) {
      if (empty_note(list)) continue;
      // Hidden while the order editor is up; the next turn of the loop runs the same form again
      // with its rows unchanged.
      kit::form_hide(*r);
      bld_edit_zone_orders(row, list);
    } else if (code == kBldHilite) {
      if (empty_note(list)) continue;
      kit::form_hide(*r);
      map_highlight_order(bld_zone_order_plotted_index(row, list));
    } else if (code == kBldToRouter) {
      if (empty_note(list)) continue;
      if (bld_router_request(list) == 1) {
        result = 1;
        break;
      }
    } else if (code == kBldZone) {
      kit::form_hide(*r);
      // Only a changed zone ends the screen here, because the rows and totals were built for the
      // old one.
      if (bld_zone_changed()) {
        result = kBldZone;
        break;
      }
    }
  }
  kit::form_close(*r);
  return result;
}

int bld_order_zone_summary() {
  ZoneSummaryTotals t;
  std::vector<ZoneOrderNode> list = bld_load_zone_orders(map_state().orders.zone_filter, t);
  int result = bld_zone_summary_screen(t, list);
  // The screen builds its rows once per call, so each zone change needs a new load and a new
  // screen. Any other result ends the loop.
  while (result == kBldZone) {
    list = bld_load_zone_orders(map_state().orders.zone_filter, t);
    result = bld_zone_summary_screen(t, list);
  }
  bld_release_building_buffers();
  return result;
}
