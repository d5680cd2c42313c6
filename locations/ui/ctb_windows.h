// The table windows over the code tables: Time Zones, Route Classes, Tractor Types, Location
// Zone Compatibility, Trailer Types and Trailer Capacity, all built on one pattern (a heading, a
// scrolling list with one row per entry, OK, Add, Delete and Cancel), which the order-class
// window shares. The table is held for update while a window is open and written only by OK.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/form.h"
#include "platform/kit/list.h"

// Exit codes of the pattern.
inline constexpr int kCtbAdd = 200;
inline constexpr int kCtbDelete = 204;
inline constexpr int kCtbTabPastList = 300;
inline constexpr int kCtbTabOnCancel = 313;
inline constexpr int kCtbCapacity = 235;

// The special keys of a table window's outer form: Tab on "Cancel" ends it with 313. While the
// list is current the list's own handler takes the keys.
int ctb_cancel_key(kit::Form& form, std::uint16_t key);
// The special keys of the list inside a table window: Tab goes to the row's next cell, past the
// last one it ends the form with 300; grey minus and plus are consumed; the keys the list does
// not take go to the common key handler.
bool ctb_list_key(kit::Form& form, kit::ListWin& list, std::uint16_t key);

struct CtbWindow;

// One column of a window's list: the cell, its field name and its prompt.
struct CtbColumn {
  kit::ListColumn cell;
  std::string name;
  std::string prompt;
};

struct CtbButton {
  std::string text;
  int col;
  int hot;  // index of the hot letter in the text, -1 none
  std::string prompt;
  std::string code;
  std::string name;
};

// What makes one table window.
struct CtbWindowDef {
  char digit = '1';
  std::string title;
  int rows = 14, cols = 55, help = 0;
  std::string heading;        // form text of the column heading
  int rule_row = 12, rule_width = 78;
  int button_row = 13;
  std::vector<CtbButton> buttons;
  int list_rows = 10, list_cols = 52;
  int list_help = 0;
  std::vector<CtbColumn> columns;  // column 0 is the key, protected
  // Add dialog: title, the prompt field's form text ("... @fd3[###]"), the most entries (0: no
  // limit of the window's own), a pick list of codes instead of a typed code.
  std::string add_title;
  std::string add_text;
  int add_width = 34;
  int add_max = 0;
  std::string add_choices;
  std::string delete_question;  // printf form with the code
  bool delete_as_char = false;  // the question takes the code's first character (%c)
  int description_col = 1;      // the column made current after an Add that wants it, -1 none
  bool add_goes_to_description = false;
  // Row texts of an entry; a check of a cell's text that stores it into the entry (0 or a
  // message number); the values of a new entry; a refusal of a code at Add (0 or a number).
  std::function<void(CtbWindow&, const std::uint8_t* entry, kit::ListRow& row)> show;
  std::function<int(CtbWindow&, std::uint8_t* entry, int col, std::string& text)> convert;
  std::function<void(std::uint8_t* entry)> fresh;
  std::function<int(const char* code)> refuse_add;
  // Codes of the window's own (Capacity); true when handled. Before OK writes: 0, or a message
  // number that keeps the window open.
  std::function<bool(CtbWindow&, int code)> extra;
  std::function<int(CtbWindow&)> before_write;
  // After an entry was added or deleted (the zone list of Zone Compatibility).
  std::function<void(CtbWindow&)> after_change;
  std::function<void(CtbWindow&, const char* code)> before_delete;
  std::function<void(CtbWindow&)> on_open;  // after the table is held and the rows are filled
  bool release_at_end = true;   // false: the caller holds the table (Trailer Capacity)
  bool read_only_stays = false; // OK under the read-only flag keeps the window open
  bool add_delete = true;       // the window offers Add and Delete
  int tab_cancel_col = 1;       // the cell Tab from Cancel goes to
};

// The running window, for the window's own functions.
struct CtbWindow {
  const CtbWindowDef* def = nullptr;
  kit::Form* form = nullptr;
  kit::ListWin* list = nullptr;
  int list_field = -1;
  int entry_size = 0, key_len = 0;
  std::vector<std::uint8_t> entry;
  int status = 0;  // a status of the step, shown by the loop
  // Row texts of every entry again (after a change made outside the list).
  void refill();
  // Fetches the entry of a list row into `entry` ('g'); 0 or the table's status.
  int fetch(int row);
  // Stores `entry` into the held table ('u').
  int store();
  // Makes a list row current and brings it into view.
  void show_row(int row, int col = -1);
  // The row of an entry's key, -1 when none.
  int row_of(const char* key) const;
};

// A column of a window's list, and the OK, Add, Delete and Cancel buttons at their columns.
CtbColumn ctb_column(int col, int width, bool editable, std::string name, std::string prompt,
                     kit::CellKind kind = kit::CellKind::Text, std::string choices = "", int decimals = 0,
                     std::int64_t lo = INT32_MIN, std::int64_t hi = INT32_MAX, std::string format = "");
std::vector<CtbButton> ctb_standard_buttons(int ok, int add, int del, int cancel, const char* ok_text = "   OK   ");

// Runs a table window; the exit code that ended it (1 after OK, 0 after Cancel or Esc).
int ctb_run_window(const CtbWindowDef& def);

int ctb_time_zones();
int ctb_route_classes();
int ctb_tractor_types();
int ctb_zone_compatibility();
int ctb_trailer_types();
// Over table '2', which the caller holds for update: 1 after it saved the table, 0 otherwise.
int ctb_trailer_capacity(void* entry, std::int16_t* position, std::int16_t* count);

// The display texts of a route class's letter codes.
struct CtbRouteClassTexts {
  std::string consolidate, split, split_by, position;
};
CtbRouteClassTexts ctb_route_class_texts(char consolidate, char split, char split_by, char position);
// The codes of table '5' in key order (at most 65), comma-separated, then a blank choice.
std::string ctb_zone_code_list();
// The codes of table '6' in key order (at most 50), comma-separated, then a blank choice.
std::string ctb_tractor_code_list();
