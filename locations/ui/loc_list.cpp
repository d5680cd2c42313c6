// The Location List: the browse screen of the environment's locations and its buttons.
#include "locations/ui/loc_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/report_request.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"
#include "shell/mrk_marking.h"

namespace {

// Shows the locations in a browse window and turns button codes into actions on the list's current
// key. loc_location_list lends the list a record buffer and room for marks, loc_list_setup points
// the list at them, and the shared window runner calls loc_location_list_buttons for the codes.
// That handler returns 1 to close the window and 0 to stay, and sets `changed` when something was
// altered. The geocode and goto actions go through hooks that may be unset, in which case a
// message is shown.
constexpr int kHelp = 88;
constexpr std::int16_t kMsgGotoDone = 1000;

// Below the row of the buttons every list has.
constexpr LstButton kButtons[] = {
    {24, 2, "   OK   ", -1, "Save Changes and Exit", 1, 0},
    {24, 12, " Copy RC ", 6, "Display the Copy Route Class window", 202, 'R'},
    {24, 23, "  Goto  ", 2, "Focus on the current ID in graphics", 207, 'G'},
    {24, 33, " Geocode ", 2, "Geocode a list or marked list of locations", 206, 'E'},
    {24, 44, " Reports ", 3, "Display the Report window", 214, 'P'},
    {24, 55, "  Set   ", 2, "Display the Set window", 215, 'S'},
    {24, 65, " Cancel ", -1, "Exit Without Saving", 0, 0}};

LstWindow window() {
  // Edition letter U heads the last columns Place and RC instead of City and St.
  const bool u = edition_settings().letter == 'U';
  return {" Location List ", kHelp,
          u ? "\nID       Type Name And Address                            Place         RC"
            : "\nID       Type Name And Address                            City          St",
          kButtons};
}

void edit_current(kit::Form& f, RecordList& list, int& changed) {
  kit::form_hide(f);
  // The route class is passed by reference from the shared state, so the Windows page opens on the
  // class last shown there, even for another location.
  if (loc_edit(list, kLocPageInfo, loc_state().route_class) != 0) changed = 1;
  list.kind = 'l';
  // The editor can move to other IDs, so the window is repositioned on the key it left behind.
  dlg_list_find_id(f, list);
}

}  // namespace

// Returns 0 when a first location was read, else the number of the message to show. The key is the
// start of the buffer itself, one kind character plus eight of ID, so reading a record also moves
// the key.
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
  // With nothing read, the key is left as the kind and a blank ID.
  std::memset(list.key, ' ', 9);
  list.key[0] = 'l';
  std::memset(list.key + 1, ' ', 8);
  return kLocNoLocations;
}

int loc_location_list_buttons(kit::Form& f, int x, RecordList& list, int& changed) {
  x = lst_exit_code(window(), x);
  if (lst_common_button(f, x, list, changed)) return 0;
  const LocHooks& h = loc_state().hooks;
  switch (x) {
    case 0:
    case 1:
    // Reports only closes the window here; loc_location_list makes the request after the form is
    // gone.
    case 214:
      return 1;
    case 200:
      // A blank ID is how the editor is asked for a new location.
      std::memset(list.key + list.prefix_len, ' ', 8);
      edit_current(f, list, changed);
      return 0;
    case 202:
      rte_route_class_copy(list);
      return 0;
    case 206: {
      if (!h.batch_geocode) {
        dlg_message_number(kLocNotAvailable);
        return 0;
      }
      char text[81] = {};
      h.batch_geocode(list, text);
      // The summary comes centred: any character but a blank makes it worth showing.
      if (std::strspn(text, " ") < std::strlen(text)) {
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
      // Taken and cleared before the test, so no status lingers for a later action. Message 1000
      // means success, just as 0 does.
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
      lst_rename_current(f, list, edition_settings().write_flags[kWriteFlagLocations] != 0, kLocNotAvailable);
      return 0;
    case 215:
      loc_set_dialog(f, list);
      return 0;
    case 216:
      loc_totals(list);
      return 0;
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
  // Parks the caller's ID storage in `ids` and gives the list one blank eight-character slot per
  // possible mark; the second swap, after the window closes, hands the old storage back.
  list.id_storage.swap(ids);
  list.ids = list.id_storage.data();
  list.ids_capacity = std::int16_t(kLocListMarks * 8);
  const std::int16_t none = loc_list_setup(list, &buffer);
  if (none != 0) dlg_message_number(none);
  const LstWindow w = window();
  FormPtr f(lst_build_window(list, w));
  if (!f) return 0;
  int changed = 0;
  const int x = lst_run_window(*f, list, w, loc_location_list_buttons, changed);
  // Frees the window before a report is requested.
  f.reset();
  if (x == 214) {
    const std::int16_t st = rpt_request_list_report(lst_report_view(list));
    if (st != 0) dlg_message_number(st);
    app_status() = 0;
  }
  // The marks live while the list is open.
  list.id_storage.swap(ids);
  list.ids = list.id_storage.empty() ? nullptr : list.id_storage.data();
  list.ids_used = 0;
  list.ids_capacity = std::int16_t(list.id_storage.size());
  list.mode = kListBrowse;
  // Both pointers lead into the local buffer, which ends with this call.
  list.record = nullptr;
  list.key = nullptr;
  return changed;
}
