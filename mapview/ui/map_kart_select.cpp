/*
 * Lets the user pick which Kart maps are used and makes the pick take effect. The maps found by
 * the path scan are marked from the stored record, the form edits the marks in place, and the
 * marked entries are packed back into the record before the Kart maps are started again. The form
 * runs in a loop because a pick over the limit is refused; its marks live in the caller's list and
 * so survive the rerun.
 */
#include "mapview/ui/map_kart_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mapview/kvl_files.h"
#include "mapview/map_kart.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr int kKartFilesHelp = 20;
constexpr int kScreenColumns = 80;
constexpr int kMaxRows = 23;
constexpr int kEntryWidth = 19;  // a blank, the check position and 15 columns of name
constexpr int kPerLine = 4;

void show(int number) {
  if (auto f = map_state().hooks.show_message) f(number);
}

int ticked(const KartMapList& list) {
  return static_cast<int>(std::count_if(list.entries.begin(), list.entries.end(),
                                        [](const KartMapEntry& e) { return e.selected != 0; }));
}

}  // namespace

int map_kart_select_form(KartMapList& list) {
  const int count = static_cast<int>(list.entries.size());
  const int entry_lines = (count + kPerLine - 1) / kPerLine;
  for (;;) {
    // The names as the fields show them, right-aligned; the form keeps pointers to them.
    std::vector<std::string> names;
    for (const KartMapEntry& e : list.entries) {
      // A name may fill its array with no terminator, hence strnlen. Trailing blanks go before
      // right-aligning: "YUMA, AZ" gets seven blanks in front and 15 columns in all.
      std::string n(e.name, strnlen(e.name, kKartListNameSize));
      while (!n.empty() && n.back() == ' ') n.pop_back();
      char shown[kKartListNameSize + 1];
      std::snprintf(shown, sizeof shown, "%*s", kKartListNameSize, n.c_str());
      names.emplace_back(shown);
    }
    FormPtr f(frm_menu_new());
    if (!f) return 0;
    FormRecord* r = f.get();
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
      const auto row = static_cast<std::int16_t>(1 + i / kPerLine);
      // Entry 5 lands on row 2, column 20.
      const auto col = static_cast<std::int16_t>(1 + (i % kPerLine) * kEntryWidth);
      ok = frm_printf(r, "@p[%d,%d][@p[%d,%d]@fd[#]@p[%d,%d]]%s", row, col, row, std::int16_t(col + 1),
                      &list.entries[static_cast<std::size_t>(i)].selected, &kit::check_field,
                      "Space bar selects or clears the map", row, std::int16_t(col + 2),
                      names[static_cast<std::size_t>(i)]);
    }
    const auto buttons = static_cast<std::int16_t>(entry_lines + 2);
    ok = ok &&
         frm_printf(r, "@p[%d,3]@fd2[   OK   ]", buttons, nullptr, &dlg_button_class, "Use the checked maps", "1") &&
         frm_printf(r, "@p[%d,65]@fd2[ Cancel ]", buttons, nullptr, &dlg_button_class, "Keep the maps as they are",
                    "0");
    if (!ok) return 0;
    frm_menu_end(r);
    // A list longer than the window scrolls to the field the cursor is on.
    dlg_setup_popup(*r, " KART Map Files ", std::min(count / kPerLine + 4, kMaxRows), kScreenColumns - 3,
                    kKartFilesHelp);
    r->win.title = " KART Map Files";  // the border's own text, one blank shorter
    r->win.border_attr = map_state().colors.dialog[2];
    r->special_keys = dlg_common_keys;
    const int result = kit::form_run(*r);
    if (result == 1) kit::form_store_all(*r);
    kit::form_close(*r);
    f.reset();
    if (result == 1 && ticked(list) > kKartMaxMaps) {
      show(kMsgTooManyMapFiles);
      continue;
    }
    return result;
  }
}

int map_kart_select_files() {
  KartMapList list;
  map_kart_list_clear(list);
  KartMapState& k = map_kart_state();
  // The stored record is read first because its names decide which found entries start ticked.
  map_kart_read_record();
  std::string dir;
  map_kart_scan_path(list, dir);
  map_kart_list_mark(list, &k.record.names[0][0], kKartMaxMaps, kKartNameSize);
  if (list.entries.empty()) {
    show(kMsgNoMapFiles);
    return 0;
  }
  // Cancelling leaves the stored choice and the running maps alone; the ticks were in the local
  // list.
  if (map_kart_select_form(list) != 1) return 0;
  // The old maps are ended before their record is overwritten.
  map_kart_end();
  KartRecord& rec = k.record;
  std::memcpy(rec.key, "et", 2);
  std::memset(rec.directory, 0, sizeof rec.directory);
  // Copies at most one byte less than the array holds, so the zeros set above end the text.
  std::memcpy(rec.directory, dir.data(), std::min(dir.size(), sizeof rec.directory - 1));
  std::int16_t next = 0;
  for (const KartMapEntry& e : list.entries) {
    // A row below 0 has no place in the metro table and so no code to store. The form's limit
    // keeps next within names.
    if (e.selected == 0 || e.row < 0) continue;
    std::memset(rec.names[next], 0, kKartNameSize);
    std::memcpy(rec.names[next], map_kart_metro_table()[e.row].code, kKartCodeSize);
    ++next;
  }
  // Clears the codes left from a longer earlier choice.
  for (int i = next; i < kKartMaxMaps; ++i) std::memset(rec.names[i], 0, kKartCodeSize);
  rec.count = next;
  map_kart_write_record();
  map_kart_start();
  // Road labels remembered on the old maps point at roads the new ones may not have.
  for (RoadLabelList& l : map_state().road_labels) l.count = 0;
  return 1;
}
