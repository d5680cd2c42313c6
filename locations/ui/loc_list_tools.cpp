// The tools of the Location List: Location Parameters, Totals, Type Colors, the Set dialog and
// the route-class copy.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locations/loc_rc_copy.h"
#include "locations/loc_record.h"
#include "locations/loc_set.h"
#include "locations/ui/loc_list.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "records/rec_param.h"
#include "records/rec_util.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {

constexpr char kListPrompt[] = "Press Any Key For A List";
constexpr char kSave[] = "Save Changes and Exit", kNoSave[] = "Exit Without Saving";
constexpr std::int16_t kMsgWriteFailed = 572, kMsgNoTypes = 1000, kMsgRunAlready = 591, kMsgNoField = 534;

// The coordinates are narrowed to 16 bits, as at each %d of the pictures here. `code` comes back
// from form_run as a number, so "1" is tested as x == 1. The false of a failed frm_printf is
// passed on, which lets callers chain the calls with ||.
bool button(FormRecord* r, int row, int col, const char* text, const char* prompt, const char* code) {
  return frm_printf(r, "@p[%d,%d]@fd2[%s]", std::int16_t(row), std::int16_t(col), nullptr, &dlg_button_class, prompt, code,
                    dlg_form_literal(text, true));
}

}  // namespace

// ---- Location Parameters -------------------------------------------------------------------

int loc_parameters() {
  // The form edits local copies. The header and the environment state change only after OK, so
  // Cancel and Esc have nothing to undo.
  EnvState& env = env_state();
  char picture[24], attach[1], zone[1];
  std::memcpy(picture, env.header.label_picture, 24);
  attach[0] = env.header.auto_attach == 1 ? 'Y' : 'N';
  // The zone class is kept as 0 to 4 and shown as '1' to '5': a stored 2 shows as '3'. The clamp
  // keeps the character among the choices of the pick list.
  zone[0] = char('1' + std::clamp<int>(env.header.zone_class, 0, 4));
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n Location Identifier") || !frm_printf(r, "\n\n\n Auto Attach Neighborhood Node?") ||
      !frm_printf(r, "\n Zone Class                    ") ||
      !frm_printf(r, "@p[2,1]@fd3[@[24,#] ]", picture, &kit::string_field, "Enter up to 24 characters", nullptr, "U<_") ||
      !frm_printf(r, "@p[4,33]@fd2[#]", attach, &kit::cycle_field, "Click mouse button for options", "Y,N") ||
      !frm_printf(r, "@p[5,33]@fd2[#]", zone, &PickListField, "Click mouse button for options", "1,2,3,4,5") ||
      !button(r, 7, 2, "   OK   ", kSave, "1") || !button(r, 7, 25, " Cancel ", kNoSave, "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Location Parameters ", 8, 35, 62);
  r->special_keys = dlg_common_keys;
  const int x = kit::form_run(*r);
  // The fields are stored into picture, attach and zone before the form closes; the code below
  // reads only those.
  kit::form_store_all(*r);
  kit::form_close(*r);
  if (x != 1) return 0;
  env.header.auto_attach = attach[0] == 'Y' ? 1 : 0;
  // The setting is held twice, in the header that goes to the file and in the running state. Both
  // must change together, as with the zone class below.
  env.auto_attach = env.header.auto_attach;
  rec_normalize_id(picture, 24);
  std::memcpy(env.header.label_picture, picture, 24);
  // Back from the digit to the stored range: '3' - '1' is 2.
  const int zc = std::clamp(zone[0] - '1', 0, 4);
  env.header.zone_class = std::int16_t(zc);
  env.zone_class = std::int16_t(zc);
  zon_fill_zone_table(std::int16_t(zc));
  // The new settings are already in force in memory, so a failed write gives its message and the
  // result is still 1.
  if (env_write_header() != 0) dlg_message_number(kMsgWriteFailed);
  return 1;
}

// ---- Location Totals -----------------------------------------------------------------------

namespace {

// Adds one to the entry with this three-byte code, or appends the code with a count of 1. The
// search is linear, and appending keeps the order of first appearance. `code` needs no terminator.
void count_in(LocTotals::Entry* table, int& used, const char* code) {
  for (int i = 0; i < used; ++i)
    if (std::memcmp(table[i].code, code, 3) == 0) {
      ++table[i].count;
      return;
    }
  // With the table full a new code is dropped, while codes already in it go on counting.
  if (used >= 100) return;
  std::memcpy(table[used].code, code, 3);
  table[used++].count = 1;
}

void count_one(LocTotals& t, const LocationRecord& r) {
  // A state has two characters; the added blank lets it share the three-byte comparison with the
  // types.
  const char state[3] = {r.state[0], r.state[1], ' '};
  count_in(t.states, t.state_count, state);
  // An ID that starts with '*' is a template. It goes to slot 0, which loc_totals_count must have
  // set up as "DEF", whatever type the template carries.
  if (r.id[0] == '*') ++t.types[0].count;
  else count_in(t.types, t.type_count, r.type);
  ++t.counted;
}

}  // namespace

// Starts `t` afresh, so the same totals can be used again. Marked IDs are read one by one by key;
// with none marked, the whole file is walked. Slot 0 of the types is reserved for templates before
// the first record is counted.
std::int32_t loc_totals_count(RecordList& list, LocTotals& t) {
  t = LocTotals{};
  std::memcpy(t.types[0].code, "DEF", 3);
  t.types[0].count = 0;
  t.type_count = 1;
  LocationRecord r;
  dlg_working();
  // `ids` is a packed array and ids_used counts bytes: 24 bytes of 8-byte IDs are 3 marks. The
  // test of id_len keeps the division from zero.
  const int marked = list.id_len > 0 ? list.ids_used / list.id_len : 0;
  if (marked > 0) {
    for (int i = 0; i < marked && t.state_count < 100 && t.type_count < 100; ++i) {
      std::memset(&r, ' ', sizeof r);
      std::memcpy(r.id, list.ids + std::ptrdiff_t(i) * list.id_len, 8);
      // A marked ID whose record can't be read is left out of the count: with A, C and a vanished
      // GONE marked, the result is 2.
      if (rec_access('l', 'r', list.file, &r, 9, 9) <= 0) continue;
      count_one(t, r);
    }
  } else {
    // The result is dropped on purpose: it clears what earlier reads passed over, so the message
    // at the end speaks of this walk.
    rec_take_skipped();
    for (bool first = true; loc_walk(list.file, r, first); first = false) count_one(t, r);
  }
  // The working notice is closed before the next call may put up a message.
  dlg_working_close();
  // The totals leave out what could not be read, and say so.
  dlg_tell_skipped_records(rec_take_skipped());
  return t.counted;
}

void loc_totals(RecordList& list) {
  LocTotals t;
  const std::int32_t counted = loc_totals_count(list, t);
  // States three to a row, types three to a row beside them ("DEF" only when it counts).
  std::vector<LocTotals::Entry> states, types;
  // An entry is created with a count of 1, so the test for 0 cuts off no state that was met.
  for (int i = 0; i < t.state_count && t.states[i].count != 0; ++i) states.push_back(t.states[i]);
  // Starting at 1 leaves out "DEF" when there are no templates.
  for (int i = t.types[0].count ? 0 : 1; i < t.type_count; ++i) types.push_back(t.types[i]);
  // Rounds up to whole rows of three and takes the longer side: 7 states and 4 types need 3 and 2
  // rows, so 3. The 1 gives an empty result a blank row to show.
  const int rows = std::max<int>({(int(states.size()) + 2) / 3, (int(types.size()) + 2) / 3, 1});
  std::vector<kit::ListColumn> cols;
  // Each column is a position and a width. Cells 0 to 5 are three pairs of state and count, cells
  // 6 to 11 three pairs of type and count; the fill loop below relies on this order.
  for (int k = 0; k < 3; ++k) cols.push_back({1 + 9 * k, 2}), cols.push_back({4 + 9 * k, 4});
  for (int k = 0; k < 3; ++k) cols.push_back({30 + 10 * k, 3}), cols.push_back({34 + 10 * k, 4});
  const int shown = std::min(rows, 15);
  auto list_win = std::make_unique<kit::ListWin>(cols, shown, 59);
  const auto number = [](std::int32_t n) {
    char b[5];
    fld_format_fixed(n, 0, b, 4);
    return std::string(b, 4);
  };
  for (int r = 0; r < rows; ++r) {
    kit::ListRow row = list_win->blank_row();
    for (int k = 0; k < 3; ++k) {
      // Entries run across and then down: row 1, group 2 shows entry 5. The shorter side runs out
      // first and leaves its cells blank.
      const std::size_t s = std::size_t(3 * r + k);
      if (s < states.size()) row.cells[std::size_t(2 * k)] = std::string(states[s].code, 2), row.cells[std::size_t(2 * k + 1)] = number(states[s].count);
      if (s < types.size()) row.cells[std::size_t(6 + 2 * k)] = std::string(types[s].code, 3), row.cells[std::size_t(7 + 2 * k)] = number(types[s].count);
    }
    list_win->insert_row(r, row);
  }
  list_win->attr = dlg_colours().background;
  list_win->scroll_column = rows > 15;
  list_win->set_current(0);
  // The field has four digits, so a larger count shows as 9999.
  std::int16_t total = std::int16_t(std::min<std::int32_t>(counted, 9999));
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  // A full list leaves no blank line above the total: the popup keeps its 20 rows.
  const int at = rows >= 15 ? 17 : shown + 3;
  // Up to 14 rows the popup grows with the list: 14 rows put the total at 17 and the height at 20.
  // From 15 rows on both stay there.
  const int height = rows >= 15 ? 20 : shown + 6;
  // The list window is moved into the form here, so it has to be filled and set up before this
  // call and `list_win` must not be used after it.
  if (!frm_printf(r, "\n State Totals@[17, ]Location Type Totals\n") ||
      !frm_printf(r, "@p[2,0]@fbp[]", nullptr, nullptr, std::move(list_win)) ||
      !frm_printf(r, "@p[%d,1]@f{totallocs}p[Total Locations ####]", std::int16_t(at), &total, &kit::number16_field) ||
      !button(r, at + 2, 25, "   OK   ", "Close the window", "1"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Location Totals ", height, 60, 89);
  r->special_keys = dlg_common_keys;
  // The exit code is ignored because there is nothing to save.
  kit::form_run(*r);
  kit::form_close(*r);
}

// ---- Location Type Colors ------------------------------------------------------------------

namespace {

// The index is the colour number, and the number at the start of each name is read back after the
// dialog, so the two must agree. A name may have at most 16 characters, the size of a choice
// field, which "13 LIGHT MAGENTA" fills, and no comma, since commas part the choices.
const char* const kColourNames[17] = {"0  BLACK",        "1  BLUE",         "2  GREEN",       "3  CYAN",
                                      "4  RED",          "5  MAGENTA",      "6  BROWN",       "7  LIGHT GRAY",
                                      "8  DARK GRAY",    "9  LIGHT BLUE",   "10 LIGHT GREEN", "11 LIGHT CYAN",
                                      "12 LIGHT RED",    "13 LIGHT MAGENTA", "14 YELLOW",     "15 WHITE",
                                      "16 DEFAULT"};

}  // namespace

int loc_type_colors_load(LocationTypeRecord& rec) {
  // The old codes and colours are copied first, because the next lines clear them in `rec`. The
  // key is left as the caller set it.
  const LocationTypeRecord old = rec;
  std::memset(rec.codes, 0, sizeof rec.codes);
  for (auto& c : rec.marker) c = 16;
  int n = 0;
  LocationRecord r;
  rec_take_skipped();
  // The limit is tested before the walk, so no further record is read once 30 types are found. The
  // caller takes the list of passed-over records afterwards.
  for (bool first = true; n < 30 && loc_walk(env_state().file, r, first); first = false) {
    if (r.type[0] == ' ' && r.type[1] == ' ' && r.type[2] == ' ') continue;
    bool known = false;
    for (int i = 0; i < n && !known; ++i) known = std::memcmp(rec.codes[i], r.type, 3) == 0;
    if (known) continue;
    std::memcpy(rec.codes[n], r.type, 3);
    // Colours follow the code, not the slot: with T05 in old slot 0 at colour 4 and T05 now the
    // sixth type met, marker[5] becomes 4. A type without an old entry keeps 16.
    for (int i = 0; i < 30; ++i)
      if (std::memcmp(old.codes[i], r.type, 3) == 0) rec.marker[n] = std::clamp<std::int16_t>(old.marker[i], 0, 16);
    ++n;
  }
  return n;
}

int loc_type_colors() {
  LocationTypeRecord rec;
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(rec.key, "xlocty", 6);
  // Without a stored record there are no old codes to match, so the load below gives each type the
  // default colour.
  if (rec_param_access('x', 'r', env_state().file, &rec, 6, 6) <= 0) {
    std::memset(rec.codes, 0, sizeof rec.codes);
    for (auto& c : rec.marker) c = 16;
  }
  const int n = loc_type_colors_load(rec);
  dlg_tell_skipped_records(rec_take_skipped());
  if (n == 0) {
    dlg_message_number(kMsgNoTypes);
    return 0;
  }
  std::string names;
  for (int i = 0; i < 17; ++i) names += std::string(i ? "," : "") + kColourNames[i];
  char chosen[30][16];
  for (int i = 0; i < n; ++i) {
    std::memset(chosen[i], ' ', 16);
    // The name is copied without a terminator into a field padded with blanks; the clamp keeps the
    // index inside the table.
    const char* name = kColourNames[std::clamp<int>(rec.marker[i], 0, 16)];
    std::memcpy(chosen[i], name, std::strlen(name));
  }
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = true;
  // Two types share a line, rounded up: 5 types take 3 lines. The buttons and the height of the
  // popup follow from this.
  const int lines = (n + 1) / 2;
  for (int i = 0; i < n && ok; ++i) {
    if (i % 2 == 0) ok = frm_printf(r, "\n");
    const std::string type(rec.codes[i], 3);
    ok = ok && frm_printf(r, " %s @fd2[@[16,#] ] ", dlg_form_literal(type, false), chosen[i], &PickListField,
                          "Click mouse button for options", names.c_str());
  }
  const int at = lines + 3;
  ok = ok && frm_printf(r, "@p[%d,2]@fd2[   OK   ]", std::int16_t(at), nullptr, &dlg_button_class, kSave, "1") &&
       frm_printf(r, "@p[%d,19]@fd2[ Reset ]", std::int16_t(at), nullptr, &dlg_button_class, "Reset all types to the default color", "2") &&
       frm_printf(r, "@p[%d,36]@fd2[ Cancel ]", std::int16_t(at), nullptr, &dlg_button_class, kNoSave, "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, "Location Type Colors", lines + 4, 46, 35);
  r->special_keys = dlg_common_keys;
  const int x = kit::form_run(*r);
  kit::form_store_all(*r);
  kit::form_close(*r);
  if (x == 1) {
    // atoi takes the leading number, so "12 LIGHT RED" gives 12. The std::string supplies the
    // terminator that `chosen` lacks.
    for (int i = 0; i < n; ++i) rec.marker[i] = std::int16_t(std::clamp(std::atoi(std::string(chosen[i], 16).c_str()), 0, 16));
  } else if (x == 2) {
    // Reset ignores the picks and sets all thirty slots, those without a type too.
    for (auto& c : rec.marker) c = 16;
  } else {
    return 0;
  }
  // The map reads the colours from this record: a write that fails is said.
  if (rec_param_access('x', 'w', env_state().file, &rec, 6, 0) != 0) {
    dlg_message_number(kMsgWriteFailed);
    return 0;
  }
  // The map's copy is replaced only after the write succeeded, so it matches the stored record.
  map_state().location_types = rec;
  return 1;
}

// ---- The Set dialog ------------------------------------------------------------------------

namespace {

// The hints stand in the order of the field indexes that loc_set_field_index returns; a change to
// the order of kLocSetFields must be made here too. An index out of range, such as the negative
// one for no field chosen, gives an empty hint.
const char* set_hint(int field) {
  static const char* const hints[kLocSetFieldCount] = {
      "Enter time (hh:mm) and route class", "Enter a Destination ID and zone class", "Enter an Origin ID and zone class",
      "Enter Y/N and route class",          "Enter time (hh:mm) and route class",    "Enter an ID and zone class",
      "Enter a single letter or number",    "Enter A,B,C,D or E and route class",    "Enter up to 3 characters",
      "Enter up to 3 characters and zone class"};
  return field >= 0 && field < kLocSetFieldCount ? hints[field] : "";
}

}  // namespace

void loc_set_dialog(kit::Form& list_form, RecordList& list) {
  char field[20], value[8], rc[1] = {'1'}, zc[1] = {'1'};
  std::memset(field, ' ', sizeof field);
  std::memset(value, ' ', sizeof value);
  std::string names;
  for (int i = 0; i < kLocSetFieldCount; ++i) names += std::string(i ? "," : "") + kLocSetFields[i];
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n    Field\n\n    Change to\n\n    Route Class\n    Zone Class") ||
      !frm_printf(r, "@p[1,16]@fd2[@[20,#]]", field, &PickListField, kListPrompt, names.c_str()) ||
      !frm_printf(r, "@p[3,16]@f{value}d3[@[8,#]]", value, &kit::string_field, nullptr, nullptr, "U<_") ||
      !frm_printf(r, "@p[5,16]@fd2[#]", rc, &PickListField, kListPrompt, "1,2,3,4,5,6,7,8,9") ||
      !frm_printf(r, "@p[6,16]@fd2[#]", zc, &PickListField, kListPrompt, "1,2,3,4,5") ||
      !button(r, 8, 5, "   OK   ", kSave, "1") || !button(r, 8, 27, " Cancel ", kNoSave, "0"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Set ", 9, 40, 111);
  r->special_keys = dlg_common_keys;
  const int value_field = r->find("value");
  r->on_field_enter = [&](kit::Form& form, int n) {
    if (n != value_field) return;
    // The picked field name is still in the form at this point; storing it first makes the hint
    // match the current choice.
    kit::form_store_all(form);
    kit::form_prompt(form, set_hint(loc_set_field_index(field, sizeof field)));
  };
  int chosen = -1;
  for (;;) {
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) break;
    // Other exit codes run the form again with the entries kept.
    if (x != 1) continue;
    chosen = loc_set_field_index(field, sizeof field);
    if (chosen < 0) {
      dlg_message_number(kMsgNoField);
      continue;
    }
    const std::string name = kLocSetFields[chosen];
    char v[8];
    // A copy is normalised, so `value`, which the form shows, stays as typed if an error brings
    // the dialog back.
    std::memcpy(v, value, 8);
    rec_normalize_id(v, 8);
    // The list's key is saved and put back after the run, on errors too, so the list stays on its
    // location.
    const std::string key(list.key, std::size_t(list.key_len));
    const std::int16_t e = list.ids_used > 0 ? loc_set_marked(list, name.c_str(), v, rc[0] - '1', zc[0] - '1')
                                             : loc_set_all(list, name.c_str(), v, rc[0] - '1', zc[0] - '1');
    std::memcpy(list.key, key.data(), key.size());
    // Passed-over records don't count as a failure: they are told and the dialog closes. Other
    // errors return to the form for another try.
    if (e == kRecPassedOver) {
      dlg_tell_skipped_records(rec_take_skipped());
      break;
    }
    if (e != 0) {
      dlg_message_number(e);
      continue;
    }
    break;
  }
  kit::form_close(*r);
  // The dialog is released before the list behind it is refreshed.
  f.reset();
  // A new type shows in the list at once.
  if (chosen == 8) dlg_list_find_id(list_form, list);
}

// ---- The route-class copy ------------------------------------------------------------------

namespace {

// The choices checked, then the copy over the marked locations or, with none marked, over all,
// the dialog's counter following it: 0 or the message. `ran` is set once the choices pass.
std::int16_t rte_route_class_copy_run(FormRecord& r, RecordList& list, char from, char to, char clear,
                                      std::int16_t& count, bool& ran) {
  const int fi = loc_route_class_index(from), ti = loc_route_class_index(to), ci = loc_route_class_index(clear);
  // The check comes before `ran` is set, so refused choices can be corrected and Execute pressed
  // again.
  const std::int16_t bad = rte_route_class_copy_check(fi, ti, ci);
  if (bad != 0) return bad;
  ran = true;
  const int locs = r.find("locs");
  RteCopyCallbacks cb;
  // The counter field is bound to `count`: load brings the new value into the field's text and the
  // paint shows it. `count` must therefore be the caller's variable behind the form, not a local
  // one.
  cb.progress = [&](int n) {
    count = std::int16_t(std::min(n, 9999));
    r.field(locs).funcs->load(r, locs);
    kit::form_paint_field(r, locs);
  };
  cb.message = [](std::int16_t m) { dlg_message_number(m); };
  app_install_break_handler();
  int changed = 0;
  const std::string key(list.key, std::size_t(list.key_len));
  const std::int16_t st = list.ids_used > 0 ? rte_route_class_copy_marked(list, fi, ti, ci, &changed, cb)
                                            : rte_route_class_copy_all(list, fi, ti, ci, &changed, cb);
  std::memcpy(list.key, key.data(), key.size());
  // The final number of changed locations replaces the last progress figure, after an error as
  // well.
  count = std::int16_t(std::min(changed, 9999));
  r.field(locs).funcs->load(r, locs);
  return st;
}

}  // namespace

void rte_route_class_copy(RecordList& list) {
  char from[1] = {' '}, to[1] = {' '}, clear[1] = {' '};
  std::int16_t count = 0;
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  // The last choice is a blank, for no class; the class to clear may be left that way.
  const char* classes = "1,2,3,4,5,6,7,8,9, ";
  if (!frm_printf(r, "@p[1,2]Copy From      Copy To@p[2,2]Route Class    Route Class") ||
      !frm_printf(r, "@p[5,2]Clear Windows and Parameters@p[6,2]in Route Class@p[8,2]Locations Changed") ||
      !frm_printf(r, "@p[2,14]@fd2[#]", from, &PickListField, kListPrompt, classes) ||
      !frm_printf(r, "@p[2,29]@fd2[#]", to, &PickListField, kListPrompt, classes) ||
      !frm_printf(r, "@p[6,20]@fd2[#]", clear, &PickListField, kListPrompt, classes) ||
      !frm_printf(r, "@p[8,20]@f{locs}p[####]", &count, &kit::number16_field) ||
      !frm_printf(r, "@p[10,4]@fh2d2[ Execute ]", nullptr, &dlg_button_class, "Start the process", "258") ||
      !button(r, 10, 19, "  Close  ", "Close the window", "0"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Class Copy ", 11, 32, 104);
  r->special_keys = dlg_common_keys;
  bool ran = false;
  for (;;) {
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) break;
    if (x != 258 && x != 0x2D00) continue;
    // One opening of the dialog allows one copy. A further Execute gets the message, and the
    // dialog must be opened again for another run.
    if (ran) {
      dlg_message_number(kMsgRunAlready);
      continue;
    }
    const std::int16_t st = rte_route_class_copy_run(*r, list, from[0], to[0], clear[0], count, ran);
    if (st == kRecPassedOver) dlg_tell_skipped_records(rec_take_skipped());
    else if (st != 0) dlg_message_number(st);
    // Clears the status this run may have left, so it doesn't carry over into later work.
    if (ran) app_status() = 0;
  }
  kit::form_close(*r);
}
