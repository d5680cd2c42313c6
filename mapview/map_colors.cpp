/*
 * Carries the colour set between three forms: the record in the environment file, the table in
 * map_state().colors that is in use, and the text fields of the colour dialog. Values out of range
 * are replaced by defaults on the way into the table and into the dialog. A load fills the table
 * from the record, then sets the route colours and copies the dialog attributes into the shell's
 * colour scheme. The dialog starts from the stored record overlaid with the table; finishing it
 * updates the table first, then writes the header and the record, and applies the colours last.
 */
#include "mapview/map_colors.h"

#include <cstring>

#include "records/env_file.h"
#include "records/rec_param.h"
#include "shell/dlg_colours.h"

namespace {

constexpr std::int16_t kRouteColours[8] = {15, 9, 14, 8, 13, 5, 11, 2};
// Defaults for the record words that neither the table nor the dialog edits. The array must be at
// least as large as ColorRecord::kept, whose size governs the copy.
constexpr std::int16_t kKeptDefaults[17] = {0, 11, 7, 7, 0, 11, 0, 13, 0, 14, 0, 10, 0, 15, 1, 7, 0};

constexpr const char* kColourNames[16] = {
    "0  BLACK",      "1  BLUE",        "2  GREEN",       "3  CYAN",
    "4  RED",        "5  MAGENTA",     "6  BROWN",       "7  LIGHT GRAY",
    "8  DARK GRAY",  "9  LIGHT BLUE",  "10 LIGHT GREEN", "11 LIGHT CYAN",
    "12 LIGHT RED",  "13 LIGHT MAGENTA", "14 YELLOW",    "15 WHITE"};
// The names of kColourNames joined by commas for the pick list. Keep the two in step: the number
// that leads each name is what map_color_from_text reads back.
constexpr char kColourList[] =
    "0  BLACK,1  BLUE,2  GREEN,3  CYAN,4  RED,5  MAGENTA,6  BROWN,7  LIGHT GRAY,8  DARK GRAY,"
    "9  LIGHT BLUE,10 LIGHT GREEN,11 LIGHT CYAN,12 LIGHT RED,13 LIGHT MAGENTA,14 YELLOW,15 WHITE";

std::int16_t colour_or(std::int16_t v, std::int16_t fallback) { return v >= 0 && v <= 15 ? v : fallback; }
std::int16_t attr_or(std::int16_t v, std::int16_t fallback) { return v >= 0 && v <= 255 ? v : fallback; }

// Without a hook the message is dropped and the caller carries on.
void show(int number) {
  if (auto f = map_state().hooks.show_message) f(number);
}

// Reads the environment's colour record as the load and the dialog do: the defaults go in first
// (a record cut short keeps them for what it lacks); a missing record gets its defaults written
// (571 when that fails). A record that cannot be read is not overwritten: it stays in the file
// and the defaults are used for this load.
void read_record(ColorRecord& r) {
  map_color_record_defaults(r);
  // For a read, 0 means there is no such record and a negative result that it could not be read;
  // for a write, 0 means success.
  const std::int16_t got = rec_param_access('c', 'r', env_state().file, &r, 5, 5);
  if (got == 0) {
    if (map_color_defaults(r) == 0) show(kMsgColorDefaultsNotWritten);
  } else if (got < 0) {
    // The defaults are filled in again because the failed read had r as its buffer.
    map_color_record_defaults(r);
    show(kMsgColorDefaultsNotWritten);
  }
}

}  // namespace

// These values are both the contents of a new record and the fallback for single fields. The range
// checks return a fallback untested, so each one must itself be in range: 0 to 15 for a colour, 0
// to 255 for an attribute.
void map_color_record_defaults(ColorRecord& r) {
  std::memcpy(r.key, "color", 5);
  r.reserved5 = 0;
  r.background = 7;
  r.freeway = 1;
  r.highway = 4;
  r.street = 8;
  r.node = 14;
  r.link = 10;
  // An attribute holds the background in its high digit and the foreground in its low one: 0xF0 is
  // colour 0 on colour 15.
  r.menu_background = 0xF0;
  r.border = 0x3F;
  r.fields = 0x70;
  r.highlight = 0x3F;
  r.hot_key = 0xFC;
  r.buttons = 0x8E;
  r.button_hot_key = 0x8B;
  r.state_border = 15;
  r.text_screen = 'L';
  r.reserved35 = 0;
  std::memcpy(r.kept, kKeptDefaults, sizeof r.kept);
}

// Returns 1 only when the defaults reached the file. With no file open, or after a failed write,
// it returns 0, but r holds the defaults all the same.
int map_color_defaults(ColorRecord& r) {
  map_color_record_defaults(r);
  KeyedFile* env = env_state().file;
  if (env == nullptr) return 0;
  return rec_param_access('c', 'w', env, &r, 5, 5) == 0 ? 1 : 0;
}

// Checks each field on its own, so one bad value does not discard the rest. Returns the text
// screen letter, which callers with an environment store in its header. The route colours are not
// touched; map_set_route_colors fills them.
char map_colors_from_record(const ColorRecord& r, MapColors& t) {
  ColorRecord d;
  map_color_record_defaults(d);
  t.background = colour_or(r.background, d.background);
  t.freeway = colour_or(r.freeway, d.freeway);
  t.highway = colour_or(r.highway, d.highway);
  t.street = colour_or(r.street, d.street);
  t.node = colour_or(r.node, d.node);
  t.link = colour_or(r.link, d.link);
  t.state_border = colour_or(r.state_border, d.state_border);
  t.hot_key = attr_or(r.hot_key, d.hot_key);
  // This order defines the indexes of MapColors::dialog, and map_colors_to_record and
  // map_apply_dialog_colours rely on it. The button hot key (4) comes before the buttons (5), the
  // reverse of the dialog's rows.
  const std::int16_t dialog[kDialogColours] = {
      attr_or(r.menu_background, d.menu_background), attr_or(r.fields, d.fields),
      attr_or(r.border, d.border), attr_or(r.highlight, d.highlight),
      attr_or(r.button_hot_key, d.button_hot_key), attr_or(r.buttons, d.buttons)};
  // attr_or has limited each value to 0..255, so narrowing to a byte loses nothing.
  for (int i = 0; i < kDialogColours; ++i) t.dialog[i] = static_cast<std::uint8_t>(dialog[i]);
  // The fixed colours are the same at every load.
  const MapColors fixed;
  t.label_text = fixed.label_text;
  t.pick_highlight = fixed.pick_highlight;
  t.overlay = fixed.overlay;
  t.traced_path = fixed.traced_path;
  t.network_trace = fixed.network_trace;
  t.zoom_box = fixed.zoom_box;
  std::memcpy(t.zones, fixed.zones, sizeof t.zones);
  return r.text_screen == 'L' || r.text_screen == 'D' ? r.text_screen : d.text_screen;
}

// Leaves the kept and reserved fields alone, so r must already hold a record that was read or
// filled with defaults.
void map_colors_to_record(const MapColors& t, char text_screen, ColorRecord& r) {
  std::memcpy(r.key, "color", 5);
  r.background = t.background;
  r.freeway = t.freeway;
  r.highway = t.highway;
  r.street = t.street;
  r.node = t.node;
  r.link = t.link;
  r.state_border = t.state_border;
  r.hot_key = t.hot_key;
  r.menu_background = t.dialog[0];
  r.fields = t.dialog[1];
  r.border = t.dialog[2];
  r.highlight = t.dialog[3];
  r.button_hot_key = t.dialog[4];
  r.buttons = t.dialog[5];
  r.text_screen = text_screen == 'D' ? 'D' : 'L';
}

// After the dialog, a route colour equal to the background would be invisible and is replaced.
// With background 14 the third route becomes 0. The eight colours are distinct, so at most one can
// match and the loop may stop there; 0 is not among them, so the routes stay distinct.
void map_set_route_colors(MapColors& t, bool after_dialog) {
  std::memcpy(t.routes, kRouteColours, sizeof t.routes);
  if (!after_dialog) return;
  for (std::int16_t& c : t.routes) {
    if (c == t.background) {
      c = t.background == 0 ? 7 : 0;
      break;
    }
  }
}

// Runs after the table is filled, since the scheme receives copies and does not follow later
// changes. Mind the names: the table's fields go to Module, and its buttons go to Field.
void map_apply_dialog_colours(const MapColors& t) {
  DlgColourScheme& s = dlg_colours();
  s.popup[popup_byte::Window] = t.dialog[0];   // menus and dialog boxes background
  s.popup[popup_byte::Module] = t.dialog[1];   // fields
  s.popup[popup_byte::Border] = t.dialog[2];
  s.popup[popup_byte::Current] = t.dialog[3];  // highlight
  s.popup[popup_byte::Hot] = t.dialog[4];      // button hot key
  s.popup[popup_byte::Field] = t.dialog[5];    // buttons
  s.menu_hot = static_cast<std::uint8_t>(t.hot_key);
  s.fields = t.dialog[1];
  s.highlight = t.dialog[3];
  s.background = t.dialog[0];
}

int map_load_colors() {
  MapColors& t = map_state().colors;
  EnvState& env = env_state();
  ColorRecord r;
  // Without an environment file the table takes the defaults and the header's text screen letter
  // stays as it was.
  if (env.file == nullptr) {
    map_color_record_defaults(r);
    map_colors_from_record(r, t);
  } else {
    read_record(r);
    env.header.colour_set = map_colors_from_record(r, t);
  }
  map_set_route_colors(t, false);
  map_apply_dialog_colours(t);
  return 2;
}

// ---- The dialog's data ----------------------------------------------------------------------

const char* map_color_name(int colour) { return colour >= 0 && colour <= 15 ? kColourNames[colour] : nullptr; }
const char* map_color_name_list() { return kColourList; }

// Reads the number at the start of a field of fixed width, which needs no terminator, and ignores
// what follows it: "14 YELLOW" gives 14. No digits, a value above 15 or a fourth digit gives -1,
// so "0015" is refused rather than cut to 001.
int map_color_from_text(const char* text, int width) {
  int i = 0;
  while (i < width && text[i] == ' ') ++i;
  int v = 0, digits = 0;
  for (; i < width && text[i] >= '0' && text[i] <= '9' && digits < 3; ++i, ++digits) v = v * 10 + (text[i] - '0');
  if (digits == 0 || (i < width && text[i] >= '0' && text[i] <= '9')) return -1;
  return v <= 15 ? v : -1;
}

namespace {

// The colour fields in tab order and the record word each edits.
std::int16_t ColorRecord::*const kColourFields[kColorRows] = {
    &ColorRecord::background, &ColorRecord::freeway, &ColorRecord::highway, &ColorRecord::street,
    &ColorRecord::state_border, &ColorRecord::node, &ColorRecord::link};
// Like the colour fields above, these follow the rows of the form, so reordering either table
// means reordering the form's labels too.
std::int16_t ColorRecord::*const kAttrFields[kAttrRows] = {
    &ColorRecord::menu_background, &ColorRecord::fields, &ColorRecord::border, &ColorRecord::highlight,
    &ColorRecord::hot_key, &ColorRecord::buttons, &ColorRecord::button_hot_key};

// Pads with spaces and writes no terminator; text longer than the field is cut.
void put_text(char* field, int width, const char* text) {
  std::memset(field, ' ', static_cast<std::size_t>(width));
  const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(width));
  std::memcpy(field, text, n);
}

}  // namespace

void map_color_dialog_values(const ColorRecord& r, ColorDialogValues& v) {
  ColorRecord d;
  map_color_record_defaults(d);
  for (int i = 0; i < kColorRows; ++i) {
    // The range check also ensures that map_color_name finds a name; it returns null outside
    // 0..15, which put_text could not measure.
    const std::int16_t c = colour_or(r.*kColourFields[i], d.*kColourFields[i]);
    put_text(v.colours[i], kColorNameWidth, map_color_name(c));
  }
  put_text(v.text_screen, kTextScreenWidth, r.text_screen == 'D' ? "Dark" : "Light");
  for (int i = 0; i < kAttrRows; ++i) v.attrs[i] = attr_or(r.*kAttrFields[i], d.*kAttrFields[i]);
}

// Text that gives no valid colour leaves that field of the record unchanged, and the other fields
// are still taken.
void map_color_dialog_take(const ColorDialogValues& v, ColorRecord& r) {
  for (int i = 0; i < kColorRows; ++i) {
    const int c = map_color_from_text(v.colours[i], kColorNameWidth);
    if (c >= 0) r.*kColourFields[i] = static_cast<std::int16_t>(c);
  }
  if (v.text_screen[0] == 'L' || v.text_screen[0] == 'D') r.text_screen = v.text_screen[0];
  // "*" (no attribute) means nothing for a colour: the field keeps its value.
  for (int i = 0; i < kAttrRows; ++i)
    if (v.attrs[i] >= 0 && v.attrs[i] <= 255) r.*kAttrFields[i] = v.attrs[i];
}

// Result 2 replaces the whole record with defaults, kept words included, and ignores the edits; 1
// takes the edits. Other results return 0 before anything is changed or written.
int map_color_dialog_finish(int result, const ColorDialogValues& v, ColorRecord& r) {
  if (result == 2) {
    map_color_record_defaults(r);
  } else if (result == 1) {
    map_color_dialog_take(v, r);
  } else {
    return 0;
  }
  EnvState& env = env_state();
  MapColors& t = map_state().colors;
  // The letter has to be in the header before env_write_header saves it.
  env.header.colour_set = map_colors_from_record(r, t);
  bool failed = env_write_header() != 0;
  std::memcpy(r.key, "color", 5);
  // The record is written even if the header failed, and having no file counts as a failure.
  // Either way the new colours stay in the table and are applied below.
  if (env.file == nullptr || rec_param_access('c', 'w', env.file, &r, 5, 5) != 0) failed = true;
  if (failed) show(kMsgColorNotWritten);
  // Needs the new background already in the table.
  map_set_route_colors(t, true);
  map_apply_dialog_colours(t);
  return result;
}

// The start of the dialog: the record as the load reads it, then the table's current values.
void map_color_dialog_start(ColorRecord& r) {
  EnvState& env = env_state();
  if (env.file != nullptr) {
    // Brings in the kept words, so that saving writes them back. If the record was missing, its
    // defaults are written now, even when the dialog is later cancelled.
    read_record(r);
  } else {
    map_color_record_defaults(r);
  }
  // The table goes over the record, so the dialog shows the colours in use even where the file
  // differs.
  map_colors_to_record(map_state().colors, env.header.colour_set, r);
}
