/*
 * Runs one editing page after another over a shared RteEditor and lets each page's exit code
 * decide what follows: save, switch page, load another route or stop. The loop in rte_edit_route
 * compares the working copy with the saved copy to see whether a saving exit has anything to
 * write. Before a route is written, rte_editor_before_write takes a snapshot of it, and Cancel
 * replays those snapshots, so that call has to come before the write. The list's key tells the
 * loader which route to fetch and follows the route being edited. The rest builds the buttons, key
 * handling and date text that pages share, and a separate dialog that asks for a route ID and
 * class.
 */
#include "routes/ui/route_editor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/mem_text.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "routes/ui/order_summary.h"
#include "routes/ui/route_resources.h"
#include "routes/ui/route_totals.h"
#include "routes/ui/stop_summary.h"
#include "routes/ui/trip_actuals.h"
#include "schedule/route_save.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr std::int16_t kMsgEmptyId = 526, kMsgRouteExists = 7106, kMsgReadFailed = 571, kMsgDamaged = 6475;

// Reads exactly six characters, so the ID needs no terminator. Spaces and NULs both count as
// empty.
bool blank_id(const char* id) {
  return std::all_of(id, id + 6, [](char c) { return c == ' ' || c == '\0'; });
}

KeyedFile* route_file() { return env_state().route_file; }

// The window marks are recomputed whenever the stops are shown; they alone do not make a
// route changed, so opening a route and leaving with OK writes nothing.
bool differs(const RouteRecord& a, const RouteRecord& b) {
  // Both sides are copied so that the marks can be blanked without touching the originals. Every
  // other byte counts in the comparison, unused stop slots included.
  RouteRecord x = a, y = b;
  for (int i = 0; i < kRouteStops; ++i) x.stops[i].window_mark = y.stops[i].window_mark = ' ';
  return std::memcmp(&x, &y, sizeof x) != 0;
}

void new_route(RouteRecord& r, const char* id6) {
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, id6, 6);
  sch_blank_route(r);
}

// Moving to another page is not in this set, so unsaved edits and the Cancel snapshots carry over
// from page to page.
bool saving_exit(int x) {
  return x == kRteExitOk || x == kRteNewId || x == kRteIncrement || x == kRteNext || x == kRtePrev;
}

int run_page(RteEditor& ed, int page) {
  switch (page) {
    case kRtePageOrders: return rte_order_summary(ed);
    case kRtePageResources: return rte_resources(ed);
    case kRtePageActual: return rte_trip_actuals_form(ed);
    default: return rte_stop_summary(ed);
  }
}

// Puts back every route remembered for Cancel, each with its member record as it was; the
// editor's own new route stays as its pages saved it.
void restore_written(RteEditor& ed, bool keep_current) {
  KeyedFile* f = route_file();
  for (const auto& s : ed.written) {
    // A route that was not in the file when first written has no earlier state to put back, so it
    // is left as it is and not deleted.
    if (!s->existed) continue;
    if (keep_current && std::memcmp(s->route.id, ed.work.id, 6) == 0) continue;
    RouteRecord now;
    RouteMemberRecord member;
    std::memset(&member, ' ', sizeof member);
    member.kind = 'm';
    // The member record's key is the kind 'm' followed by the six ID characters, which makes the
    // seven passed to rec_access.
    std::memcpy(member.route_id, s->route.id, 6);
    const bool same_route = rte_read_route_id(f, s->route.id, now) && !differs(now, s->route) &&
                            std::memcmp(&now, &s->route, sizeof now) == 0;
    const bool same_member = !s->had_member || (rec_access('m', 'r', f, &member, 7, 7) > 0 &&
                                                std::memcmp(&member, &s->member, sizeof member) == 0);
    // When the file already holds the remembered bytes of both records, nothing is written. A
    // difference in either one rewrites the route.
    if (same_route && same_member) continue;
    const std::int16_t st = rte_save_route(f, s->route);
    // Statuses 0, 1 and -1 let the member record be restored as well. With any other status the
    // message is shown, this route's member is left alone and the loop goes on to the next
    // snapshot.
    if (st != 0 && st != 1 && st != -1) {
      dlg_message_number(st);
      continue;
    }
    // The member record is written after the route, so its remembered bytes are what finally
    // stands, whatever the route save did to it.
    if (s->had_member) {
      RouteMemberRecord copy = s->member;
      if (const std::int16_t w = rec_access('m', 'w', f, &copy, 7, 0); w != 0) dlg_message_number(w);
    }
  }
  ed.written.clear();
}

// Loads the route named by the list's key into the working copy. A negative read status returns
// false and leaves the working copy and is_new untouched; zero means no such route, which starts a
// new one under that ID; a positive status means it was found. The caller has to set the saved
// copy itself.
bool load_by_key(RteEditor& ed) {
  char id[6];
  std::memcpy(id, ed.list->key, 6);
  RouteRecord r;
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.id, id, 6);
  const std::int16_t st = rte_read_route(route_file(), r, 6);
  app_status() = 0;
  if (st < 0) return false;
  if (st == 0) {
    new_route(ed.work, id);
    ed.is_new = true;
  } else {
    ed.work = r;
    ed.is_new = false;
  }
  return true;
}

}  // namespace

// The constructor and destructor are defined here because the header only declares the page types,
// and destroying a unique_ptr needs the complete type.
RteEditor::RteEditor() = default;
RteEditor::~RteEditor() = default;

// Builds the form format in pieces and then fills it. With hot 2 and no name it is
// "@p[%d,%d]@fh%dd2[%s]"; with hot -1 and the name Cancel it is "@p[%d,%d]@f{Cancel}d2[%s]". The
// hot letter takes an argument of its own, so the two cases need separate calls whose arguments
// match the format.
bool rte_page_button(FormRecord* r, int row, int col, const char* text, int hot, const char* prompt,
                     const char* code, const char* name) {
  const std::string head = std::string("@p[%d,%d]@f") + (name ? std::string("{") + name + "}" : "") +
                           (hot >= 0 ? "h%dd2[%s]" : "d2[%s]");
  const std::string t = dlg_form_literal(text, true);
  return hot >= 0 ? frm_printf(r, head.c_str(), std::int16_t(row), std::int16_t(col), nullptr, &dlg_button_class,
                               std::int16_t(hot), prompt, code, t)
                  : frm_printf(r, head.c_str(), std::int16_t(row), std::int16_t(col), nullptr, &dlg_button_class, prompt,
                               code, t);
}

bool rte_summary_buttons(FormRecord* r, int row, const int (&c)[7], int other_page) {
  const bool to_orders = other_page == kRteToOrders;
  // The hot index counts the leading spaces: 2 in "  Next  " is the N, and 5 in "  Prev  " is the
  // v. The chain stops at the first button that cannot be added and returns false.
  return rte_page_button(r, row, c[0], "   OK   ", -1, "Save Changes and Exit", "1") &&
         rte_page_button(r, row, c[1], "  Next  ", 2, "View the Next Route", "210") &&
         rte_page_button(r, row, c[2], "  Prev  ", 5, "View the Previous Route", "212") &&
         (to_orders ? rte_page_button(r, row, c[3], " Orders ", 1, "Access Route Order Summary", "41")
                    : rte_page_button(r, row, c[3], " Stops ", 1, "Access Route Stop Summary", "40")) &&
         rte_page_button(r, row, c[4], " Resources ", 2, "Access Route Resources", "43") &&
         rte_page_button(r, row, c[5], " Actual ", 2, "Access Actual Trip Info", "42") &&
         rte_page_button(r, row, c[6], " Cancel ", -1, "Exit Without Saving", "0", "Cancel");
}

void rte_page_grid_colours(kit::ListWin& grid) {
  const DlgColourScheme& scheme = dlg_colours();
  grid.attr = scheme.background;
  grid.attr_current = scheme.highlight;
  grid.bar_attr = scheme.background;
}

void rte_page_grid_keys(kit::Form& form, int grid_field, int cancel_field, kit::ListWin& grid, int tab_on_cancel) {
  form.special_keys = [grid_field, cancel_field, tab_on_cancel](kit::Form& f, std::uint16_t k) -> int {
    if (f.current == grid_field) return 0;  // the grid's own handler hands on the rest
    if (k == key::Tab && f.current == cancel_field) {
      kit::form_end(f, tab_on_cancel);
      return 1;
    }
    // The route ID field is recognised by its name "nowrite", so a page has to give it that name
    // for Enter to work.
    if (k == key::Enter && f.name_of(f.current) == "nowrite") {
      kit::form_end(f, kRteNewId);
      return 1;
    }
    return dlg_common_keys(f, k);
  };
  // The handler keeps this pointer, so the grid has to outlive the form's use of it.
  kit::ListWin* g = &grid;
  form.before_field_leave = [grid_field, g](kit::Form& f, int field) -> int {
    // An empty grid has no current cell to check. Otherwise the result is 0 when the check passes
    // and 1 when it fails.
    if (field != grid_field || g->row_count() == 0) return 0;
    return g->check_current(f) ? 0 : 1;
  };
}

void rte_page_date_time(const RouteRecord& r, char date6[6], char time4[4]) {
  char date[8];
  fld_format_date(r.dispatch_date, date);
  // Positions 2 and 5 hold the separators and are skipped; the time below drops position 2 in the
  // same way, so 08:45 becomes 0845. Neither output is terminated.
  const char d6[6] = {date[0], date[1], date[3], date[4], date[6], date[7]};
  std::memcpy(date6, d6, 6);
  char hhmm[5];
  fld_format_hhmm(r.dispatch_time, hhmm);
  const char t4[4] = {hhmm[0], hhmm[1], hhmm[3], hhmm[4]};
  std::memcpy(time4, t4, 4);
}

void rte_editor_written_for_good(RteEditor& ed, const char* id6) {
  std::erase_if(ed.written, [id6](const std::unique_ptr<RteEditor::Stored>& s) { return std::memcmp(s->route.id, id6, 6) == 0; });
}

void rte_editor_before_write(RteEditor& ed, const char* id6) {
  // The first snapshot wins. A second one would record what a page has already written, and Cancel
  // would then restore that instead of the original.
  for (const auto& s : ed.written)
    if (std::memcmp(s->route.id, id6, 6) == 0) return;
  auto s = std::make_unique<RteEditor::Stored>();
  KeyedFile* f = route_file();
  s->existed = rte_read_route_id(f, id6, s->route);
  std::memset(&s->member, ' ', sizeof s->member);
  s->member.kind = 'm';
  std::memcpy(s->member.route_id, id6, 6);
  s->had_member = s->existed && rec_access('m', 'r', f, &s->member, 7, 7) > 0;
  app_status() = 0;
  // An entry is kept even when the route did not exist. It stops a later call from taking the
  // newly written route for the original.
  ed.written.push_back(std::move(s));
}

std::int16_t rte_editor_save_work(RteEditor& ed) {
  rte_editor_before_write(ed, ed.work.id);
  const std::int16_t st = rte_save_and_reload(route_file(), ed.work);
  // The key moves only after a successful save, so the list does not point at an ID that failed to
  // be stored.
  if (st == 0 && ed.list != nullptr && ed.list->key != nullptr) std::memcpy(ed.list->key, ed.work.id, 6);
  return st;
}

int rte_edit_route(RecordList& list, int first_page) {
  auto ed = std::make_unique<RteEditor>();
  ed->list = &list;
  // The kind is changed to 'r' for the run and is not set back here, so the caller finds 'r'
  // afterwards.
  if (list.kind == 'm') {
    ed->map_mode = true;
    list.kind = 'r';
  }
  if (blank_id(list.key)) {
    char blank[6];
    std::memset(blank, ' ', 6);
    new_route(ed->work, blank);
    ed->is_new = true;
  } else if (!load_by_key(*ed)) {
    dlg_message_number(kRteMsgReadError);
    return 0;
  }
  // Equal copies mean no changes yet. A new route is still stored at its first saving exit,
  // because is_new is tested besides the difference.
  ed->saved = ed->work;
  bool made_new = false;  // a new route was saved during the run
  int page = first_page == kRtePageOrders || first_page == kRtePageResources || first_page == kRtePageActual
                 ? first_page
                 : kRtePageStops;
  int x = 0;
  do {
    x = run_page(*ed, page);
    if (ed->map_mode && x == kRteExitCancel) ed->result = kRteMapReject;
    if (ed->map_mode && x == kRteExitOk) ed->result = kRteMapAccept;
    if (saving_exit(x) && (ed->is_new || differs(ed->work, ed->saved))) {
      if (blank_id(ed->work.id)) {
        dlg_message_number(kMsgEmptyId);
      } else if (const std::int16_t st = rte_editor_save_work(*ed); st != 0) {
        dlg_message_number(st == kRecReadOnly ? 0 : st);
      } else {
        if (ed->is_new) made_new = true;
        ed->is_new = false;
        ed->saved = ed->work;
      }
    }
    // A saving exit is where Cancel stops: what the pages wrote before it stays written.
    if (saving_exit(x)) ed->written.clear();
    switch (x) {
      case kRteExitCancel:
        // What the current route's pages wrote since its last saving exit is put back; the new
        // route a page saved stays.
        restore_written(*ed, ed->is_new);
        break;
      case kRteToStops: page = kRtePageStops; break;
      case kRteToOrders: page = kRtePageOrders; break;
      case kRteToActual: page = kRtePageActual; break;
      case kRteToResources: page = kRtePageResources; break;
      case kRteIncrement: {
        char next[6];
        RouteRecord probe;
        // One following ID is tried. If it cannot be formed or is already in use, the message is
        // queued and the current route stays open.
        if (txt_increment_id(ed->work.id, next, 6) != 0 || rte_read_route_id(route_file(), next, probe)) {
          ed->pending = kRteMsgNoFreeId;
          break;
        }
        std::memcpy(list.key, next, 6);
        new_route(ed->work, next);
        ed->is_new = true;
        ed->saved = ed->work;
        break;
      }
      case kRteNext:
      case kRtePrev: {
        // The list steps from its key, so the key is first set to the route on screen. A route
        // still marked new is not in the file, and the key is left as it was.
        if (!ed->is_new) std::memcpy(list.key, ed->work.id, 6);
        const std::int16_t st = x == kRteNext ? dlg_list_next(list) : dlg_list_previous(list);
        app_status() = 0;
        if (st != 0) {
          ed->pending = st;
        } else if (!load_by_key(*ed)) {
          ed->pending = kRteMsgReadError;
        }
        ed->saved = ed->work;
        break;
      }
      case kRteNewId: {
        char id[6];
        std::memset(id, ' ', 6);
        // Zero from the dialog leaves the current route open. An entered ID that is not in the
        // file opens as a new route.
        if (dlg_enter_id(id, 6) == 0) break;
        std::memcpy(list.key, id, 6);
        if (!load_by_key(*ed)) ed->pending = kRteMsgReadError;
        ed->saved = ed->work;
        break;
      }
      default:
        break;
    }
    // Queued messages appear once the switch is done and are cleared so that they show once.
    if (ed->pending != 0) {
      dlg_message_number(ed->pending);
      ed->pending = 0;
    }
  } while (x != kRteExitCancel && x != kRteExitOk);
  // Page forms are closed only here because they stay open while the user moves between pages and
  // routes.
  if (ed->stops_page && ed->stops_page->form) {
    kit::form_close(*ed->stops_page->form);
    ed->stops_page.reset();
  }
  if (ed->orders_page && ed->orders_page->form) {
    kit::form_close(*ed->orders_page->form);
    ed->orders_page.reset();
  }
  rte_resources_close(*ed);
  rte_trip_actuals_close(*ed);
  if (ed->map_mode) return ed->result;
  return made_new ? 1 : ed->result;
}

// Works on local copies of the ID and class, so the caller's values change only when the entry is
// accepted.
int rte_add_order_request(char* id6, char* route_class, bool must_be_new) {
  char id[6];
  std::memcpy(id, id6, 6);
  // Anything but a digit from 1 to 9 starts as class 1; a space or '0' does, for example.
  char cls = route_class[0] >= '1' && route_class[0] <= '9' ? route_class[0] : '1';
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const bool ok = frm_printf(r, "\n Enter a Route ID:") && frm_printf(r, "\n Enter Route Class:") &&
                  frm_printf(r, "@p[1,22]@fd3[######]", id, &kit::string_field, "Enter a Valid ID", nullptr, "U") &&
                  frm_printf(r, "@p[2,22]@fd2[#]", &cls, &kit::choice_field, "Select a route class from the list",
                             "1,2,3,4,5,6,7,8,9") &&
                  frm_printf(r, "@p[4,1]@fd2[   OK   ]", nullptr, &dlg_button_class, "Verify Route ID and Add Order", "1") &&
                  frm_printf(r, "@p[4,22]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Cancel Add Order Request", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Input Request ", 5, 31, 50);
  r->special_keys = dlg_common_keys;
  int result = 0;
  for (;;) {
    const int x = kit::form_run(*r);
    if (x != 1) break;
    // Brings the typed text into id and cls, which the form fields point to, before they are read.
    kit::form_store_all(*r);
    char typed[6];
    // The ID is upper-cased before it is checked, so r9 becomes R9. The cast matters because
    // toupper is undefined for negative char values.
    for (int i = 0; i < 6; ++i) typed[i] = char(std::toupper(static_cast<unsigned char>(id[i])));
    int st = fld_check_id(typed, 6);
    if (st == 0 && must_be_new) {
      RouteRecord probe;
      std::memset(&probe, ' ', sizeof probe);
      std::memcpy(probe.id, typed, 6);
      const std::int16_t found = rte_read_route(route_file(), probe, 6);
      // The status is read before it is cleared, since it tells a damaged file from another read
      // failure. A found value of 0 means the ID is free.
      const std::int16_t why = app_status();
      app_status() = 0;
      if (found > 0) st = kMsgRouteExists;
      else if (found < 0) st = why == kMsgDamaged ? kMsgDamaged : kMsgReadFailed;
    }
    if (st != 0) {
      dlg_message_number(st);
      // The form stays open with what was typed, so the user can correct it.
      continue;
    }
    std::memcpy(id6, typed, 6);
    route_class[0] = cls;
    result = 1;
    break;
  }
  kit::form_close(*r);
  return result;
}
