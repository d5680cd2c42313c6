// The Route List: the browse window over the routes of the current route file, with the
// buttons that add, copy, delete, find, mark, rename and total routes, copy their orders into an
// order file and request route reports; Enter on a row opens the route editor.
#pragma once

#include "platform/kit/form.h"
#include "shell/browse_list.h"

inline constexpr int kRteListMarks = 1500;

struct RteListHooks {
  // Route Totals over the marked routes or all (unset: not available).
  void (*totals)(RecordList& list) = nullptr;
};
RteListHooks& rte_list_hooks();

// Runs the list over `global`'s file with a copy of its marks: 1 when routes or the marks
// changed, else 0. The marks go back to `global` only when the list is left by another way
// than Cancel or Esc.
int rte_route_list(RecordList& global);
// The list's buttons: 1 when the list is to end; `changed` set when routes changed.
int rte_route_list_buttons(kit::Form& list_form, int exit_code, RecordList& list, int& changed);
