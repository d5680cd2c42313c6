/*
 * Runs three pop-up forms: the display settings in force, and the graphic parameter records for
 * KVL and Kart maps. The first turns thresholds and layer flags into text fields, lets the form
 * edit them and applies them to map_state() after OK, without writing a layer record. The other
 * two share param_form(), which edits copies of a record's values, writes the record to the open
 * environment and reads the thresholds again from it. Cancel leaves the map state as it was. The
 * form works on buffers owned by the calling function, so these must stay in place until it is
 * closed.
 */
#include "mapview/map_display_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mapview/kvl_files.h"
#include "mapview/map_graphics.h"
#include "mapview/map_icons.h"
#include "mapview/map_params.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "platform/kit/fields.h"
#include "records/display_params.h"
#include "records/env_file.h"
#include "records/rec_param.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {

constexpr char kOnOffDefault[] = "On,Off,Default";
constexpr char kPickPrompt[] = "Press Any Key For A List";

// Any value but 0 counts as Kart. The answer picks the layout and decides whether the Kart rows
// are applied.
bool kart_source() { return grenv::word(env_state().grenv, grenv::kDataSource) != 0; }

// One layer or label row: its threshold and flag, where it stands in the two layouts (row 0:
// not in that layout) and the column of its name.
struct LayerRow {
  const char* name;
  Threshold th;
  Layer flag;
  int own_row, kart_row, column;
};
// Columns where the pick fields start. The names stand further left, at 3 for kLeft rows and at 41
// for kRight rows.
constexpr int kLeft = 16, kRight = 56, kType = 26;
// A row's index is also the index of its field in DisplaySettingsValues::layer, so load, apply and
// the form must walk the table in the same order. The screen rows are separate from it: Minor
// Cities stands on row 6 on own maps and on row 8 on Kart maps.
constexpr LayerRow kRows[] = {
    {"Locations", kThLocations, kLyLocations, 2, 2, kLeft},
    {"Network", kThNetwork, kLyNetwork, 3, 3, kLeft},
    {"Orders", kThOrders, kLyOrders, 4, 4, kLeft},
    {"Routes", kThRoutes, kLyRoutes, 5, 5, kLeft},
    {"Links", kThLinkLabels, kLyLinkLabels, 8, 8, kLeft},
    {"Locations", kThLocationLabels, kLyLocationLabels, 9, 9, kLeft},
    {"Nodes", kThNodeLabels, kLyNodeLabels, 10, 10, kLeft},
    {"Orders", kThOrderLabels, kLyOrderLabels, 11, 11, kLeft},
    {"Rte Stops", kThStopLabels, kLyStopLabels, 12, 12, kLeft},
    {"State Borders", kThBoundaries, kLyBoundaries, 1, 1, kRight},
    {"Interstates", kThInterstates, kLyInterstates, 2, 2, kRight},
    {"Highways", kThHighways, kLyHighways, 3, 3, kRight},
    {"Major Streets", kThKartMajorStreets, kLyKartMajorStreets, 0, 4, kRight},
    {nullptr, kThStreets, kLyStreets, 4, 5, kRight},  // "Streets", on Kart maps "Minor Streets"
    {"Railroads", kThKartRailroads, kLyKartRailroads, 0, 6, kRight},
    {"Major Cities", kThMajorCities, kLyMajorCities, 5, 7, kRight},
    {"Minor Cities", kThCities, kLyCities, 6, 8, kRight},
    {"Places", kThPlaces, kLyPlaces, 7, 9, kRight},
    {"Water", kThKartWater, kLyKartWater, 0, 10, kRight},
    {"Parks", kThKartParks, kLyKartParks, 0, 11, kRight},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
static_assert(kRowCount <= 25);

// The label type fields: the kind word of the table, the object type its names are for, the
// choices.
struct KindRow {
  // Index into the kind words of the thresholds. The target goes along when a stored code is
  // turned into a name.
  ThresholdKind kind;
  int target;
  const char* choices;
};
// Field i is drawn on row 8 + i, so this order has to match the label rows Links to Rte Stops on
// rows 8 to 12.
constexpr KindRow kKinds[5] = {
    {kKindLinks, 1, "Name,Type,Distance"},
    {kKindLocations, 2, "ID,Ident,City"},
    {kKindNodes, 3, "ID,Name,City"},
    {kKindOrders, 5, "ID,Dest,Freq,Weight,Volume,Pieces,Pallets"},
    {kKindStops, 4, "Stop Num,ID,Ident,City"},
};

// Writes width characters and a terminating zero, so out needs width + 1 bytes. Shorter text is
// padded with blanks and longer text is cut: "On" in width 7 becomes "On" and five blanks.
void put(char* out, int width, const char* text) {
  std::memset(out, ' ', static_cast<std::size_t>(width));
  std::memcpy(out, text, std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(width)));
  out[width] = '\0';
}

// Compares two characters, enough to tell "On" from "Off" and "Pending" from "Routed" whatever
// padding follows. The text in with must have at least two.
bool starts(const char* field, const char* with) { return std::strncmp(field, with, 2) == 0; }

// A boxed group: its frame in line characters with the title in the top line.
bool frame(FormRecord* r, int top, int left, int bottom, int right, const char* title) {
  // The columns between the two corners: 34 for a box from 1 to 36.
  const int inner = right - left - 1;
  std::string line(static_cast<std::size_t>(inner), '\xC4');
  std::string head = line;
  // The title replaces as many line characters as it has, so the top line keeps its length. It
  // starts one place in and must fit in the rest of the line.
  head.replace(1, std::strlen(title), title);
  if (!frm_printf(r, "@p[%d,%d]\xDA%s\xBF", std::int16_t(top), std::int16_t(left), head)) return false;
  for (int row = top + 1; row < bottom; ++row) {
    if (!frm_printf(r, "@p[%d,%d]\xB3@p[%d,%d]\xB3", std::int16_t(row), std::int16_t(left), std::int16_t(row),
                    std::int16_t(right)))
      return false;
  }
  return frm_printf(r, "@p[%d,%d]\xC0%s\xD9", std::int16_t(bottom), std::int16_t(left), line) != 0;
}

bool pick(FormRecord* r, int row, int column, char* buffer, int width, const char* choices, const char* prompt) {
  // The width is written into the layout text, while position, buffer and choices go as arguments.
  // Width 7 gives "@fd2[@[7,#]]".
  const std::string text = "@p[%d,%d]@fd2[@[" + std::to_string(width) + ",#]]";
  return frm_printf(r, text.c_str(), std::int16_t(row), std::int16_t(column), buffer, &PickListField, prompt,
                    choices) != 0;
}

// The text goes in as an argument, so a percent sign in it is not taken as a format.
bool label(FormRecord* r, int row, int column, const char* text) {
  return frm_printf(r, "@p[%d,%d]%s", std::int16_t(row), std::int16_t(column), text) != 0;
}

}  // namespace

void map_display_settings_load(DisplaySettingsValues& v) {
  const MapState& m = map_state();
  for (int i = 0; i < kRowCount; ++i) {
    const LayerRow& row = kRows[i];
    // A threshold other than -1 means that a scale limit governs the layer, shown as "Default"
    // whatever its flag says. With -1 the flag decides: 1 is "On", anything else "Off".
    put(v.layer[i], 7, m.thresholds.t[row.th] != -1 ? "Default" : m.layers[row.flag] == 1 ? "On" : "Off");
  }
  for (int i = 0; i < 5; ++i) {
    // A code without a name for this target leaves the field blank.
    const char* name = env_label_kind_name(m.thresholds.kind[kKinds[i].kind], kKinds[i].target);
    put(v.kind[i], 8, name != nullptr ? name : "");
  }
  put(v.order_source, 7, grenv::word(env_state().grenv, grenv::kDisplayToggle) == 1 ? "Pending" : "Routed");
  put(v.location_stems, 3, m.layers[kLyLocationNodeLines] != 0 ? "On" : "Off");
  put(v.route_stems, 3, m.layers[kLyDomicileLegs] != 0 ? "On" : "Off");
  // Levels 0 to 4 show as their digit, any other value as D: 3 gives "3", 68 gives "D".
  const std::int32_t level = m.thresholds.t[kThKartWord68];
  char digit[2] = {static_cast<char>(level >= 0 && level <= 4 ? '0' + level : 'D'), '\0'};
  put(v.level, 1, digit);
}

void map_display_settings_apply(const DisplaySettingsValues& v) {
  MapState& m = map_state();
  const bool kart = kart_source();
  // The limits as the records hold them. "Default" needs these, since an earlier "On" or "Off" has
  // overwritten the limit in the map state with -1.
  DisplayThresholds stored;
  map_load_display_params(stored);
  for (int i = 0; i < kRowCount; ++i) {
    const LayerRow& row = kRows[i];
    if (row.own_row == 0 && !kart) continue;  // the Kart layers keep theirs on own maps
    std::int32_t& t = m.thresholds.t[row.th];
    std::int16_t& flag = m.layers.w[row.flag];
    if (starts(v.layer[i], "On")) {
      // The -1 takes the scale limit away and leaves the decision to the flag, which is how load
      // recognises a layer switched by hand.
      t = -1, flag = 1;
    } else if (starts(v.layer[i], "Of")) {
      t = -1, flag = 0;
    } else {
      // Back to the stored limit; a layer its record switches off stays off.
      t = stored.t[row.th];
      // Such a layer shows as "Off" the next time, not as "Default", because load sees -1 with
      // flag 0.
      if (t == -1) flag = 0;
    }
  }
  // Runs after the loop because it takes the finished limits and flags, together with the present
  // view scale.
  map_set_visibility(m.thresholds, m.view_scale, m.layers, &m.label_kinds[0], &m.label_kinds[1], &m.label_kinds[2],
                     &m.label_kinds[3]);
  for (int i = 0; i < 5; ++i) {
    char name[9];
    // The field is blank-padded, but the lookup takes a bare name: "ID" and six blanks are cut
    // back to "ID".
    std::memcpy(name, v.kind[i], 8);
    name[8] = '\0';
    int n = 8;
    while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
    const int code = env_label_kind_code(name);
    // A code of 0 means that the text names no kind, and the old kind stays.
    if (code != 0) m.thresholds.kind[kKinds[i].kind] = static_cast<std::int16_t>(code);
  }
  m.layers[kLyLocationNodeLines] = starts(v.location_stems, "On") ? 1 : 0;
  m.layers[kLyDomicileLegs] = starts(v.route_stems, "On") ? 1 : 0;
  const bool pending = starts(v.order_source, "Pe");
  // map_toggle_display() flips the source and does not set it, so it is called only when the
  // choice differs from the present one; otherwise an unchanged "Pending" would become "Routed".
  // The false leaves out the redraw.
  if (pending != (grenv::word(env_state().grenv, grenv::kDisplayToggle) == 1)) map_toggle_display(false);
  // Only the Kart form has this field. Any character but 0 to 4 is stored as 68, which lies
  // outside the levels and so comes back as D.
  if (kart) m.thresholds.t[kThKartWord68] = v.level[0] >= '0' && v.level[0] <= '4' ? v.level[0] - '0' : 68;
}

// Returns 1 after OK, once the settings are applied. Cancel and a form that could not be built
// both return 0 with the map state unchanged.
int map_display_settings() {
  const bool kart = kart_source();
  DisplaySettingsValues v;
  map_display_settings_load(v);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const int env_bottom = 13;
  // The layout is one chain on ok: after the first call that fails nothing more is added, and the
  // single test further down leaves with 0.
  bool ok = frame(r, 0, 1, env_bottom, 36, " Environment ") && label(r, 1, 3, "Display") &&
            label(r, 6, 2, std::string(34, '\xC4').c_str()) && label(r, 7, 3, "Label") && label(r, 7, kType, "Type");
  if (kart) {
    // Eleven geography rows and the display level make this box longer, so Miscellaneous moves
    // under Environment. The two share row 13, and the later frame puts its title over the bottom
    // line of the earlier one.
    ok = ok && frame(r, 0, 39, 17, 64, " Geography ") && label(r, 13, 41, "Display Level") &&
         frame(r, 13, 1, 17, 36, " Miscellaneous ");
  } else {
    // Seven geography rows leave room below, and here the two right-hand boxes share row 8.
    ok = ok && frame(r, 0, 39, 8, 64, " Geography ") && frame(r, 8, 39, 13, 64, " Miscellaneous ");
  }
  for (int i = 0; ok && i < kRowCount; ++i) {
    const LayerRow& row = kRows[i];
    const int at = kart ? row.kart_row : row.own_row;
    // Row 0 means that the layer is not in this layout. Its field keeps the loaded text, and apply
    // skips it as well.
    if (at == 0) continue;
    const char* name = row.name != nullptr ? row.name : kart ? "Minor Streets" : "Streets";
    ok = label(r, at, row.column == kLeft ? 3 : 41, name) && pick(r, at, row.column, v.layer[i], 7, kOnOffDefault, kPickPrompt);
  }
  for (int i = 0; ok && i < 5; ++i)
    ok = pick(r, 8 + i, kType, v.kind[i], 8, kKinds[i].choices, kart ? nullptr : kPickPrompt);
  // Order source and the stems: beside the Geography box on own maps, under the Environment
  // box on Kart maps.
  const int misc_row = kart ? 14 : 10, misc_label = kart ? 3 : 41, misc_field = kart ? kType : kRight;
  ok = ok && label(r, misc_row, misc_label, "Order Source") &&
       pick(r, misc_row, misc_field, v.order_source, 7, "Pending,Routed", kPickPrompt) &&
       label(r, misc_row + 1, misc_label, "Location Stems") &&
       pick(r, misc_row + 1, misc_field, v.location_stems, 3, "On,Off", kPickPrompt) &&
       label(r, misc_row + 2, misc_label, "Route Stems") &&
       pick(r, misc_row + 2, misc_field, v.route_stems, 3, "On,Off", kPickPrompt);
  if (kart) ok = ok && pick(r, 14, kRight, v.level, 1, "0,1,2,3,4,D", kPickPrompt);
  const int buttons = kart ? 20 : 15;
  // A button has no buffer, hence the null pointer. Its last text is the result that ends the
  // form, "1" for OK and "0" for Cancel, which is tested after the run.
  ok = ok && frm_printf(r, "@p[%d,2]@fd2[  OK  ]", std::int16_t(buttons), nullptr, &dlg_button_class,
                        "Use These Settings", "1") &&
       frm_printf(r, "@p[%d,58]@fd2[Cancel]", std::int16_t(buttons), nullptr, &dlg_button_class,
                  "Exit Without Changes", "0");
  if (!ok) return 0;
  // The order counts from here on: the layout is closed before the window is set up, the buffers
  // are loaded before the run, and the fields are stored back before the form is closed.
  frm_menu_end(r);
  dlg_setup_popup(*r, " Current Display Settings ", kart ? 22 : 17, 66,
                  kart ? kDisplaySettingsKartHelp : kDisplaySettingsHelp);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  const int result = kit::form_run(*r);
  // Without this the edits would stay in the form and apply would see the values loaded at the
  // start.
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  if (result != 1) return 0;
  map_display_settings_apply(v);
  return 1;
}

void map_toggle_display(bool redraw) {
  MapState& m = map_state();
  std::uint8_t* g = env_state().grenv;
  // 0 becomes 1 and any other value becomes 0, so the word holds 0 or 1 afterwards.
  grenv::set_word(g, grenv::kDisplayToggle, grenv::word(g, grenv::kDisplayToggle) == 0 ? 1 : 0);
  // With no graphics file open the new source holds in memory only.
  if (env_state().grenv_file != nullptr) map_write_graphics_env();
  m.routes_changed = true;
  // The orders of the other source are plotted in place of these, all of them.
  m.orders.mode = '0';
  m.orders.rebuild = 1;
  map_load_symbols(m.styles.size_class, m.icons);
  // map_display_settings_apply() stops here, with the orders marked for rebuilding but nothing
  // drawn yet.
  if (!redraw) return;
  // The pointer is taken off the screen while the map is drawn under it and put back at the end.
  dlg_mouse_hide();
  map_redraw(1, 1, 1, 1);
  // The hook is optional; without one the bars are left alone.
  if (m.hooks.repaint_bars) m.hooks.repaint_bars();
  dlg_mouse_show();
}

// ---- The graphic parameter forms ------------------------------------------------------------

namespace {

// Length of the key at the start of a parameter record, used to find it and to write it.
constexpr int kParamKey = 6;

// A check field over a record byte, and a number field over a record word; the form works on
// int16 copies that go back into the record after OK.
struct ParamCopy {
  // One of the two pointers is set and tells the kind: byte for a check field, word for a number
  // field. Both point into the record, which must outlive the copies.
  std::uint8_t* byte = nullptr;
  std::int16_t* word = nullptr;
  // The form is given the address of this value, so a copy must not move while the form exists.
  std::int16_t value = 0;
};

bool check(FormRecord* r, int row, int column, ParamCopy& c) {
  // The brackets stand one column to each side of the field: a check at 23 has them at 22 and 24.
  return frm_printf(r, "@p[%d,%d][@p[%d,%d]@fd[#]@p[%d,%d]]", std::int16_t(row), std::int16_t(column - 1),
                    std::int16_t(row), std::int16_t(column), &c.value, &kit::check_field, "Space bar toggles",
                    std::int16_t(row), std::int16_t(column + 1)) != 0;
}

bool number(FormRecord* r, int row, int column, int digits, ParamCopy& c) {
  // One # for each digit. The callers pass 4 or 3, and the prompt and upper limit follow from
  // that.
  const std::string text = "@p[%d,%d]@fd[" + std::string(static_cast<std::size_t>(digits), '#') + "]";
  if (!frm_printf(r, text.c_str(), std::int16_t(row), std::int16_t(column), &c.value,
                  &kit::number16_field, digits == 4 ? "Enter a number from 0 to 9999" : "Enter a number from 0 to 999"))
    return false;
  // The field just added is the last one, so its limits have to be set before anything else is
  // added.
  kit::Field& field = r->field(r->field_count() - 1);
  field.lo = 0;
  field.hi = digits == 4 ? 9999 : 999;
  return true;
}

// Runs a parameter form over its record: reads it (defaults when it is missing), the fields
// edit copies, and after OK the record is written whole and the layers it governs get their
// thresholds again from it.
template <typename Record>
int param_form(Record& rec, void (*fill)(Record&), const char* title, int rows, int columns, int help,
               bool (*build)(FormRecord*, Record&, std::vector<ParamCopy>&), void (*reread)(DisplayThresholds&),
               std::initializer_list<Layer> governed) {
  // The record arrives uninitialised, so the defaults go in first; the read below takes its key
  // from the same buffer.
  fill(rec);
  if (env_state().file != nullptr &&
      rec_param_access('x', 'r', env_state().file, &rec, kParamKey, kParamKey) < 0)
    fill(rec);
  // A failed read may have left part of a record behind, so the defaults are filled in again
  // before this point.
  std::vector<ParamCopy> copies;
  // The form holds addresses of values inside this vector, and growing past its capacity would
  // move them. The KVL form adds 6 x 4 = 24 copies and the Kart form 26, so 64 is enough; a form
  // with more fields needs a larger reserve.
  copies.reserve(64);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // Nothing has been written or changed in the map yet, so leaving here has the effect of Cancel.
  if (!build(r, rec, copies)) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, title, rows, columns, help);
  r->special_keys = dlg_common_keys;
  kit::form_load_all(*r);
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  if (result != 1) return 0;
  for (const ParamCopy& c : copies) {
    // Flags are written as 1 or 0: a byte that held 5 is stored as 1 after OK even if its field
    // was not touched.
    if (c.byte != nullptr) *c.byte = c.value != 0 ? 1 : 0;
    // Copied bytewise, since a word in a record need not be aligned.
    if (c.word != nullptr) std::memcpy(c.word, &c.value, 2);
  }
  if (env_state().file != nullptr) {
    // A failed write shows message 572 but does not end the function: the thresholds are still
    // read again and the result is 1.
    if (rec_param_access('x', 'w', env_state().file, &rec, kParamKey, 0) != 0) dlg_message_number(572);
  }
  MapState& m = map_state();
  // Cleared before the limits are read again. A layer switched on by hand has flag 1, and if its
  // record gives -1 that old flag would keep it on.
  for (Layer l : governed) m.layers[l] = 0;
  reread(m.thresholds);
  return 1;
}

// Any byte but 0 becomes 1. The reference stays valid as long as the vector does not grow past its
// reserve.
ParamCopy& byte_copy(std::vector<ParamCopy>& v, std::uint8_t& b) {
  v.push_back({&b, nullptr, static_cast<std::int16_t>(b != 0 ? 1 : 0)});
  return v.back();
}
// Takes an untyped pointer and reads through memcpy, so the word may lie at any address in the
// record.
ParamCopy& word_copy(std::vector<ParamCopy>& v, void* w) {
  std::int16_t value;
  std::memcpy(&value, w, 2);
  v.push_back({nullptr, static_cast<std::int16_t*>(w), value});
  return v.back();
}

bool build_kvl(FormRecord* r, KvlParamRecord& rec, std::vector<ParamCopy>& c) {
  struct Row {
    int row;
    const char* name;
    const char* mark;
  };
  // The index is the layer's place in the record's four arrays; the number is its screen row. Row
  // 6 is left out for the "Points" heading.
  static constexpr Row kRowsKvl[kKvlLayers] = {{2, "Interstates", ">"},  {3, "Highways", "<"},
                                               {4, "Streets", "<"},      {7, "Major Cities", ">"},
                                               {8, "Cities/Locals", "<"}, {9, "Places", "<"}};
  bool ok = label(r, 1, 0, " Lines:") && label(r, 1, 25, "DISPLAY") && label(r, 1, 39, "LABEL") &&
            label(r, 6, 0, " Points:");
  // Each layer adds four fields in one line: display check at 23 and limit at 27, then label check
  // at 36 and label limit at 40.
  for (int i = 0; ok && i < kKvlLayers; ++i) {
    const Row& row = kRowsKvl[i];
    ok = label(r, row.row, 8, row.name) && check(r, row.row, 23, byte_copy(c, rec.shown[i])) &&
         label(r, row.row, 25, row.mark) && number(r, row.row, 27, 4, word_copy(c, &rec.limit[i])) &&
         check(r, row.row, 36, byte_copy(c, rec.label_shown[i])) && label(r, row.row, 38, row.mark) &&
         number(r, row.row, 40, 4, word_copy(c, &rec.label_limit[i]));
  }
  return ok && frm_printf(r, "@p[12,3]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
         frm_printf(r, "@p[12,39]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
}

bool build_kart(FormRecord* r, KartParamRecord& rec, std::vector<ParamCopy>& c) {
  struct Row {
    int row;
    const char* name;
    const char* mark;
  };
  // Same scheme as the KVL table, with rows 7 and 12 left out for the headings.
  static constexpr Row kRowsKart[kKartLayers] = {
      {1, "Interstates", ">"}, {2, "Highways", "<"},     {3, "Major Streets", "<"}, {4, "Minor Streets", "<"},
      {5, "Railroads", "<"},   {8, "Major Cities", ">"}, {9, "Minor Cities", "<"},  {10, "Landmarks", "<"},
      {13, "Water", "<"},      {14, "Parks", "<"}};
  bool ok = label(r, 0, 0, " Lines:") && label(r, 7, 0, " Points:") && label(r, 12, 0, " Areas:");
  for (int i = 0; ok && i < kKartLayers; ++i) {
    const Row& row = kRowsKart[i];
    ok = check(r, row.row, 3, byte_copy(c, rec.shown[i])) && label(r, row.row, 6, row.name) &&
         label(r, row.row, 22, row.mark) && number(r, row.row, 25, 4, word_copy(c, &rec.scale[i]));
  }
  ok = ok && label(r, 16, 0, " Display Level Mileage Ranges:");
  // Five levels need four bounds, so level 4 gets its digit but no field. The step is six columns:
  // level 1 has its digit at 9 and its field at 11.
  for (int i = 0; ok && i < 5; ++i) {
    const char digit[2] = {static_cast<char>('0' + i), '\0'};
    ok = label(r, 17, 3 + 6 * i, digit) && (i == 4 || number(r, 17, 5 + 6 * i, 3, word_copy(c, &rec.mileage[i])));
  }
  return ok && label(r, 19, 0, " Number Of Point Labels:") && number(r, 19, 25, 3, word_copy(c, &rec.point_labels)) &&
         label(r, 20, 0, " Number Of Line Labels:") && number(r, 20, 25, 3, word_copy(c, &rec.line_labels)) &&
         frm_printf(r, "@p[22,5]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
         frm_printf(r, "@p[22,18]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
}

}  // namespace

// The record lives here for the whole run, since the copies point into it. The governed list holds
// the six layers and their six label layers.
int map_kvl_params_form() {
  KvlParamRecord rec;
  return param_form<KvlParamRecord>(
      rec, map_kvl_params_fill_defaults, "KVL Graphic Parameters", 14, 48, kKvlParamsHelp, build_kvl,
      map_read_kvl_params,
      {kLyInterstates, kLyHighways, kLyStreets, kLyMajorCities, kLyCities, kLyPlaces, kLyInterstateLabels,
       kLyHighwayLabels, kLyStreetLabels, kLyMajorCityLabels, kLyCityLabels, kLyPlaceLabels});
}

// Governs the same twelve layers as the KVL form and four more that belong to Kart maps. The label
// layers are cleared too, although this form has no fields for them.
int map_kart_params_form() {
  KartParamRecord rec;
  return param_form<KartParamRecord>(
      rec, map_kart_params_fill_defaults, "KART Graphic Parameters", 23, 32, kKartParamsHelp, build_kart,
      map_read_kart_params,
      {kLyInterstates, kLyHighways, kLyStreets, kLyMajorCities, kLyCities, kLyPlaces, kLyInterstateLabels,
       kLyHighwayLabels, kLyStreetLabels, kLyMajorCityLabels, kLyCityLabels, kLyPlaceLabels, kLyKartMajorStreets,
       kLyKartRailroads, kLyKartParks, kLyKartWater});
}

