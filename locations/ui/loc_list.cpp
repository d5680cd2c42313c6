// The Location List: the browse screen of the environment's locations and its buttons.
#include "locations/ui/loc_list.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/report_request.h"
#include "shell/base/app_process.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/fil_copy.h"
#include "shell/frm_language.h"
#include "shell/mrk_list.h"
#include "shell/mrk_marking.h"

namespace {

constexpr int kHelp = 88;
constexpr int kRowAt = 2;  // the first row's line in the form
constexpr std::int16_t kMsgGotoDone = 1000;

int alt_code(int x) {
  switch (x) {
    case 0x1E00: return 200;  // Alt-A
    case 0x2E00: return 201;  // Alt-C
    case 0x1300: return 202;  // Alt-R
    case 0x2000: return 204;  // Alt-D
    case 0x2100: return 205;  // Alt-F
    case 0x1200: return 206;  // Alt-E
    case 0x2200: return 207;  // Alt-G
    case 0x3200: return 209;  // Alt-M
    case 0x3100: return 213;  // Alt-N
    case 0x1900: return 214;  // Alt-P
    case 0x1F00: return 215;  // Alt-S
    case 0x1400: return 216;  // Alt-T
    default: return x;
  }
}

FormRecord* build(RecordList& list) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  const bool u = edition_settings().letter == 'U';
  bool ok = frm_printf(r, u ? "\nID       Type Name And Address                            Place         RC"
                            : "\nID       Type Name And Address                            City          St") &&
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
                 {24, 2, "   OK   ", -1, "Save Changes and Exit", "1"},
                 {24, 12, " Copy RC ", 6, "Display the Copy Route Class window", "202"},
                 {24, 23, "  Goto  ", 2, "Focus on the current ID in graphics", "207"},
                 {24, 33, " Geocode ", 2, "Geocode a list or marked list of locations", "206"},
                 {24, 44, " Reports ", 3, "Display the Report window", "214"},
                 {24, 55, "  Set   ", 2, "Display the Set window", "215"},
                 {24, 65, " Cancel ", -1, "Exit Without Saving", "0"}};
  for (const B& b : buttons) {
    if (!ok) break;
    ok = b.hot >= 0 ? frm_printf(r, "@p[%d,%d]@fh%dd2[%s]", std::int16_t(b.row), std::int16_t(b.col), nullptr, &dlg_button_class,
                                 std::int16_t(b.hot), b.prompt, b.code, b.text)
                    : frm_printf(r, "@p[%d,%d]@fd2[%s]", std::int16_t(b.row), std::int16_t(b.col), nullptr, &dlg_button_class,
                                 b.prompt, b.code, b.text);
  }
  if (!ok) {
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Location List ", 25, 76, kHelp);
  r->user = &list;
  // The rows and scroll marks take the list keys, the buttons the common ones.
  r->special_keys = [](kit::Form& form, std::uint16_t k) -> int {
    if (form.current >= 0 && form.current <= kListScrollDown) return mrk_list_key_handler(form, k);
    return dlg_common_keys(form, k);
  };
  return r;
}

// The field whose hot letter is `c`.
int hot_field(const kit::Form& f, char c) {
  for (int i = 0; i < f.field_count(); ++i) {
    const kit::Field& fl = *f.fields[std::size_t(i)];
    if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && fl.text[std::size_t(fl.hot)] == c) return i;
  }
  return -1;
}

void edit_current(kit::Form& f, RecordList& list, int& changed) {
  kit::form_hide(f);
  if (loc_edit(list, kLocPageInfo, loc_state().route_class) != 0) changed = 1;
  list.kind = 'l';
  dlg_list_find_id(f, list);
}

}  // namespace

std::int16_t loc_list_setup(RecordList& list, void* buffer) {
  EnvState& env = env_state();
  list.kind = 'l';
  list.mode = kListBrowse;
  list.key_len = 9;
  list.prefix_len = 1;
  list.id_len = 8;
  list.ids_used = 0;
  list.record = buffer;
  list.key = static_cast<char*>(buffer);
  list.file = env.file;
  auto& loc = *static_cast<LocationRecord*>(buffer);
  std::memset(&loc, 0, sizeof loc);
  loc.kind = 'l';
  if (rec_access('l', 'r', list.file, &loc, 1, 9) > 0) return 0;
  std::memset(list.key, ' ', 9);
  list.key[0] = 'l';
  std::memset(list.key + 1, ' ', 8);
  return kLocNoLocations;
}

int loc_location_list_buttons(kit::Form& f, int x, RecordList& list, int& changed) {
  x = alt_code(x);
  const LocHooks& h = loc_state().hooks;
  switch (x) {
    case 0:
    case 1:
    case 214:
      return 1;
    case 200:
      kit::form_hide(f);
      std::memset(list.key + list.prefix_len, ' ', 8);
      if (loc_edit(list, kLocPageInfo, loc_state().route_class) != 0) changed = 1;
      list.kind = 'l';
      dlg_list_find_id(f, list);
      return 0;
    case 201:
      if (fil_copy_routes_dialog(list) != 0) {
        changed = 1;
        dlg_list_find_id(f, list);
      }
      return 0;
    case 202:
      rte_route_class_copy(list);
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
    case 206: {
      if (!h.batch_geocode) {
        dlg_message_number(kLocNotAvailable);
        return 0;
      }
      char text[81] = {};
      h.batch_geocode(list, text);
      if (text[0] != '\0' && text[0] != ' ') {
        dlg_message(text);
        changed = 1;
      }
      app_status() = 0;
      return 0;
    }
    case 207: {
      if (!h.goto_record) {
        dlg_message_number(kLocNotAvailable);
        return 0;
      }
      h.goto_record(list);
      const std::int16_t st = app_status();
      app_status() = 0;
      if (st != 0 && st != kMsgGotoDone) {
        dlg_message_number(st);
        return 0;
      }
      changed = 1;
      return 1;
    }
    case 209:
      if (mrk_mark_locations(list) != 0) dlg_list_find_id(f, list);
      return 0;
    case 213:
      if (edition_settings().write_flags[kWriteFlagLocations] == 0) {
        dlg_message_number(kRecReadOnly);
        return 0;
      }
      if (!browse_state().hooks.rename_id) {
        dlg_message_number(kLocNotAvailable);
        return 0;
      }
      dlg_list_rename_id(f, list);
      dlg_list_find_id(f, list);
      return 0;
    case 215:
      loc_set_dialog(f, list);
      return 0;
    case 216:
      loc_totals(list);
      return 0;
    case kListTabCode: {
      const int add = hot_field(f, 'A');
      if (add >= 0) f.current = add;
      return 0;
    }
    case kListOpenCode:
      edit_current(f, list, changed);
      return 0;
    default:
      return 0;
  }
}

int loc_location_list(RecordList& list) {
  LocationRecord buffer;
  std::vector<char> ids(std::size_t(kLocListMarks) * 8, ' ');
  list.id_storage.swap(ids);
  list.ids = list.id_storage.data();
  list.ids_capacity = std::int16_t(kLocListMarks * 8);
  const std::int16_t none = loc_list_setup(list, &buffer);
  if (none != 0) dlg_message_number(none);
  FormPtr f(build(list));
  if (!f) return 0;
  int changed = 0, x = 0;
  dlg_list_fill_page(list, *f, 'f');
  for (;;) {
    x = kit::form_run(*f);
    if (loc_location_list_buttons(*f, x, list, changed) != 0) break;
    // Each pass starts on the list again, unless Tab has just left it for the buttons.
    if (alt_code(x) != kListTabCode && !f->field(0).protect) f->current = 0;
  }
  kit::form_close(*f);
  f.reset();
  if (alt_code(x) == 214) {
    PstListView view;
    view.kind = 'l';
    view.key = list.key;
    view.key_len = list.key_len;
    view.id_len = list.id_len;
    view.prefix_len = list.prefix_len;
    view.mode = list.mode;
    view.ids = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(list.ids), std::size_t(list.ids_used));
    view.ids_capacity = list.ids_capacity;
    const std::int16_t st = rpt_request_list_report(view);
    if (st != 0) dlg_message_number(st);
    app_status() = 0;
  }
  // The marks live while the list is open.
  list.id_storage.swap(ids);
  list.ids = list.id_storage.empty() ? nullptr : list.id_storage.data();
  list.ids_used = 0;
  list.ids_capacity = std::int16_t(list.id_storage.size());
  list.mode = kListBrowse;
  list.record = nullptr;
  list.key = nullptr;
  return changed;
}
