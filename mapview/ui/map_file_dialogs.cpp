// The map's file screens: " KVL Map Files " (which own street maps are shown), " Map
// Parameters " (own maps or Kart map data) and " Available Printer Drivers ".
#include "mapview/ui/map_file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_kart.h"
#include "mapview/map_print.h"
#include "mapview/map_search.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/rec_shared.h"
#include "shell/dlg_dialogs.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {

constexpr int kKvlFilesHelp = 33;
constexpr int kMapParamsHelp = 39;
constexpr int kScreenColumns = 80;
constexpr int kMaxRows = 23;
constexpr int kNameWidth = 15;

void show(int number) {
  if (auto f = map_state().hooks.show_message) f(number);
}

// The display name of a map code: the state's name, else the code itself.
std::string display_name(const char code[2]) {
  const char c[3] = {code[0], code[1], '\0'};
  char name[16] = {};
  int found = 0;
  rec_state_code_to_name(c, name, &found);
  // An unknown code keeps both characters, blank included: 'A',' ' is shown as "A ", which code_of
  // turns back into the same two bytes.
  return found ? std::string(name) : std::string(c, 2);
}

// The code of a display name: the state's code, else its first two characters.
void code_of(const std::string& name, char code[2]) {
  // Undoes display_name: TEXAS is looked up and gives TX, while a name that is no state gives its
  // own first characters, padded with a blank.
  int found = 0;
  rec_state_name_to_code(name.c_str(), code, &found);
  if (found) return;
  code[0] = name.size() > 0 ? name[0] : ' ';
  code[1] = name.size() > 1 ? name[1] : ' ';
}

// A line of the list. The check field is bound to the address of flag, so the vector must not grow
// or be reordered while a form over it exists.
struct MapFileEntry {
  std::string name;
  std::int16_t flag = 0;
};

// Inserts a name at its sorted place; an equal name is not inserted twice.
void insert_sorted(std::vector<MapFileEntry>& list, const std::string& name) {
  // The binary search needs the list in name order, which holds because insertion goes through
  // here. The same file in two directories therefore gives one line.
  auto at = std::lower_bound(list.begin(), list.end(), name,
                             [](const MapFileEntry& e, const std::string& n) { return e.name < n; });
  if (at != list.end() && at->name == name) return;
  list.insert(at, MapFileEntry{name, 0});
}

// The map files found in the current directory and along PATH, by display name.
std::vector<MapFileEntry> find_map_files() {
  std::vector<MapFileEntry> list;
  map_search_dirs([&](const std::string& dir) {
    char pattern[kFilPathSize];
    fil_make_path(dir.c_str(), "*", 'k', pattern);
    if (pattern[0] == '\0') return true;
    FileEntry entry{};
    // The first call takes the pattern, later ones nullptr to continue the same search. The size
    // test stops it at 100 names even within one directory.
    for (int rc = fil_find_file(pattern, 0, &entry); rc == 0 && list.size() < kMapFileListMax;
         rc = fil_find_file(nullptr, 0, &entry)) {
      const std::size_t n = strnlen(entry.name, sizeof entry.name);
      if (n > 6) continue;  // only two-letter codes name map files
      // A one-letter file such as "A.KVL" has the dot in second place, which becomes a blank;
      // upper case then makes "ad.kvl" and "AD.KVL" one entry.
      char code[2] = {entry.name[0], n > 1 && entry.name[1] != '.' ? entry.name[1] : ' '};
      for (char& c : code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      insert_sorted(list, display_name(code));
    }
    return list.size() < kMapFileListMax;
  });
  return list;
}

std::string trimmed(const char* text, std::size_t width) {
  std::string s(text, strnlen(text, width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Stored codes are turned into check marks by name, the form edits the marks, and the checked
// names are turned back into codes for the new record. Until OK is accepted neither the open maps
// nor the record is touched.
int map_select_kvl_files() {
  std::vector<MapFileEntry> list = find_map_files();
  std::uint8_t setup[kMapSetupSize];
  map_setup_codes(nullptr, setup);
  for (int i = 0; i < kKvlSlots; ++i) {
    const char* code = reinterpret_cast<const char*>(setup + 1 + 2 * i);
    // Two blanks or two zero bytes are an unused slot. A stored code whose file is no longer found
    // matches no entry and so drops out of the next record written.
    if ((code[0] == ' ' && code[1] == ' ') || (code[0] == 0 && code[1] == 0)) continue;
    const std::string name = display_name(code);
    for (MapFileEntry& e : list)
      if (e.name == name) e.flag = 1;
  }
  if (list.empty()) {
    show(kMsgNoMapFiles);
    return 0;
  }

  const int count = static_cast<int>(list.size());
  const int entry_rows = (count + 3) / 4;
  // Runs again after too many were checked. The flags live in list, outside the loop, so the marks
  // are still there in the new form.
  for (;;) {
    // The names as the fields show them, blank-padded; the form keeps pointers to them.
    std::vector<std::string> names;
    for (const MapFileEntry& e : list) names.push_back(e.name.substr(0, kNameWidth));
    FormPtr f(frm_menu_new());
    if (!f) return 0;
    FormRecord* r = f.get();
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
      const std::int16_t row = static_cast<std::int16_t>(1 + i / 4), col = static_cast<std::int16_t>(2 + (i % 4) * 18);
      ok = frm_printf(r, "@p[%d,%d][@p[%d,%d]@fd[#]@p[%d,%d]] %s", row, col, row, std::int16_t(col + 1), &list[i].flag,
                      &kit::check_field, "Space bar selects or clears the map", row, std::int16_t(col + 2),
                      names[static_cast<std::size_t>(i)]);
    }
    // One blank row stays above the buttons: 5 files take rows 1 and 2, and the buttons row 4. The
    // strings "1" and "0" are the form's results tested below.
    const std::int16_t buttons = static_cast<std::int16_t>(entry_rows + 2);
    ok = ok && frm_printf(r, "@p[%d,20]@fd2[   OK   ]", buttons, nullptr, &dlg_button_class, "Show the checked maps", "1") &&
         frm_printf(r, "@p[%d,46]@fd2[ Cancel ]", buttons, nullptr, &dlg_button_class, "Keep the maps as they are", "0");
    if (!ok) return 0;
    frm_menu_end(r);
    // More map files than fit: the form scrolls to the field the cursor is on.
    dlg_setup_popup(*r, " KVL Map Files ", std::min(entry_rows + 4, kMaxRows), kScreenColumns - 4, kKvlFilesHelp);
    r->special_keys = dlg_common_keys;
    const int result = kit::form_run(*r);
    if (result == 1) kit::form_store_all(*r);
    kit::form_close(*r);
    f.reset();
    if (result != 1) return 0;
    int flagged = 0;
    for (const MapFileEntry& e : list) flagged += e.flag != 0;
    if (flagged > kKvlSlots) {
      show(kMsgTooManyMapFiles);
      continue;
    }
    break;
  }
  // A fresh record first, so that slots beyond the new choice hold no old codes. The limit checked
  // above keeps next inside the slots.
  map_setup_record(setup, 'i');
  int next = 0;
  for (const MapFileEntry& e : list) {
    if (e.flag == 0) continue;
    // Codes are packed from the first slot in name order: AD, TEXAS and XY give "ADTXXY".
    code_of(e.name, reinterpret_cast<char*>(setup + 1 + 2 * next));
    ++next;
  }
  MapState& m = map_state();
  // The new codes are passed in directly because the stored record still holds the old ones at
  // this point.
  map_open_kvl_files(reinterpret_cast<const char*>(setup + 1), m.kvl.slots, 'o');
  map_setup_record(setup, 'w');
  // Road labels remembered on the old maps point at roads the new ones may not have.
  for (RoadLabelList& l : m.road_labels) l.count = 0;
  return 1;
}

int map_params_dialog() {
  std::uint8_t* g = env_state().grenv;
  const bool kart = grenv::word(g, grenv::kDataSource) != 0;
  // Exactly the width of the four-column field, without a terminator; "KVL " is padded to fill it.
  char source[4];
  std::memcpy(source, kart ? "KART" : "KVL ", 4);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n Map Data Source:@p[1,18]@fd2[####]", source, &PickListField, "Press Any Key For A List",
                  "KART,KVL") ||
      !frm_printf(r, "@p[3,4]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[3,19]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Map Parameters ", 5, 30, kMapParamsHelp);
  r->special_keys = dlg_common_keys;
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  f.reset();
  if (result != 1) return result;
  const bool want_kart = trimmed(source, 4) == "KART";
  if (want_kart != kart) {
    MapState& m = map_state();
    // The running source is ended before the word changes and the other is started after it, so
    // the two are not open together.
    if (kart) map_kart_end();
    else map_open_kvl_files(nullptr, m.kvl.slots, 'c');
    grenv::set_word(g, grenv::kDataSource, want_kart ? 1 : 0);
    if (want_kart) map_kart_start();
    else map_open_kvl_files(nullptr, m.kvl.slots, 'o');
  }
  // Runs after OK even when the source is unchanged. A failed write is reported, but the switch
  // already made stays and the result is still 1.
  if (env_state().grenv_file != nullptr && map_write_graphics_env() != 0) show(kEnvWriteFailed);
  return result;
}

int map_print_dialog() {
  std::vector<PrinterEntry> list;
  if (map_list_printer_files(list) == 0) return kMsgNoPrinterDriver;
  // Sorting comes before the file lookup, so one index means the same driver in list, names, files
  // and chosen.
  std::sort(list.begin(), list.end(),
            [](const PrinterEntry& a, const PrinterEntry& b) { return map_printer_compare(a.name, b.name) < 0; });
  std::vector<std::string> names, files;
  for (const PrinterEntry& e : list) names.push_back(e.name);
  map_printer_file(static_cast<int>(names.size()), names, files);
  const std::string remembered = map_remembered_printer();
  std::int16_t chosen = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].file = files[i];
    // Compares at most eight characters, so "AHDBW24.PRT" is matched on "AHDBW24.". The empty test
    // keeps a missing choice from matching a driver without a file name.
    list[i].selected = !remembered.empty() && remembered.compare(0, 8, files[i], 0, 8) == 0;
    if (list[i].selected && chosen < 0) chosen = static_cast<std::int16_t>(i);
  }

  const int count = static_cast<int>(list.size());
  const bool two = count >= 14;
  // The first column takes the odd one: 15 drivers split 8 and 7; 13 stay in a single column.
  const int first_column = two ? (count + 1) / 2 : count;
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = true;
  for (int i = 0; ok && i < count; ++i) {
    const bool second = i >= first_column;
    const std::int16_t row = static_cast<std::int16_t>(second ? i - first_column : i);
    const std::int16_t col = static_cast<std::int16_t>(second ? 38 : 2);
    // The radio fields share chosen, which is read afterwards as an index into list; -1 means
    // none.
    ok = frm_printf(r, "@p[%d,%d](@p[%d,%d]@fd[#]@p[%d,%d]) %s", row, col, row, std::int16_t(col + 1), &chosen,
                    &kit::radio_field, "Space bar chooses the printer", row, std::int16_t(col + 2),
                    list[static_cast<std::size_t>(i)].name);
  }
  const std::int16_t buttons = static_cast<std::int16_t>(first_column + 2);
  ok = ok && frm_printf(r, "@p[%d,2]@fd2[   OK   ]", buttons, nullptr, &dlg_button_class, "Proceed with printing", "1") &&
       frm_printf(r, "@p[%d,%d]@fd2[ Cancel ]", buttons, std::int16_t(two ? 60 : 25), nullptr, &dlg_button_class,
                  "Return to menu without printing", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Available Printer Drivers ", first_column + 3, two ? 70 : 35, 0);
  r->special_keys = dlg_common_keys;
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  f.reset();
  if (result != 1) return 0;
  if (chosen < 0 || chosen >= count) return kMsgNoPrinterChosen;
  const std::string& file = list[static_cast<std::size_t>(chosen)].file;
  // Without an open environment the choice is not remembered; printing goes on.
  map_remember_printer(file);
  return map_print_setup(file.c_str());
}
