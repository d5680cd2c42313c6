/*
 * Runs the route window on a private copy of the caller's list, so the marks made there can be
 * dropped or handed back at the end. rte_route_list prepares that copy, passes
 * rte_route_list_buttons to lst_run_window as the handler for exit codes, and afterwards carries
 * marks, current key and change flags to the caller and the map state. The handler answers 1 to
 * end the window and 0 to keep it running. A report is requested after the list form has been
 * released.
 */
#include "routes/ui/route_list.h"

#include <cstring>
#include <vector>

#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/report_request.h"
#include "records/route_record.h"
#include "routes/route_check.h"
#include "routes/ui/multiple_rename.h"
#include "routes/ui/route_editor.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_copy_orders.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"
#include "shell/mrk_marking.h"

namespace {

constexpr int kHelp = 108;
constexpr std::int16_t kMsgNoRoutes = 103, kMsgNotAvailable = 8590;

// Below the row of the buttons every list has.
constexpr LstButton kButtons[] = {
    {24, 3, "   OK   ", -1, "Save Changes and Exit", 1, 0},
    {24, 17, " Copy Order ", 6, "Display the Copy Order window", 203, 'O'},
    {24, 35, " Reports ", 3, "Display the Report window", 214, 'P'},
    {24, 63, " Cancel ", -1, "Exit Without Saving", 0, 0}};

// Built afresh on each call because the heading follows the edition: letter 'U' gives "Despatch"
// and "Veh", any other letter "Dispatch" and "Tlr".
LstWindow window() {
  const bool u = edition_settings().letter == 'U';
  return {" Route List ", kHelp,
          u ? "\nID         C/T    Despatch      Time   Dist    Wgt   Vol   Pcs   Pal  Veh"
            : "\nID         C/T    Dispatch      Time   Dist    Wgt   Vol   Pcs   Pal  Tlr",
          kButtons};
}

// `changed` is set here but not cleared, so an earlier change survives an edit that changed
// nothing. The kind goes back to 'r' before the list is positioned again.
void edit(kit::Form& f, RecordList& list, int& changed) {
  kit::form_hide(f);
  if (rte_edit_route(list, kRtePageStops) != 0) changed = 1;
  list.kind = 'r';
  dlg_list_find_id(f, list);
}

void not_available() { dlg_message_number(kMsgNotAvailable); }

}  // namespace

RteListHooks& rte_list_hooks() {
  static RteListHooks h;
  return h;
}

// The raw code is first translated by lst_exit_code, then offered to the common buttons; the
// switch sees what they did not take.
int rte_route_list_buttons(kit::Form& f, int x, RecordList& list, int& changed) {
  x = lst_exit_code(window(), x);
  if (lst_common_button(f, x, list, changed)) return 0;
  const RteListHooks& h = rte_list_hooks();
  switch (x) {
    // The three codes that end the list are told apart again in rte_route_list: 0 skips the map
    // update, 214 sends the report request.
    case 0:
    case 1:
    case 214:
      return 1;
    case 200:
      // Blanking the six-byte key is the one difference from kListOpenCode, which opens the editor
      // with the key as it stands.
      std::memset(list.key, ' ', 6);
      edit(f, list, changed);
      return 0;
    case 203:
      if (fil_copy_orders_dialog(list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return 0;
    case 209:
      // Marking is no change to a route, so `changed` stays as it is; changed marks are counted at
      // the end by lst_marks_back.
      if (mrk_mark_routes(list) != 0) dlg_list_find_id(f, list);
      return 0;
    case 213:
      // Tested before the choice is offered, so a read-only file refuses both kinds of rename.
      if (edition_settings().write_flags[kWriteFlagRoutes] == 0) {
        dlg_message_number(kRecReadOnly);
        return 0;
      }
      switch (rte_rename_choice()) {
        case kRteRenameSingle:
          lst_rename_current(f, list, true, kMsgNotAvailable);
          break;
        case kRteRenameMultiple:
          if (rte_multiple_rename_entry(list) != 0) {
            changed = 1;
            dlg_list_find_id(f, list);
          }
          break;
        default:
          break;
      }
      return 0;
    case 216:
      if (h.totals == nullptr) not_available();
      else h.totals(list);
      return 0;
    case kListOpenCode:
      edit(f, list, changed);
      return 0;
    default:
      return 0;
  }
}

int rte_route_list(RecordList& global) {
  // The list works on a copy of the marks and its own route buffer; the marks go back when
  // the window ends with them changed, unless it ends with Cancel.
  RouteRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  auto list = app_new_record_list('r', 6, 0, env_state().route_file, kRteListMarks);
  list->record = &buffer;
  // The key is the first six bytes of the buffer itself: writing the key also writes the start of
  // the record, and the buffer must outlive the list's use of it.
  list->key = reinterpret_cast<char*>(&buffer);
  lst_copy_marks(*list, global);
  // Browsing the file, the global array holds the routes the map plots, not marks: the window
  // starts with none and leaves that array alone unless marks were made.
  const bool browsing = global.mode == kListBrowse;
  if (browsing) list->ids_used = 0;
  if (global.key != nullptr) std::memcpy(list->key, global.key, 6);
  RouteRecord first;
  std::memset(&first, ' ', sizeof first);
  std::memset(first.id, 0, 6);
  if (rte_read_route(list->file, first, 0) <= 0) {
    app_status() = 0;
    std::memset(list->key, ' ', 6);
    dlg_message_number(kMsgNoRoutes);
  } else if (global.key == nullptr || global.key[0] == ' ' || global.key[0] == '\0') {
    // A caller without a usable key starts at the first route just read.
    std::memcpy(list->key, first.id, 6);
  }
  const LstWindow w = window();
  FormPtr f(lst_build_window(*list, w));
  if (!f) return 0;
  int changed = 0;
  const int x = lst_run_window(*f, *list, w, rte_route_list_buttons, changed);
  f.reset();
  if (x != 0) {
    MapState& m = map_state();
    // Or-ing keeps a flag that was already set before this window ran.
    m.routes_changed = m.routes_changed || changed != 0;
    m.orders.rebuild = 1;
  }
  if (!(browsing && list->mode == kListBrowse) && lst_marks_back(global, *list, x)) changed = 1;
  // Copied back on every exit that gets here, Cancel included, so the caller's position follows
  // the list.
  if (global.key != nullptr && global.record != nullptr) std::memcpy(global.key, list->key, 6);
  if (x == 214) {
    const std::int16_t st = rpt_request_route_report(lst_report_view(*list));
    if (st != 0) dlg_message_number(st);
    app_status() = 0;
  }
  return changed;
}
