// The rows of a list window as the user works them: the Space bar and a click mark and unmark
// a row, Enter and a double click open it, Tab leaves the rows for the buttons, the paging keys
// and the two scroll marks page, and Up and Down wrap round the filled rows.
//
// A list window is a form whose fields 0 to 18 are the page rows (see browse_list.h), followed
// by its two scroll marks (fields 19 and 20); the form's `user` slot holds its RecordList.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"
#include "shell/browse_list.h"

inline constexpr int kListTabCode = 300;   // Tab from the rows: on to the buttons
inline constexpr int kListOpenCode = 301;  // Enter or a double click on a row
inline constexpr int kListScrollUp = kListRows;       // field of the top scroll mark
inline constexpr int kListScrollDown = kListRows + 1; // field of the bottom scroll mark

// The row fields and the scroll marks: shown only; a click toggles the row (a double click
// opens it), a click on a scroll mark pages.
extern const kit::FieldFuncs mrk_list_row_field;
extern const kit::FieldFuncs mrk_list_scroll_field;

// Marks the current row's record or takes its mark off, and repaints the row in the colours
// that go with it; message 575 when the marked list is full.
void mrk_toggle_row(kit::Form& form, RecordList& list);
// The special-key handler of the list window's rows: 1 when the key was handled, else what the
// common keys answer.
int mrk_list_key_handler(kit::Form& form, std::uint16_t key);
