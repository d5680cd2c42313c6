/*
 * Runs the page that lists a route's stops with their orders and lets the user view, add, delete,
 * move, split and edit them. The list rows and row_entry are built in step from the working route,
 * so a row number leads back to its order entry, or to -1 where the row stands for no single
 * order. Cell edits go straight into the route through the exit check, which also adjusts the
 * totals. Add, Delete, Move and Split end the form with a code, and the main loop carries them
 * out, recounts where needed and refills the list. Move, Split and Delete work on the marked rows,
 * Add and View on the selected one.
 */
#include "routes/ui/order_summary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ctb_table.h"
#include "locations/ui/ctb_windows.h"
#include "mapview/map_state.h"
#include "orders/ui/ord_classes.h"
#include "orders/ui/ord_list.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/edition.h"
#include "records/rec_shared.h"
#include "routes/route_add_order.h"
#include "routes/route_load.h"
#include "routes/route_orders.h"
#include "routes/route_services.h"
#include "routes/ui/route_redraw.h"
#include "routes/ui/rte_add_order_dialog.h"
#include "routes/ui/rte_order_move.h"
#include "routes/ui/rte_order_split.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"

namespace {

constexpr int kRowsShown = 16;
// The last column starts at 63 and is one character wide, so the grid needs 64.
constexpr int kRowWidth = 64;
constexpr std::int16_t kMsgEntriesFull = 306, kMsgSeveralMarked = 410, kMsgNotOnFirstRow = 740;
constexpr std::int16_t kMsgNoOrderHere = 129, kMsgRowToOrder = 7132, kMsgAddNoRow = 7133, kMsgDeleteNoRow = 7134;
constexpr std::int16_t kMsgNotAnOrderRow = 7135, kMsgViewNoRow = 7136, kMsgNoneMarked = 7137;
constexpr std::int16_t kMsgNoOrderInRow = 7139, kMsgConfirmDelete = 7621;
constexpr std::int16_t kMsgIdInRoute = 7202;

// Keeps a damaged stop count from sending the row loop past the record's stop positions.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// Width must not exceed the 24 characters of the buffer. The string is cut by length, not at a
// terminator. Decimals only places the point: a value of 125 with one decimal reads 12.5.
std::string number(std::int32_t value, int decimals, int width) {
  char buf[24];
  fld_format_fixed(value, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

// Unused bytes in a record can be 0xFF or zero, and both must show as blanks. The cast matters
// where char is signed, because 0xFF would then compare as -1.
std::string text_of(const char* p, std::size_t n) {
  std::string s(p, n);
  for (char& c : s)
    if (static_cast<unsigned char>(c) == 0xFF || c == '\0') c = ' ';
  return s;
}

// The order of the columns must match the kOc constants, which index both these settings and the
// cells of each row. The positions line up with the heading text printed in build. The first three
// columns are for display only.
std::vector<kit::ListColumn> order_columns(const std::string& classes) {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  std::vector<kit::ListColumn> cols = {col(1, 2, false), col(4, 8, false),  col(14, 3, false), col(18, 10, true),
                                       col(29, 3, true), col(35, 6, true),  col(43, 5, true),  col(50, 5, true),
                                       col(56, 5, true), col(63, 1, true)};
  cols[kOcOrder].format = "U";
  cols[kOcClass].kind = kit::CellKind::Pick;
  cols[kOcClass].choices = classes;
  for (int c : {kOcWeight, kOcVolume, kOcPieces}) cols[std::size_t(c)].kind = kit::CellKind::Number;
  cols[kOcPallets].kind = kit::CellKind::Number;
  cols[kOcPallets].decimals = 1;
  cols[kOcSplit].kind = kit::CellKind::Pick;
  cols[kOcSplit].choices = "Primary,Secondary,N/A";
  return cols;
}

// Cuts or pads the text so that a cell keeps the width its blank row gave it. The exit check later
// takes the cell's size as the field width, so a cell of another length would be read and written
// back wrongly.
void put(kit::ListRow& row, int c, const std::string& text) {
  std::string& cell = row.cells[std::size_t(c)];
  const std::size_t width = cell.size();
  cell = text.substr(0, width);
  cell.resize(width, ' ');
}

// The widths 6, 5, 5 and 5 are those of the four quantity columns. Only pallets carry a decimal.
void put_quantities(kit::ListRow& row, std::int32_t w, std::int32_t v, std::int32_t p, std::int32_t pal) {
  put(row, kOcWeight, number(w, 0, 6));
  put(row, kOcVolume, number(v, 0, 5));
  put(row, kOcPieces, number(p, 0, 5));
  put(row, kOcPallets, number(pal, 1, 5));
}

// A split mark other than P or S shows as a blank.
void put_order(kit::ListRow& row, const char* label, const RouteOrderEntry& e) {
  put(row, kOcLabel, label);
  put(row, kOcOrder, text_of(e.order_id, 10));
  put(row, kOcClass, text_of(e.order_class, 3));
  put_quantities(row, e.weight, e.volume, e.pieces, e.pallets);
  put(row, kOcSplit, e.split_mark == 'P' || e.split_mark == 'S' ? std::string(1, e.split_mark) : " ");
}

// The entries of one of the index's lists, in its order; a damaged list ends where it would
// loop or leave the record.
template <class Fn>
void each_in_list(std::uint8_t head, const std::uint8_t* next, Fn fn) {
  int guard = 0;
  // The next link is read after fn returns, so fn must not relink the entry it is given.
  for (std::uint8_t e = head; e < kRouteOrders && guard < kRouteOrders; e = next[e], ++guard) fn(int(e));
}

}  // namespace

// Counts afresh from the entries, so it can be called after any change. A 'B' order counts only as
// a pickup and a 'D' order only as a delivery, while any other kind counts as both: one of each
// gives 2 deliveries and 2 pickups.
void rte_order_summary_init(const RouteRecord& route, RteOrderTotals& t) {
  t = RteOrderTotals{};
  std::int32_t pallets = 0;
  for (const RouteOrderEntry& e : route.orders) {
    if (!rte_entry_in_use(e.pickup_slot)) continue;
    ctb_add_order_quantities(e, &t.weight, &t.volume, &t.pieces, &pallets);
    const char kind = rte_order_kind(route, e);
    if (kind != 'B') ++t.deliveries;
    if (kind != 'D') ++t.pickups;
  }
  // The route's pallet load where its class has one; the plain sum otherwise.
  constexpr std::int32_t kNoLoad = INT32_MIN;
  // Starting from a value no real load has tells a route whose load is 0 from one for which no
  // load was set.
  std::int32_t load = kNoLoad;
  rte_route_load_profile(route, load);
  t.pallets = load != kNoLoad ? load : pallets;
}

// Each push to the list is matched by a push to row_entry. The two must stay the same length,
// since marks and edits find their order by row number.
void rte_order_summary_fill(const RouteRecord& route, kit::ListWin& list, std::vector<int>& row_entry) {
  StopOrderIndex ix;
  rte_build_stop_order_index(route, ix);
  list.data.clear();
  row_entry.clear();
  const int n = stops_of(route);
  // Counts only the "S " stops, starting at 0, so LU and other stops between them do not use up a
  // number.
  int regular = -1;
  for (int p = 0; p < n; ++p) {
    kit::ListRow row = list.blank_row();
    const std::uint8_t slot = rte_slot_at(route, p);
    // An empty position still gets a blank row of its own, with no order behind it.
    if (slot == kRteFree) {
      list.data.push_back(std::move(row));
      row_entry.push_back(-1);
      continue;
    }
    const StopSlot& s = route.stops[slot];
    if (rte_stop_is(s, "S ")) {
      char code[3] = {' ', ' ', '\0'};
      fil_stop_code_text(route, ++regular, code, 2, p);
      put(row, kOcSn, std::string(code, 2));
      put(row, kOcLocation, text_of(s.location, 8));
    } else if (rte_stop_is(s, "LU")) {
      put(row, kOcSn, "LU");
      put(row, kOcLocation, text_of(s.location, 8));
    } else {
      put(row, kOcSn, text_of(s.stop_type, 2));
    }
    const bool last = p == n - 1, first = p == 0;
    if (!first && !last) {
      // A middle stop: a row for each order delivered there, then for each picked up there,
      // the first sharing the stop's own row.
      bool any = false;
      // The finished row is moved into the list, so a fresh blank one has to take its place. That
      // also leaves the stop code and location on the first row only: a stop with one delivery and
      // two pickups fills three rows, the last two without a code.
      auto order_row = [&](int e, const char* label) {
        put_order(row, label, route.orders[e]);
        list.data.push_back(std::move(row));
        row_entry.push_back(e);
        row = list.blank_row();
        any = true;
      };
      each_in_list(ix.delivery_head[slot], ix.delivery_next, [&](int e) { order_row(e, "DEL"); });
      each_in_list(ix.pickup_head[slot], ix.pickup_next, [&](int e) { order_row(e, "P/U"); });
      // Reached with orders, the row in hand is a spare blank and is dropped. Without orders it
      // still holds the stop's code and location and must be added.
      if (!any) {
        list.data.push_back(std::move(row));
        row_entry.push_back(-1);
      }
      continue;
    }
    // The first and the last stop: one total line over every order delivered or picked up
    // there.
    std::int32_t w = 0, v = 0, pc = 0, pal = 0;
    bool any = false;
    auto add = [&](int e) {
      ctb_add_order_quantities(route.orders[e], &w, &v, &pc, &pal);
      any = true;
    };
    each_in_list(ix.delivery_head[slot], ix.delivery_next, add);
    each_in_list(ix.pickup_head[slot], ix.pickup_next, add);
    if (any) {
      put(row, kOcLabel, "TTL");
      // Orders whose quantities are all zero give a TTL line without a direction. On a route with
      // a single stop, that stop is both first and last and takes the BACKHAUL text.
      if (w > 0 || v > 0 || pc > 0 || pal > 0) put(row, kOcOrder, last ? "BACKHAUL  " : "OUTBOUND  ");
      put_quantities(row, w, v, pc, pal);
    }
    list.data.push_back(std::move(row));
    row_entry.push_back(-1);
  }
}

// Turns what the form returned into one of the page's own codes. Those pass unchanged, and Alt
// keys arrive with the scan code in the high byte and zero in the low one. Anything else becomes
// kOsmNoAction, on which the main loop does nothing but show the form again.
int rte_order_summary_code(int x) {
  switch (x) {
    case 0: case 1: case kOsmView: case kRteToStops: case kRteToActual: case kRteToResources: case kOsmAdd:
    case kOsmDelete: case kRteNext: case kRtePrev: case kOsmMove: case kOsmSplit: case kOsmFocusId: case kRteNewId:
    case kOsmTabOnCancel:
      return x;
    case 0x1200: return kRteToResources;  // Alt-E
    case 0x1E00: return kOsmAdd;          // Alt-A
    case 0x1F00: return kRteToStops;      // Alt-S
    case 0x2000: return kOsmDelete;       // Alt-D
    case 0x2600: return kOsmSplit;        // Alt-L
    case 0x2E00: return kRteToActual;     // Alt-C
    case 0x2F00: return kRtePrev;         // Alt-V
    case 0x3100: return kRteNext;         // Alt-N
    case 0x3200: return kOsmMove;         // Alt-M
    default: return kOsmNoAction;
  }
}

// Compares only the first two characters. A blank code, as on the second order row of a stop, does
// not match.
bool rte_order_summary_stop_row(const std::string& code) {
  // "DE" is the first stop's code in the 'U' edition: no order stands there either.
  for (const char* c : {"DI", "DE", "RE", "LO", "LU", "BR"})
    if (code.compare(0, 2, c) == 0) return true;
  return false;
}

// Returns 0 to let the action go ahead, or the number of the message that refuses it. Move and
// Split pass here without a selected row, because they go by the marked rows and check those
// themselves.
int rte_order_summary_leave_check(const RouteRecord& route, int selected, const std::string& code, int x) {
  if (selected < 0) {
    if (x == kOsmAdd) return kMsgAddNoRow;
    if (x == kOsmDelete) return kMsgDeleteNoRow;
    if (x == kOsmView) return kMsgViewNoRow;
    return 0;
  }
  if (x == kOsmAdd) {
    // Add places the order before the selected stop, and nothing may come before the first one.
    if (selected == 0) return kMsgNotOnFirstRow;
    // The entries in use, each once: a pick/drop order takes one entry like any other.
    int used = 0;
    for (const RouteOrderEntry& e : route.orders) used += rte_entry_in_use(e.pickup_slot) ? 1 : 0;
    if (used >= kRouteOrders) return kMsgEntriesFull;
  }
  if ((x == kOsmDelete || x == kOsmView || x == kOsmMove || x == kOsmSplit) && rte_order_summary_stop_row(code))
    return kMsgNotAnOrderRow;
  return 0;
}

// Checks one cell as it is left and stores it in the route. The result is 0 or a message number,
// and a refused value leaves the entry and the totals as they were. The text is rewritten to what
// the entry holds, or blanked when the row has no order to take it.
int fld_order_grid10_exit_check(RouteRecord& route, int entry, const std::string& code, int col, std::string& text,
                                RteOrderTotals& t) {
  if (col < kOcOrder || col > kOcSplit) return 0;
  // Stop rows and total lines come with entry -1 and end up with a null pointer here, as does an
  // entry no longer in use.
  RouteOrderEntry* e = entry >= 0 && entry < kRouteOrders && rte_entry_in_use(route.orders[entry].pickup_slot)
                           ? &route.orders[entry]
                           : nullptr;
  const std::size_t width = text.size();
  auto fit = [width](std::string s) {
    s.resize(width, ' ');
    return s;
  };
  std::int32_t value = 0;
  if (col >= kOcWeight && col <= kOcPallets) {
    char buf[16];
    // The parser gets a blank-padded copy, because the cell text holds no more than its own width.
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf, text.data(), std::min<std::size_t>(text.size(), 8));
    // Indexed from the weight column, so the four quantity columns must stay next to each other in
    // this order. Volume and pieces stop at 65535, the most their 16-bit fields hold. Pallets stop
    // at 9999, which with one decimal is 999.9 and just fills the five-character cell.
    static constexpr std::int32_t hi[] = {999999, 65535, 65535, 9999};
    const int k = col - kOcWeight;
    const int st = fld_parse_fixed(buf, std::int16_t(width), &value, 0, hi[k], col == kOcPallets ? 1 : 0);
    if (st != 0) return st;
  }
  if (e == nullptr) {
    // A row without an order takes no class, quantity or split mark.
    const bool typed = col == kOcClass || col == kOcSplit
                           ? std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != 'N'; })
                           : col != kOcOrder && value != 0;
    // In the class and split columns blanks and the letter N count as nothing typed, and in the
    // quantity columns zero does. Leaving such a cell needs no message.
    if (col == kOcOrder || !typed) return 0;
    // The typed text is wiped even though it is refused, so the cursor is not held on a row that
    // cannot take it. Stop types that carry no orders are wiped without a message.
    text = fit("");
    return rte_order_summary_stop_row(code) ? 0 : kMsgNoOrderInRow;
  }
  switch (col) {
    case kOcOrder: {
      // Leading blanks are dropped, letters raised and the rest padded to ten: "  ab12" becomes
      // "AB12" and six blanks. Blanks inside the ID stay.
      char id[11];
      std::memset(id, ' ', sizeof id);
      std::size_t at = 0;
      for (char c : text)
        if (at < 10 && !(at == 0 && c == ' ')) id[at++] = char(std::toupper(static_cast<unsigned char>(c)));
      // An unchanged ID must skip the checks below, since the search through the route would find
      // this very entry and report it as a duplicate.
      if (std::memcmp(id, e->order_id, 10) == 0) break;
      if (const int st = fld_check_id(id, 10); st != 0) return st;
      if (rte_find_order_entry(id, route) >= 0) return kMsgIdInRoute;
      std::memcpy(e->order_id, id, 10);
      break;
    }
    case kOcClass: {
      char cls[3] = {' ', ' ', ' '};
      std::memcpy(cls, text.data(), std::min<std::size_t>(text.size(), 3));
      std::memcpy(e->order_class, cls, 3);
      break;
    }
    case kOcWeight:
      // The total moves by the difference, so it must be worked out before the entry is
      // overwritten. With a total of 500, changing an entry from 100 to 150 gives 550.
      t.weight += value - e->weight;
      e->weight = value;
      break;
    case kOcVolume:
      t.volume += value - e->volume;
      // The parser's upper limit guarantees that the value fits 16 bits.
      e->volume = std::uint16_t(value);
      break;
    case kOcPieces:
      t.pieces += value - e->pieces;
      e->pieces = std::uint16_t(value);
      break;
    case kOcPallets:
      t.pallets += value - e->pallets;
      e->pallets = std::int16_t(value);
      break;
    case kOcSplit: {
      // Only the first letter counts, so "Primary" is stored as P and "N/A" as a blank.
      const char c = text.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(text[0])));
      e->split_mark = c == 'P' || c == 'S' ? c : ' ';
      break;
    }
    default: break;
  }
  // The cell shows what the entry holds now.
  switch (col) {
    case kOcOrder: text = fit(text_of(e->order_id, 10)); break;
    case kOcClass: text = fit(text_of(e->order_class, 3)); break;
    case kOcWeight: text = number(e->weight, 0, int(width)); break;
    case kOcVolume: text = number(e->volume, 0, int(width)); break;
    case kOcPieces: text = number(e->pieces, 0, int(width)); break;
    case kOcPallets: text = number(e->pallets, 1, int(width)); break;
    case kOcSplit: text = fit(std::string(1, e->split_mark == 'P' || e->split_mark == 'S' ? e->split_mark : ' ')); break;
    default: break;
  }
  return 0;
}

bool rte_marked_order_entries(const kit::ListWin& list, const std::vector<int>& row_entry,
                              std::uint8_t flags[kRouteOrders]) {
  // The flags are cleared first, so the caller may pass an array it has not set and can read it
  // whatever the result.
  std::memset(flags, 0, kRouteOrders);
  bool any = false;
  for (std::size_t r = 0; r < list.data.size() && r < row_entry.size(); ++r) {
    const int e = row_entry[r];
    // A mark on a stop row or a total line has no entry behind it and is passed over. If only such
    // rows are marked, the result is false.
    if (!list.data[r].marked || e < 0 || e >= kRouteOrders) continue;
    flags[e] = 1;
    any = true;
  }
  return any;
}

namespace {

using Fields = RteOrderSummaryPage::FieldIds;

void set_shown(kit::Form& f, int field, const std::string& text) {
  // A negative number stands for a field the form does not have.
  if (field < 0) return;
  f.field(field).set_value(text);
  // Before the form is first painted, setting the value is enough.
  if (f.painted) kit::form_paint_field(f, field);
}

// The widths given here match the number of # signs in each field's template in build.
void show_totals(RteOrderSummaryPage& p) {
  kit::Form& f = *p.form;
  const RteOrderTotals& t = p.totals;
  set_shown(f, p.ids.deliveries, number(t.deliveries, 0, 3));
  set_shown(f, p.ids.pickups, number(t.pickups, 0, 3));
  set_shown(f, p.ids.weight, number(t.weight, 0, 7));
  set_shown(f, p.ids.volume, number(t.volume, 0, 6));
  set_shown(f, p.ids.pieces, number(t.pieces, 0, 6));
  set_shown(f, p.ids.pallets, number(t.pallets, 1, 5));
}

// The page's own buffers are filled first because the form loads its date and time fields from
// them. The ID text must follow the load.
void load_header(RteOrderSummaryPage& p, const RouteRecord& r) {
  rte_display_id(r, p.id);
  rte_page_date_time(r, p.date, p.time);
  kit::form_load_all(*p.form);
  // The ID field only shows and selects: it loads nothing of its own, so its text is set here.
  if (p.ids.id >= 0) p.form->field(p.ids.id).set_value(std::string(p.id, 6));
}

// The selected row's texts, as Add and View take them.
void select_row(RteOrderSummaryPage& p, int row) {
  p.selected = row;
  // Blanked before the range test, so a row outside the list leaves blanks and not the texts of
  // the row before. The cells are shorter than 12 characters, and the rest stays blank.
  std::memset(p.order_text, ' ', sizeof p.order_text);
  std::memset(p.location_text, ' ', sizeof p.location_text);
  if (row < 0 || row >= p.list->row_count()) return;
  const std::string& id = p.list->cell(row, kOcOrder);
  const std::string& loc = p.list->cell(row, kOcLocation);
  std::memcpy(p.order_text, id.data(), std::min<std::size_t>(id.size(), 12));
  std::memcpy(p.location_text, loc.data(), std::min<std::size_t>(loc.size(), 12));
}

// A row outside the list gives two blanks, which do not match any of the stop types without
// orders.
std::string row_code(const RteOrderSummaryPage& p, int row) {
  if (row < 0 || row >= p.list->row_count()) return "  ";
  return p.list->data[std::size_t(row)].cells[kOcSn];
}

// Gives -1 outside the list too, so callers need a single test for a row without an order.
int row_entry_of(const RteOrderSummaryPage& p, int row) {
  return row >= 0 && row < int(p.row_entry.size()) ? p.row_entry[std::size_t(row)] : -1;
}

// Landing on a row without an order in a quantity column takes the cursor to its order ID.
void fld_order_grid_row_check(RteOrderSummaryPage& p, kit::ListWin& l, int row) {
  // Done before the cursor may move, so the selection is right even when the row is refused.
  select_row(p, row);
  if (l.cur_col >= kOcClass && rte_order_summary_stop_row(row_code(p, row))) {
    l.set_current(row, kOcOrder);
    dlg_field_message(*p.form, kMsgRowToOrder);
  }
}

bool build(RteOrderSummaryPage& p) {
  // The string serves first as the buffer for the class list and then takes the result. It is kept
  // in the page, next to the grid built from it.
  p.class_list.assign(kOrdClassListSize + 1, ' ');
  p.class_list = ord_order_class_list(p.class_list.data());
  auto list = std::make_unique<kit::ListWin>(order_columns(p.class_list), kRowsShown, kRowWidth);
  rte_page_grid_colours(*list);
  const DlgColourScheme& scheme = dlg_colours();
  list->mark_attr = scheme.popup[popup_byte::Border];
  list->mark_attr_current = scheme.popup[popup_byte::Hot];
  // The form takes over the grid further down. This plain pointer is good only as long as the form
  // lives, so the two must be cleared together.
  p.list = list.get();

  p.form.reset(frm_menu_new());
  FormRecord* r = p.form.get();
  if (!r) return false;
  // The first call that fails ends the chain. The grid sits at row 4 and shows 16 rows, down to
  // row 19, which is why the closing rule is at row 20 and the totals at 21. A change to
  // kRowsShown has to move these too.
  bool ok = frm_printf(r, "\n  Route ID@[18, ]Dispatch Date/Time\n") &&
            frm_printf(r, "@p[3,0]\304SN\304Location@[5,\304]Order ID@[3,\304]Cls@[4,\304]Weight\304Volume\304Pieces"
                          "@[3,\304]Pal\304PS@[2,\304]") &&
            frm_printf(r, "@p[20,0]@[66,\304]") &&
            frm_printf(r, "@p[21,0] #Del:      #P/U:@[10, ]Totals:") &&
            frm_printf(r, "@p[1,12]@f{nowrite}d2[######]", p.id, &kit::select_field, "Click to Select a new ID", "302") &&
            frm_printf(r, "@p[1,50]@f{date}p[##/##/##]", p.date, &kit::digits_field) &&
            frm_printf(r, "@p[1,59]@f{time}p[##:##]", p.time, &kit::digits_field) &&
            frm_printf(r, "@p[4,0]@f{bobfield}b[]", nullptr, nullptr, std::move(list)) &&
            frm_printf(r, "@p[21,7]@f{ndel}p[###]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[21,18]@f{npu}p[###]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[21,34]@f{twgt}p[#######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[21,42]@f{tvol}p[######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[21,49]@f{tpcs}p[######]", nullptr, &kit::label_field) &&
            frm_printf(r, "@p[21,56]@f{tpal}p[#####]", nullptr, &kit::label_field) &&
            rte_page_button(r, 23, 7, "  Add  ", 2, "Add an order before selected order position", "200") &&
            rte_page_button(r, 23, 21, " Delete ", 1, "Remove the selected order", "204") &&
            rte_page_button(r, 23, 36, "  Move  ", 2, "Move the marked orders to another route", "221") &&
            rte_page_button(r, 23, 51, "  Split  ", 4, "Split the marked order with another route", "222") &&
            rte_summary_buttons(r, 25, {1, 10, 19, 28, 36, 48, 57}, kRteToStops);
  // The grid is lost with the form, or with the local pointer if it was not handed over yet, so
  // p.list may not outlive this return.
  if (!ok) {
    p.form.reset();
    p.list = nullptr;
    return false;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Order Summary ", 26, 66, kOsmHelp);
  Fields& f = p.ids;
  f.id = r->find("nowrite");
  f.date = r->find("date");
  f.time = r->find("time");
  f.deliveries = r->find("ndel");
  f.pickups = r->find("npu");
  f.weight = r->find("twgt");
  f.volume = r->find("tvol");
  f.pieces = r->find("tpcs");
  f.pallets = r->find("tpal");
  f.cancel = r->find("Cancel");
  p.list_field = r->find("bobfield");

  // The callbacks keep this address. The page is held by the editor and owns the form, so it does
  // not move or go away while they can still run.
  RteOrderSummaryPage* page = &p;
  rte_page_grid_keys(*r, p.list_field, f.cancel, *p.list, kOsmTabOnCancel);
  r->leave_check = [page](kit::Form& form, int code) -> int {
    const int x = rte_order_summary_code(code);
    // Code 0 leaves without any check. The route is null while the page is not running, and then
    // there is nothing to check against.
    if (x == 0 || page->route == nullptr) return 0;
    const int st = rte_order_summary_leave_check(*page->route, page->selected, row_code(*page, page->selected), x);
    if (st == 0) return 0;
    dlg_field_message(form, st);
    return 1;
  };
  // Selects the current row first, so that View after Enter acts on the row the cursor is on.
  // Enter and Space have their special meaning only in the order ID column and elsewhere go to the
  // common list keys.
  p.list->on_key = [page](kit::Form& form, kit::ListWin& l, std::uint16_t k) -> bool {
    select_row(*page, l.cur);
    if (l.cur_col == kOcOrder) {
      if (k == key::Enter) {
        kit::form_end(form, kOsmView);
        return true;
      }
      if (k == key::Space) {
        if (l.cur < l.row_count()) l.data[std::size_t(l.cur)].marked = !l.data[std::size_t(l.cur)].marked;
        kit::form_paint_field(form, form.current);
        return true;
      }
    }
    return ctb_list_key(form, l, k);
  };
  p.list->on_row = [page](kit::ListWin& l, int row) { fld_order_grid_row_check(*page, l, row); };
  p.list->on_cell = [page](kit::ListWin&, int row, int) { select_row(*page, row); };
  p.list->cell_check = [page](kit::ListWin& l, int row, int col) -> int {
    if (page->route == nullptr) return 0;
    // The check works on a copy that is put back even after a refusal, because it may have blanked
    // or reshaped the text. The totals are repainted only once the value is accepted.
    std::string text = l.cell(row, col);
    const int st = fld_order_grid10_exit_check(*page->route, row_entry_of(*page, row), row_code(*page, row), col, text,
                                               page->totals);
    l.cell(row, col) = text;
    if (st != 0) {
      dlg_field_message(*page->form, st);
      return st;
    }
    show_totals(*page);
    return 0;
  };
  return true;
}

// The order of the selected row in the order form, as an entry of the route.
void view_order(RteOrderSummaryPage& p, RouteRecord& route) {
  const int entry = row_entry_of(p, p.selected);
  if (entry < 0 || !rte_entry_in_use(route.orders[entry].pickup_slot)) {
    dlg_message_number(kMsgNoOrderHere);
    return;
  }
  kit::form_hide(*p.form);
  RecordList list;
  list.kind = 'r';
  list.record = &route;
  list.entry_index = std::int16_t(entry);
  ord_edit_order(list);
}

// Add: the Add Order dialog, then the order goes into the route before the selected row's stop.
bool add_order(RteOrderSummaryPage& p, RouteRecord& route, bool& stops_changed) {
  // Fixed-width texts padded with blanks and without a terminator.
  char location[8], pickup[8], id[10];
  std::memset(location, ' ', 8);
  std::memset(pickup, ' ', 8);
  std::memset(id, ' ', 10);
  char kind = kRteDelivery;
  if (rte_add_order_dialog(route, p.order_text, p.location_text, location, pickup, id, kind) != 1) return false;
  RteAddedOrder added;
  const std::int16_t st = rte_add_order_to_route(route, id, kind, location, pickup, p.selected, added);
  if (st != 0) {
    dlg_message_number(st);
    return false;
  }
  // Only ever set, so an earlier change in the same run is not forgotten.
  if (added.stops_changed) stops_changed = true;
  return true;
}

// Deletes every marked order, whichever row is selected, and only after the user confirms. True
// means at least one entry went.
bool delete_orders(RteOrderSummaryPage& p, RouteRecord& route, bool& stops_changed) {
  std::uint8_t flags[kRouteOrders];
  if (!rte_marked_order_entries(*p.list, p.row_entry, flags)) {
    dlg_message_number(kMsgDeleteNoRow);
    return false;
  }
  if (dlg_note(0, kMsgConfirmDelete) != 1) return false;
  return rte_delete_order_entries(route, flags, p.totals.deliveries, p.totals.pickups, stops_changed) > 0;
}

bool split_order(RteOrderSummaryPage& p, RteEditor& ed) {
  std::uint8_t flags[kRouteOrders];
  if (!rte_marked_order_entries(*p.list, p.row_entry, flags)) {
    dlg_message_number(kMsgNoneMarked);
    return false;
  }
  // Keeps the lowest marked entry and the number of marks: entries 3 and 7 give entry 3 and count
  // 2, which is refused. The test above makes sure there is at least one, so entry is not negative
  // further on.
  int entry = -1, count = 0;
  for (int i = 0; i < kRouteOrders; ++i)
    if (flags[i] != 0) entry = entry < 0 ? i : entry, ++count;
  if (count > 1) {
    dlg_message_number(kMsgSeveralMarked);
    return false;
  }
  kit::form_hide(*p.form);
  // A split is written at once: Cancel of the editor puts neither route back.
  return rte_routed_order_split(entry, ed.work, [&ed](const char* id6) { rte_editor_written_for_good(ed, id6); }) == 1;
}

// Unlike a split, a move takes any number of marked orders in one go.
bool move_orders(RteOrderSummaryPage& p, RteEditor& ed) {
  std::uint8_t flags[kRouteOrders];
  if (!rte_marked_order_entries(*p.list, p.row_entry, flags)) {
    dlg_message_number(kMsgNoneMarked);
    return false;
  }
  kit::form_hide(*p.form);
  // A move is written at once: Cancel of the editor puts neither route back.
  return rte_routed_order_move(flags, ed.work, [&ed](const char* id6) { rte_editor_written_for_good(ed, id6); }) == 1;
}

}  // namespace

// Returns the code the page ended on, which tells the caller where to go next. The page stays in
// the editor between calls, and its form is built only when there is none.
int rte_order_summary(RteEditor& ed) {
  if (!ed.orders_page) ed.orders_page = std::make_unique<RteOrderSummaryPage>();
  RteOrderSummaryPage& p = *ed.orders_page;
  p.route = &ed.work;
  // No row counts as selected until the cursor lands on one.
  p.selected = -1;
  std::memset(p.order_text, ' ', sizeof p.order_text);
  std::memset(p.location_text, ' ', sizeof p.location_text);
  rte_order_summary_init(ed.work, p.totals);
  if (!p.form && !build(p)) return kRteExitCancel;
  load_header(p, ed.work);

  bool orders_changed = false, stops_changed = false, destroy = false, first = true;
  int x = 0;
  for (bool done = false; !done;) {
    // Filled again on each pass, since the last action may have changed the entries and with them
    // the meaning of the row numbers.
    rte_order_summary_fill(ed.work, *p.list, p.row_entry);
    const bool rows = p.list->row_count() > 0;
    // An empty list cannot take the cursor, so it is closed off and the focus goes to the ID
    // field.
    p.form->field(p.list_field).protect = !rows;
    // The cursor keeps its row between passes unless the list has become too short: at row 9 with
    // 8 rows left, it goes back to the top.
    if (rows && (first || p.list->cur >= p.list->row_count())) p.list->set_current(0, kOcOrder);
    if (first) p.form->current = rows ? p.list_field : p.ids.id;
    if (!rows && p.form->current == p.list_field) p.form->current = p.ids.id;
    first = false;
    show_totals(p);
    // A code of 0 also skips the cell check that follows, so a value that would be refused cannot
    // keep the user from leaving.
    x = rte_order_summary_code(kit::form_run(*p.form));
    // A cell being left is checked first; a refusal keeps the form open on it.
    if (x != 0 && rows && !p.list->check_current(*p.form)) continue;
    switch (x) {
      case kRteExitCancel:
        // Adds and deletes of this run are no longer reported. A move or split cannot be lost
        // here, because it ends the loop in the same pass.
        orders_changed = stops_changed = false;
        done = destroy = true;
        break;
      case kRteExitOk:
      case kRteToStops:
      case kRteToActual:
      case kRteToResources:
        done = destroy = true;
        break;
      case kRteNext:
      case kRtePrev:
      case kRteNewId:
        // The form is only hidden, ready for the next route.
        done = true;
        break;
      case kOsmView:
        view_order(p, ed.work);
        // The order form works on the route itself, so the totals are counted again.
        rte_order_summary_init(ed.work, p.totals);
        break;
      case kOsmAdd:
        if (add_order(p, ed.work, stops_changed)) {
          orders_changed = true;
          rte_order_summary_init(ed.work, p.totals);
        }
        break;
      case kOsmDelete:
        if (delete_orders(p, ed.work, stops_changed)) {
          orders_changed = true;
          rte_order_summary_init(ed.work, p.totals);
        }
        break;
      case kOsmSplit:
        // Both kinds of change are reported together. The page ends even when the split was
        // refused or given up, and the same holds for a move.
        if (split_order(p, ed)) orders_changed = stops_changed = true;
        done = true;
        break;
      case kOsmMove:
        if (move_orders(p, ed)) orders_changed = stops_changed = true;
        done = true;
        break;
      case kOsmFocusId:
        p.form->current = p.ids.id;
        break;
      case kOsmTabOnCancel:
        // Tab on the Cancel button leads back into the list, on the row it was left on, if there
        // are rows.
        if (rows) {
          p.form->current = p.list_field;
          p.list->set_current(p.list->cur, kOcOrder);
        }
        break;
      default:
        break;
    }
  }
  // Must come before the form is closed, since the list goes with it.
  for (kit::ListRow& row : p.list->data) row.marked = false;
  if (orders_changed || stops_changed) {
    // A higher result set earlier is kept: 0 becomes 1, but 2 stays 2.
    ed.result = std::max(ed.result, 1);
    MapState& m = map_state();
    m.routes_changed = true;
    m.orders.rebuild = 1;
    if (stops_changed) m.orders.mode = '0';
    rte_redraw_after_change(ed.work);
  }
  // From here on the callbacks find no route and leave everything alone, even if the form is only
  // hidden.
  p.route = nullptr;
  if (destroy) {
    kit::form_close(*p.form);
    p.form.reset();
    // Resetting the form has freed the grid. The next call builds both again.
    p.list = nullptr;
  } else {
    kit::form_hide(*p.form);
  }
  return x;
}
