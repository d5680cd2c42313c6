// The scroll keys of a list of text lines shown in a list window of one column: the current
// line moves by a line, a page or to either end, and the view moves sideways when the lines are
// wider than the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/list.h"

// A window of text lines: the list's rows show `lines` from `column` on.
struct FrmTextLines {
  kit::ListWin* list = nullptr;
  std::vector<std::string> lines;
  int column = 0;  // first column shown

  // Fills the list's rows from the lines at the current column.
  void show();
  int width() const;  // of the widest line
};

// Home, Up, PgUp, Left, Right, End, Down, PgDn, Ctrl-PgDn and Ctrl-PgUp: 1 when the key was one
// of them (the window is repainted), else 0 so that the caller's own handling applies.
int frm_list_key_handler(kit::Form& form, int field, FrmTextLines& text, std::uint16_t key);
