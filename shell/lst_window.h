// The frame every record list window shares (Location, Order and Route Lists): the column
// heading over 19 rows, the scroll column and the rule, a table of buttons with the Alt keys
// that send their codes, the run loop that hands each exit to the list's own dispatcher, and
// the buttons whose action is the same in every list (Copy, Delete, Find, Rename, Tab to Add).
// Each list keeps only what is its own: its heading, its buttons and what they do.
#pragma once

#include <cstdint>
#include <span>

#include "platform/kit/form.h"
#include "records/report_request.h"
#include "shell/browse_list.h"
#include "shell/frm_language.h"

// A button of a list window: its place, text, hot letter (index into the text, -1 none), hint,
// exit code, and the letter whose Alt key sends the code (0 none). The Alt letter is its own
// field because some windows send a code under a letter that is not the one shown.
struct LstButton {
  int row, col;
  const char* text;
  int hot;
  const char* prompt;
  int code;
  char alt;
};

// The row of buttons every list window has, on row 22: Add 200, Copy 201, Delete 204, Find 205,
// Mark 209, Rename 213 and Totals 216, each also under Alt and its hot letter.
std::span<const LstButton> lst_common_buttons();

struct LstWindow {
  const char* title;    // " Location List "
  int help;
  const char* heading;  // the column heading line, with its leading "\n"
  std::span<const LstButton> buttons;  // the window's own, on row 24, besides the common row
};

// The list window over `list` (its `user` slot), not yet filled; nullptr when it cannot be made.
FormRecord* lst_build_window(RecordList& list, const LstWindow& window);
// The pieces of the window for a list window of another button row and run (the Node List):
// the heading, the 19 rows, the scroll column and the rule; buttons; and the keys (the rows and
// scroll marks take the list keys, the buttons the common ones).
bool lst_add_frame(FormRecord* r, const char* heading);
// The same frame in another place and size (the Address Lists: rows from line 5, 77 wide, the
// scroll column at 77, no rule of its own), with the rows and scroll marks taking `rows` and
// `scroll` in place of the record list's.
struct LstFrame {
  int first_row = 2;
  int width = 75;
  int scroll_col = 75;
  int rule_row = 21;  // -1: none
  const kit::FieldFuncs* rows = nullptr;
  const kit::FieldFuncs* scroll = nullptr;
};
bool lst_add_frame(FormRecord* r, const char* heading, const LstFrame& frame);
// After a press on a scroll mark has paged once: pages again with `page` while the left button
// stays down and a page still moves the rows (fields 0 to 18), one page each repeat interval.
// Input that comes meanwhile is left for the form.
void lst_scroll_while_held(kit::Form& form, void (*page)(kit::Form&, bool down), bool down);
bool lst_add_buttons(FormRecord* r, std::span<const LstButton> buttons);
int lst_window_keys(kit::Form& form, std::uint16_t key);
// An exit code of the window with the Alt keys of its buttons turned into the buttons' codes.
int lst_exit_code(const LstWindow& window, int exit_code);

// The list's dispatcher of button codes: 1 when the window is to end.
using LstButtons = int (*)(kit::Form& list_form, int code, RecordList& list, int& changed);
// Fills the first page and runs the window until `buttons` says to end; every pass but the one
// after Tab starts on the rows again. The window is closed; the last code (Alt keys turned into
// codes) is returned.
int lst_run_window(kit::Form& list_form, RecordList& list, const LstWindow& window, LstButtons buttons, int& changed);

// Copy (201), Delete (204), Find (205) and Tab from the rows (to the Add button): true when
// `code` was one of them and has been handled (the list refreshed and `changed` set as each says).
bool lst_common_button(kit::Form& list_form, int code, RecordList& list, int& changed);
// The single Rename of the current ID: 699 when the records are not writable, `not_available`
// when no rename is installed; the list goes to the row of the current ID after a rename.
// 1 when renamed.
int lst_rename_current(kit::Form& list_form, RecordList& list, bool writable, std::int16_t not_available);

// A list window works on a copy of the program's marks: `to` takes the mode and as many marked
// IDs of `from` as it has room for.
void lst_copy_marks(RecordList& to, const RecordList& from);
bool lst_same_marks(const RecordList& a, const RecordList& b);
// After the window: the program's marks take the window's when it ended with a code other than
// 0 (Cancel or Esc) and they differ. True when they were taken.
bool lst_marks_back(RecordList& program, const RecordList& window, int last_code);

// The list as the report requests read it.
PstListView lst_report_view(const RecordList& list);
