/*
 * Puts the desk's messages, questions, pop-ups and click waits on top of the shell's dialogs. The
 * hook set by desk_watch_close raises close_requested in the shared desk state, and the wrappers
 * test that flag before opening anything. Once it is up they return at once with no, 0 or nothing,
 * so callers can unwind without waiting for input.
 */
#include "desk/menu_dialogs.h"

#include <algorithm>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/menu.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/msg_library.h"
#include "desk/startup_state.h"

void desk_message(std::string_view text) {
  if (desk_state().close_requested) return;
  dlg_message(std::string(text).c_str());
}

void desk_message_number(int number) {
  if (desk_state().close_requested) return;
  dlg_message_number(number);
}

bool desk_yes_no(std::string_view question) {
  if (desk_state().close_requested) return false;
  return dlg_yes_no(std::string(question).c_str()) == 1;
}

void desk_note_ok(const std::vector<std::string>& lines) {
  std::string text = "NOTE:";
  for (const auto& l : lines) text += "\n" + l;
  desk_message(text);
}

// Drops one blank at each end and puts '@' before the hot letter. Losing the leading blank shifts
// hot down by one: " Goto " with hot 1 becomes "@Goto". A hot outside the trimmed text adds no
// mark.
std::string desk_menu_label(std::string_view stored, int hot) {
  std::string inner(stored);
  if (!inner.empty() && inner.front() == ' ') inner.erase(0, 1), --hot;
  if (!inner.empty() && inner.back() == ' ') inner.pop_back();
  if (hot >= 0 && hot < int(inner.size())) inner.insert(std::size_t(hot), 1, '@');
  return inner;
}

// Returns the 1-based choice, or 0 for none. `hot` needs an entry for each label, since its size
// is not checked.
int desk_pick_menu(std::string_view title, const std::vector<std::string>& labels,
                   const std::vector<int>& hot, int width, int help) {
  if (desk_state().close_requested || labels.empty()) return 0;
  std::vector<const char*> texts;
  for (const auto& l : labels) texts.push_back(l.c_str());
  const std::string t(title);
  const int count = int(labels.size());
  const int r = dlg_pick_menu(t.c_str(), texts.data(), hot.data(), count, count, width, help);
  // An Alt+letter that leaves the pop-up chooses nothing here.
  return r >= 1 && r <= count ? r : 0;
}

int desk_next_click(std::int16_t& x, std::int16_t& y) {
  DeskState& d = desk_state();
  if (d.close_requested) return 0;
  // The wait writes the click position (a right click's too); a key leaves it as it was.
  int cx = d.click_x, cy = d.click_y;
  const int r = dlg_wait_click(&cx, &cy);
  d.click_x = std::int16_t(cx);
  d.click_y = std::int16_t(cy);
  // The caller's x and y change only on result 1.
  if (r != 1) return 0;
  x = d.click_x;
  y = d.click_y;
  return 1;
}

void desk_watch_close() {
  kit::set_input_hook([](const kit::Input& in) {
    if (in.code == -1) desk_state().close_requested = true;
    return false;
  });
}
