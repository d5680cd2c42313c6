/*
 * Runs the Location Windows Summary, a grid of candidate orders, and carries out what its buttons
 * ask for. bld_route_building holds the outer loop: it builds the candidates, shows the summary,
 * and builds them again whenever the zone has changed. Inside the summary a button ends the form
 * with a code; the loop acts on that code and then either runs the same form again or returns. The
 * grid's callbacks and the loop share the current row through bld_state. On the way to the router
 * the zone's order file must be complete before the request is stored, and the program switch
 * comes last.
 */
#include "routebuild/bld_route_building.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "locations/ui/loc_edit.h"
#include "locations/loc_state.h"
#include "locations/ui/zon_tools.h"
#include "mapview/map_orders.h"
#include "mapview/map_state.h"
#include "orders/ui/bld_map_actions.h"
#include "platform/display/keys.h"
#include "mapview/binding/gk_binding.h"
#include "platform/dos/dos_file.h"
#include "platform/kit/list.h"
#include "platform/kit/menu.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "records/state_stack.h"
#include "routebuild/bld_order_usage.h"
#include "routebuild/bld_plotting.h"
#include "routebuild/bld_router_request.h"
#include "routebuild/bld_state.h"
#include "routes/ui/route_editor.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "shell/browse_list.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/file_manager.h"

namespace {

constexpr int kListRowsShown = 8, kListWidth = 58;
// These values index the cells of a row, so their order must match the columns listed in
// summary_columns.
enum Column { kCLabel, kCFreq, kCDays, kCHours, kCAm, kCAmSign, kCPm, kCPmSign, kCRouted, kCTrailer, kCService };

// Each column is given as start, width and whether it can be edited. The heading in build_summary
// is spaced by hand, so a moved column needs its heading moved too. The last one ends at 52 + 5 =
// 57, inside kListWidth.
std::vector<kit::ListColumn> summary_columns() {
  auto col = [](int at, int width, bool editable) {
    kit::ListColumn c;
    c.col = at, c.width = width, c.editable = editable;
    return c;
  };
  return {col(0, 9, true),  col(12, 3, false), col(17, 7, false), col(26, 6, false),
          col(34, 3, false), col(37, 1, false), col(39, 3, false), col(42, 1, false),
          col(45, 1, false), col(48, 3, true),  col(52, 5, false)};
}

std::string num(int v, int width) { return bld_number(v, 0, width); }
std::string text(const char* p, int n) { return bld_chars(p, n); }

kit::ListRow summary_row(const kit::ListWin& l, const BuildCandidate& c) {
  kit::ListRow r = l.blank_row();
  r.cells[kCLabel] = " " + text(c.label, 8);
  r.cells[kCFreq] = num(c.frequency, 3);
  r.cells[kCDays] = text(c.weekdays, 7);
  r.cells[kCHours] = text(c.hours, 6);
  r.cells[kCAm] = num(c.am_share, 3);
  r.cells[kCAmSign] = "%";
  r.cells[kCPm] = num(c.pm_share, 3);
  r.cells[kCPmSign] = "%";
  // The cell is one character wide, so the count stops at 9: an order routed 12 times shows 9.
  r.cells[kCRouted] = num(std::min<int>(c.routed, 9), 1);
  r.cells[kCTrailer] = text(c.trailer_types[0], 3);
  r.cells[kCService] = text(c.service, 5);
  return r;
}

// The types are filled from the front, and the first empty entry ends them. The bound covers a
// candidate that uses all the entries and so has no empty one.
int trailer_count(const BuildCandidate& c) {
  int n = 0;
  while (n < kBldTrailerTypes && c.trailer_types[n][0] != '\0') ++n;
  return n;
}

// True means the message has been shown and the caller must skip its action. The actions index the
// candidates by row, and an empty list has no row 0 to take.
bool empty_note(const std::vector<BuildCandidate>& list) {
  if (!list.empty()) return false;
  dlg_note(1, kMsgNothingToShow, kMsgListEmpty);
  return true;
}

// The location editor on the Windows page for the current row, Next and Prev stepping through
// the candidates' locations (a location of consecutive rows once).
void location_info(const std::vector<BuildCandidate>& list, int row) {
  // The ids lie end to end, 8 bytes each without terminators, so the number of locations is the
  // size divided by 8.
  std::vector<char> ids;
  for (const BuildCandidate& c : list) {
    // Only the last id kept is compared: locations A, A, B, A become A, B, A.
    if (ids.size() >= 8 && std::memcmp(ids.data() + ids.size() - 8, c.location, 8) == 0) continue;
    ids.insert(ids.end(), c.location, c.location + 8);
  }
  const int count = int(ids.size() / 8);
  auto buffer = std::make_unique<LocationRecord>();
  std::memset(buffer.get(), ' ', sizeof(LocationRecord));
  auto ls = app_new_record_list('r', 8, 1, env_state().file, std::int16_t(std::clamp(count, 1, kPlottedOrdersMax)));
  // The list gets plain pointers into buffer, which is owned here and has to stay alive until
  // loc_edit has returned.
  ls->record = buffer.get();
  ls->key = reinterpret_cast<char*>(buffer.get());
  ls->key_len = 9;
  // The list may have room for fewer ids than were collected, so the copy is held to its capacity.
  // ids_used counts bytes, not ids: 5 locations give 40.
  const int n = std::min<int>(count, ls->ids_capacity / 8);
  std::memcpy(ls->ids, ids.data(), std::size_t(n) * 8);
  ls->ids_used = std::int16_t(n * 8);
  ls->mode = kListOnlyMarked;
  buffer->kind = 'l';
  // The id in the record selects the current row's location; row must lie inside a list that is
  // not empty.
  std::memcpy(buffer->id, list[std::size_t(row)].location, 8);
  loc_edit(*ls, kLocPageWindows, loc_state().route_class);
}

// The form owns the grid once it is built; list only borrows it and is valid no longer than form.
struct Summary {
  FormPtr form;
  kit::ListWin* list = nullptr;
  int list_field = -1;
};

// False means the form could not be put together. The grid keeps a pointer to candidates, so the
// vector must outlive the form, and its order must stay that of the rows.
bool build_summary(Summary& s, std::vector<BuildCandidate>& candidates) {
  auto list = std::make_unique<kit::ListWin>(summary_columns(), kListRowsShown, kListWidth);
  rte_page_grid_colours(*list);
  for (const BuildCandidate& c : candidates) list->data.push_back(summary_row(*list, c));
  // The pointer is taken before the move below hands the grid to the form and leaves the local one
  // empty.
  s.list = list.get();
  s.form.reset(frm_menu_new());
  FormRecord* r = s.form.get();
  if (r == nullptr) return false;
  const char* zone = map_state().orders.zone_filter;
  const std::string title =
      zone[0] == '*' ? " Location Windows Summary [ALL] " : " Location Windows Summary [" + std::string(zone, 3) + "] ";
  // The last text of each button is the code that ends the form. These have to equal the kBld
  // constants, which the Alt keys below use for the same actions.
  bool ok = frm_printf(r, "@p[0,0] Order Dest Freq  MTWTFSS   Hours   AM%%  PM%% R?  Tlr SvcTm") &&
            frm_printf(r, "@p[1,0]@f{cands}b[]", nullptr, nullptr, std::move(list)) &&
            frm_printf(r, "@p[10,1]F1-    F2-    F3-") &&
            rte_page_button(r, 11, 2, "  Done  ", 2, "Exit the Route Building function", "0") &&
            rte_page_button(r, 11, 13, " Loc Info ", 1, "Review Location Information", "11") &&
            rte_page_button(r, 11, 26, " Hilite ", 1, "Locate Selected Order on Screen", "253") &&
            rte_page_button(r, 11, 37, " Plot Ord ", 1, "Place an Order Onto a Route", "211") &&
            rte_page_button(r, 11, 50, "  Zone  ", 2, "Select a different Zone", "12");
  if (!ok) return false;
  frm_menu_end(r);
  dlg_setup_popup(*r, title.c_str(), 12, 60, kBldSummaryHelp);
  s.list_field = r->find("cands");
  r->special_keys = [](kit::Form& f, std::uint16_t k) {
    return bld_alt_keys(f, k, {{'P', kBldPlotOrder}, {'D', kBldDone}, {'H', kBldHilite}, {'L', kBldLocInfo},
                               {'Z', kBldZone}});
  };
  // The loop reads the row from bld_state, not from the grid, so each of the three callbacks
  // copies it there.
  s.list->on_key = [](kit::Form&, kit::ListWin& l, std::uint16_t) -> bool {
    bld_state().current_row = std::int16_t(l.cur);
    return false;
  };
  s.list->on_row = [](kit::ListWin&, int row) { bld_state().current_row = std::int16_t(row); };
  std::vector<BuildCandidate>* all = &candidates;
  s.list->on_cell = [all](kit::ListWin& l, int row, int col) {
    bld_state().current_row = std::int16_t(row);
    // The click is tested before the hit position is cleared. Clearing it keeps a later call for
    // the same cell, made without a new click, from opening the popup again.
    const bool clicked = l.hit_row == row && l.hit_col == col;
    l.hit_row = l.hit_col = -1;
    if (!clicked || col != kCTrailer || row < 0 || row >= int(all->size())) return;
    const BuildCandidate& c = (*all)[std::size_t(row)];
    const int n = trailer_count(c);
    // A single type is already visible in the cell.
    if (n <= 1) return;
    // For viewing only: the location's acceptable trailer types beside the cell.
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(" " + text(c.trailer_types[i], 3));
    kit::PopupStyle style;
    style.c_text = l.attr, style.c_current = l.attr_current, style.border_attr = l.attr;
    // The popup follows the row's place on screen: row 10 with row 6 at the top gives 10 - 6 + 5 =
    // 9, held to at most 24.
    kit::popup_list(lines, std::min(50 + 5, 74), std::min(row - l.top + 5, 24), 4, 5, 0, style);
  };
  // The remembered row may come from a longer list, so it is brought into range. An empty list is
  // left out because its upper bound would be -1, below the lower one.
  if (!candidates.empty()) s.list->set_current(std::clamp<int>(bld_state().current_row, 0, int(candidates.size()) - 1));
  r->current = s.list_field;
  return true;
}

}  // namespace

// A form that cannot be built gives 0, the same answer as Done.
int bld_location_windows_summary(std::vector<BuildCandidate>& candidates) {
  Summary s;
  if (!build_summary(s, candidates)) return 0;
  kit::Form& f = *s.form;
  int result = 0;
  for (;;) {
    const int code = kit::form_run(f);
    // With no candidates the row is still 0, which is why the actions below call empty_note before
    // they index.
    const int row = std::clamp<int>(bld_state().current_row, 0, std::max<int>(0, int(candidates.size()) - 1));
    if (code == kBldDone || code == 1) {
      result = code;
      break;
    }
    if (code == kBldLocInfo) {
      if (empty_note(candidates)) continue;
      kit::form_hide(f);
      location_info(candidates, row);
    } else if (code == kBldHilite) {
      if (empty_note(candidates)) continue;
      kit::form_hide(f);
      // The map wants the order's position among the plotted orders, which is not its row in this
      // list.
      map_highlight_order(candidates[std::size_t(row)].plotted);
    } else if (code == kBldPlotOrder) {
      if (empty_note(candidates)) continue;
      // The check comes before the form is hidden, so a refusal simply runs the summary again.
      if (bld_map_action_allowed(map_state().layers[kLyRoutes], env_state().route_file, 0) == 0) continue;
      kit::form_hide(f);
      RouteBuildState& st = bld_state();
      const int r = bld_manual_order_plotting(candidates, row, st.quantity_kind, st.base_date);
      if (r == 0 || r == kBldToRouter) {
        result = r;
        break;
      }
      // Plotting can change how often the orders are routed, so that column alone is written
      // again, for all rows.
      for (std::size_t i = 0; i < candidates.size() && i < s.list->data.size(); ++i)
        s.list->cell(int(i), kCRouted) = num(std::min<int>(candidates[i].routed, 9), 1);
    } else if (code == kBldZone) {
      kit::form_hide(f);
      // A different zone makes these candidates stale, so the caller has to build new ones. If the
      // filter stayed as it was, the same form runs again.
      if (bld_zone_changed()) {
        result = kBldZone;
        break;
      }
    } else if (code == kBldToRouter) {
      result = kBldToRouter;
      break;
    }
  }
  kit::form_close(f);
  return result;
}

int bld_alt_keys(kit::Form& form, std::uint16_t k, std::initializer_list<std::pair<char, int>> buttons) {
  for (const auto& [letter, code] : buttons) {
    if (k == key::Alt(letter)) {
      kit::form_end(form, code);
      return 1;
    }
  }
  return dlg_common_keys(form, k);
}

bool bld_zone_changed() {
  // The chooser changes the filter in place, so the old one is saved first. It is three characters
  // without a terminator, hence memcmp.
  char before[3];
  std::memcpy(before, map_state().orders.zone_filter, 3);
  return zon_filter_choice() != 0 && std::memcmp(before, map_state().orders.zone_filter, 3) != 0;
}

// The width must not exceed the 24 bytes of the buffer. With no decimals, 45 in width 3 gives "
// 45".
std::string bld_number(std::int32_t value, int decimals, int width) {
  char buf[24];
  fld_format_fixed(value, std::int16_t(decimals), buf, std::int16_t(width));
  return std::string(buf, std::size_t(width));
}

// The text needs no terminator if it holds at least n characters. "AB" with n = 4 gives "AB" and
// two blanks.
std::string bld_chars(const char* text, int n) {
  std::string s;
  for (int i = 0; i < n && text[i] != '\0'; ++i) s += text[i];
  s.resize(std::size_t(n), ' ');
  return s;
}

std::string bld_zone_file_name(const char* zone3) {
  if (zone3[0] == '*') return "ALL";
  std::string name(zone3, 3);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  if (name.empty()) return "";
  for (char c : name) {
    // isalnum is only defined for values of an unsigned char, so a negative char has to be
    // converted first. Codes from 0x80 up are refused even where the locale counts them as
    // letters. "A1 " gives "A1", while "A/B" gives an empty name.
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '`' || std::strchr("!#$%&()-@_{}", c) != nullptr) || u >= 0x80) return "";
  }
  return name;
}

std::int16_t bld_build_zone_order_file(const std::vector<BuildCandidate>& candidates, const char* zone3) {
  EnvState& env = env_state();
  const std::string name = bld_zone_file_name(zone3);
  // A zone code that is no plain file name names no file: it would reach another directory.
  if (name.empty()) {
    dlg_message_number(kMsgZoneFileNotCreated);
    return kMsgZoneFileNotCreated;
  }
  char name8[9];
  std::memset(name8, ' ', 8);
  std::memcpy(name8, name.data(), name.size());
  // This has to come before the deletion below: the current order file is the source of the
  // copies, and replacing it would destroy them.
  if (std::memcmp(name8, env.order_name, 8) == 0) return 0;
  char path[kFilPathSize];
  fil_make_path(env.env_dir, name8, 'o', path);
  if (path[0] == '\0') {
    dlg_message_number(kMsgZoneFileNotCreated);
    return kMsgZoneFileNotCreated;
  }
  if (dos::file_exists(path)) {
    // A file of that name is the dispatcher's data, an order file or not: replaced only when
    // asked to.
    if (dlg_yes_no((std::string(path) + " exists. Replace it with the zone's orders?").c_str()) != 1) return -1;
    // A failed deletion gives -1 as well, so the hand-over stops just as it does when the
    // dispatcher declines.
    if (fil_delete_file(path) != 1) return -1;
  }
  if (kf_create(path, 1024, 10) != 0) {
    dlg_message_number(kMsgZoneFileNotCreated);
    return kMsgZoneFileNotCreated;
  }
  KeyedFile* zone_file = kf_open(path, kKfNormal);
  if (zone_file == nullptr) {
    fil_delete_file(path);
    dlg_message_number(kMsgZoneFileNotOpened);
    return kMsgZoneFileNotOpened;
  }
  const RecordList* ids = browse_state().order_list.get();
  auto order = std::make_unique<OrderRecord>();
  bool ok = true;
  {
    // The inner block ends the batch's life before kf_close takes the file away from it.
    RecHeldBatch batch(zone_file);
    for (const BuildCandidate& c : candidates) {
      // Ids are 10 bytes each, so plotted order 4 needs bytes 40 to 49 and ids_used of at least
      // 50. A candidate beyond the list is passed over, not treated as a failure.
      if (ids == nullptr || ids->ids == nullptr || (c.plotted + 1) * 10 > ids->ids_used) continue;
      std::memset(order.get(), ' ', sizeof(OrderRecord));
      std::memcpy(order->id, ids->ids + 10 * c.plotted, 10);
      if (env.order_file == nullptr || rec_access('o', 'r', env.order_file, order.get(), 10, 10) <= 0) {
        // An order no longer in the current file is skipped, and its status is cleared so that it
        // does not count as an error. A failed write, by contrast, ends the whole copy.
        app_status() = 0;
        continue;
      }
      if (!batch.begin() || rec_access('o', 'w', zone_file, order.get(), 10, 0) != 0 || !batch.done_one()) {
        ok = false;
        break;
      }
    }
    if (ok && !batch.commit()) ok = false;
  }
  kf_close(zone_file);
  app_status() = 0;
  if (!ok) {
    // A zone file the router would read short is no zone file.
    fil_delete_file(path);
    dlg_message_number(kMsgZoneFileNotCreated);
    return kMsgZoneFileNotCreated;
  }
  return 0;
}

int bld_hand_zone_to_router(const char* zone3) {
  RouterRequestRecord r;
  // Starting from the stored request keeps the settings that are not set here.
  bld_read_router_request(r);
  r.show_new_groups = 1;
  r.save_statistics = 0;
  r.zone_handover = 1;
  r.zone_orders_only = 'Y';
  std::memcpy(r.zone, zone3, 3);
  if (bld_store_router_request(r) != 0) {
    dlg_message_number(kRecWriteFailed);
    return kBldToRouter;
  }
  bld_release_building_buffers();
  if (auto f = bld_router_hooks().switch_program) f(kProgRouter);
  return 0;
}

void bld_zone_to_router(std::vector<BuildCandidate>& candidates, const char* zone3) {
  dlg_working();
  const std::int16_t st = bld_build_zone_order_file(candidates, zone3);
  dlg_working_close();
  // This also stops on -1, when an existing file of that name was kept, and leaves the candidates
  // as they were.
  if (st != 0) return;
  candidates.clear();
  bld_hand_zone_to_router(zone3);
}

void bld_release_building_buffers() {
  PlottedOrderTable& t = map_state().orders;
  // clear alone would keep the capacity; shrink_to_fit asks for the memory back.
  t.usage.clear();
  t.usage.shrink_to_fit();
  t.zone_totals.clear();
  t.zone_totals.shrink_to_fit();
  if (t.highlight) {
    OrderHighlight& h = *t.highlight;
    // The saved picture belongs to the highlight, so it goes back on the screen before the reset
    // frees it. A second call finds nothing left to do, which matters because the router hand-over
    // may already have made the first.
    if (h.shown && !h.picture.empty()) gk_restore_rect(h.x, h.y, h.picture.data(), h.picture.size(), gk::kPutCopy);
    t.highlight.reset();
  }
}

int bld_route_building() {
  bld_state_reset();
  RouteBuildState& st = bld_state();
  // The counts are taken before the candidates are built and are not repeated on a zone change.
  // They are released at the end, so the next run counts afresh.
  if (map_state().orders.usage.empty()) bld_count_order_usage();
  dlg_working();
  st.candidates = bld_build_candidates();
  dlg_working_close();
  int result = bld_location_windows_summary(st.candidates);
  while (result == kBldZone) {
    dlg_working();
    st.candidates = bld_build_candidates();
    dlg_working_close();
    // The old row belonged to the previous zone's list.
    st.current_row = 0;
    result = bld_location_windows_summary(st.candidates);
  }
  if (result == kBldToRouter) bld_zone_to_router(st.candidates, map_state().orders.zone_filter);
  st.candidates.clear();
  bld_release_building_buffers();
  return result;
}
