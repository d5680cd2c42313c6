#include "routes/ui/route_list.h"

#include <cstring>
#include <span>
#include <vector>

#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/report_request.h"
#include "records/route_record.h"
#include "routes/route_check.h"
#include "routes/ui/route_editor.h"
#include "shell/base/app_process.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_copy.h"
#include "shell/fil_copy_orders.h"
#include "shell/frm_language.h"
#include "shell/mrk_list.h"

namespace {

constexpr int kHelp = 108;
constexpr int kRowAt = 2;
constexpr std::int16_t kMsgNoRoutes = 103, kMsgNotAvailable = 8590;

int alt_code(int x) {
  switch (x) {
    case 0x1E00: return 200;  // Alt-A
    case 0x2E00: return 201;  // Alt-C
    case 0x2000: return 204;  // Alt-D
    case 0x2100: return 205;  // Alt-F
    case 0x3200: return 209;  // Alt-M
    case 0x3100: return 213;  // Alt-N
    case 0x1400: return 216;  // Alt-T
    case 0x1800: return 203;  // Alt-O
    case 0x1900: return 214;  // Alt-P
    default: return x;
  }
}

FormRecord* build(RecordList& list) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  const bool u = edition_settings().letter == 'U';
  bool ok = frm_printf(r, u ? "\nID         C/T    Despatch      Time   Dist    Wgt   Vol   Pcs   Pal  Veh"
                            : "\nID         C/T    Dispatch      Time   Dist    Wgt   Vol   Pcs   Pal  Tlr") &&
            frm_printf(r, "@p[21,0]@[74,\304]\n");
  for (int i = 0; i < kListRows && ok; ++i)
    ok = frm_printf(r, "@p[%d,0]@f[@[75,#]]", std::int16_t(kRowAt + i), nullptr, &mrk_list_row_field);
  ok = ok && frm_printf(r, "@p[%d,75]@f[\36]", std::int16_t(kRowAt), nullptr, &mrk_list_scroll_field) &&
       frm_printf(r, "@p[%d,75]@f[\37]", std::int16_t(kRowAt + 18), nullptr, &mrk_list_scroll_field);
  for (int i = 1; i < 18 && ok; ++i) ok = frm_printf(r, "@p[%d,75]\262", std::int16_t(kRowAt + i));
  struct B {
    int row, col;
    const char* text;
    int hot;
    const char* prompt;
    const char* code;
  } buttons[] = {{22, 3, "  Add   ", 2, "Display the Add window", "200"},
                 {22, 13, "  Copy  ", 2, "Display the Copy window", "201"},
                 {22, 23, " Delete ", 1, "Delete an ID or marked list", "204"},
                 {22, 33, "  Find  ", 2, "Display the Find window", "205"},
                 {22, 43, "  Mark  ", 2, "Display the Mark window", "209"},
                 {22, 53, " Rename ", 3, "Display the Rename window", "213"},
                 {22, 63, " Totals ", 1, "Display the Totals window", "216"},
                 {24, 3, "   OK   ", -1, "Save Changes and Exit", "1"},
                 {24, 17, " Copy Order ", 6, "Display the Copy Order window", "203"},
                 {24, 35, " Reports ", 3, "Display the Report window", "214"},
                 {24, 63, " Cancel ", -1, "Exit Without Saving", "0"}};
  for (const B& b : buttons) {
    if (!ok) break;
    ok = b.hot >= 0 ? frm_printf(r, "@p[%d,%d]@fh%dd2[%s]", std::int16_t(b.row), std::int16_t(b.col), nullptr,
                                 &dlg_button_class, std::int16_t(b.hot), b.prompt, b.code, b.text)
                    : frm_printf(r, "@p[%d,%d]@fd2[%s]", std::int16_t(b.row), std::int16_t(b.col), nullptr,
                                 &dlg_button_class, b.prompt, b.code, b.text);
  }
  if (!ok) {
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route List ", 25, 76, kHelp);
  r->user = &list;
  r->special_keys = [](kit::Form& form, std::uint16_t k) -> int {
    if (form.current >= 0 && form.current <= kListScrollDown) return mrk_list_key_handler(form, k);
    return dlg_common_keys(form, k);
  };
  return r;
}

int hot_field(const kit::Form& f, char c) {
  for (int i = 0; i < f.field_count(); ++i) {
    const kit::Field& fl = *f.fields[std::size_t(i)];
    if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && fl.text[std::size_t(fl.hot)] == c) return i;
  }
  return -1;
}

void edit(kit::Form& f, RecordList& list, int& changed) {
  kit::form_hide(f);
  if (rte_edit_route(list, kRtePageStops) != 0) changed = 1;
  list.kind = 'r';
  dlg_list_find_id(f, list);
}

void not_available() { dlg_message_number(kMsgNotAvailable); }

bool same_marks(const RecordList& a, const RecordList& b) {
  return a.mode == b.mode && a.ids_used == b.ids_used &&
         (a.ids_used <= 0 || std::memcmp(a.ids, b.ids, std::size_t(a.ids_used)) == 0);
}

}  // namespace

RteListHooks& rte_list_hooks() {
  static RteListHooks h;
  return h;
}

int rte_route_list_buttons(kit::Form& f, int x, RecordList& list, int& changed) {
  x = alt_code(x);
  const RteListHooks& h = rte_list_hooks();
  switch (x) {
    case 0:
    case 1:
    case 214:
      return 1;
    case 200:
      std::memset(list.key, ' ', 6);
      edit(f, list, changed);
      return 0;
    case 201:
      if (fil_copy_routes_dialog(list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return 0;
    case 203:
      if (fil_copy_orders_dialog(list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return 0;
    case 204:
      if (fil_delete_listed_ids(f, list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return 0;
    case 205:
      dlg_find_id_form(f, list);
      return 0;
    case 209:
      if (h.mark_routes == nullptr) not_available();
      else if (h.mark_routes(list) != 0) dlg_list_find_id(f, list);
      return 0;
    case 213: {
      if (edition_settings().write_flags[kWriteFlagRoutes] == 0) {
        dlg_message_number(kRecReadOnly);
        return 0;
      }
      static const char* const labels[] = {"Single Rename", "Multiple Rename"};
      static const int hot[] = {0, 0};
      const int pick = dlg_pick_menu(" Rename ", labels, hot, 2, 2, 17, kHelp);
      if (pick == 1) {
        if (!browse_state().hooks.rename_id) return not_available(), 0;
        dlg_list_rename_id(f, list);
        dlg_list_find_id(f, list);
      } else if (pick == 2) {
        if (h.multiple_rename == nullptr) return not_available(), 0;
        if (h.multiple_rename(f, list) != 0) {
          changed = 1;
          dlg_list_find_id(f, list);
        }
      }
      return 0;
    }
    case 216:
      if (h.totals == nullptr) not_available();
      else h.totals(list);
      return 0;
    case kListTabCode: {
      const int add = hot_field(f, 'A');
      if (add >= 0) f.current = add;
      return 0;
    }
    case kListOpenCode:
      edit(f, list, changed);
      return 0;
    default:
      return 0;
  }
}

int rte_route_list(RecordList& global) {
  // The list works on a copy of the marks and its own route buffer; the marks go back when
  // the window ends with them changed.
  RouteRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  auto list = app_new_record_list('r', 6, 0, env_state().route_file, kRteListMarks);
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  list->mode = global.mode;
  list->ids_used = std::min(global.ids_used, list->ids_capacity);
  if (global.ids != nullptr && list->ids_used > 0) std::memcpy(list->ids, global.ids, std::size_t(list->ids_used));
  if (global.key != nullptr) std::memcpy(list->key, global.key, 6);
  RouteRecord first;
  std::memset(&first, ' ', sizeof first);
  std::memset(first.id, 0, 6);
  if (rte_read_route(list->file, first, 0) <= 0) {
    app_status() = 0;
    std::memset(list->key, ' ', 6);
    dlg_message_number(kMsgNoRoutes);
  } else if (global.key == nullptr || global.key[0] == ' ' || global.key[0] == '\0') {
    std::memcpy(list->key, first.id, 6);
  }
  FormPtr f(build(*list));
  if (!f) return 0;
  int changed = 0, x = 0;
  dlg_list_fill_page(*list, *f, 'f');
  for (;;) {
    x = kit::form_run(*f);
    if (rte_route_list_buttons(*f, x, *list, changed) != 0) break;
    if (alt_code(x) != kListTabCode && !f->field(0).protect) f->current = 0;
  }
  kit::form_close(*f);
  f.reset();
  x = alt_code(x);
  if (x != 0) {
    MapState& m = map_state();
    m.routes_changed = m.routes_changed || changed != 0;
    m.orders.rebuild = 1;
  }
  if (!same_marks(*list, global) && global.ids != nullptr) {
    const std::int16_t used = std::min(list->ids_used, global.ids_capacity);
    if (used > 0) std::memcpy(global.ids, list->ids, std::size_t(used));
    global.ids_used = used;
    global.mode = list->mode;
    changed = 1;
  }
  if (global.key != nullptr && global.record != nullptr) std::memcpy(global.key, list->key, 6);
  if (x == 214) {
    PstListView view;
    view.kind = 'r';
    view.key = list->key;
    view.key_len = list->key_len;
    view.id_len = list->id_len;
    view.prefix_len = list->prefix_len;
    view.mode = list->mode;
    view.ids = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(list->ids),
                                             std::size_t(list->ids_used));
    view.ids_capacity = list->ids_capacity;
    const std::int16_t st = rpt_request_route_report(view);
    if (st != 0) dlg_message_number(st);
    app_status() = 0;
  }
  return changed;
}
