#include "desk/menu_dialogs.h"

#include <algorithm>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/menu.h"
#include "shell/dlg_dialogs.h"
#include "shell/msg_library.h"
#include "desk/startup_state.h"

namespace {

constexpr int kMenuBarRow = 1;

}  // namespace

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

std::string desk_menu_label(std::string_view stored, int hot) {
  std::string inner(stored);
  if (!inner.empty() && inner.front() == ' ') inner.erase(0, 1), --hot;
  if (!inner.empty() && inner.back() == ' ') inner.pop_back();
  if (hot >= 0 && hot < int(inner.size())) inner.insert(std::size_t(hot), 1, '@');
  return inner;
}

int desk_pick_menu(std::string_view title, const std::vector<std::string>& labels,
                   const std::vector<int>& hot, int help) {
  if (desk_state().close_requested || labels.empty()) return 0;
  std::vector<const char*> texts;
  int width = 0;
  for (const auto& l : labels) texts.push_back(l.c_str()), width = std::max(width, int(l.size()));
  const std::string t(title);
  const int count = int(labels.size());
  const int r = dlg_pick_menu(t.c_str(), texts.data(), hot.data(), count, count, width, help);
  // An Alt+letter that leaves the pop-up chooses nothing here.
  return r >= 1 && r <= count ? r : 0;
}

int desk_wait_click(std::int16_t& x, std::int16_t& y) {
  for (;;) {
    if (desk_state().close_requested) return 0;
    const kit::Input in = kit::read_input();
    if (in.code == -1) return 0;
    if (in.code == -2) continue;
    if (in.code != kit::result::MouseEvent) return 0;  // a key ends the wait
    const int mask = in.mouse.mask;
    if (mask & (8 | 32)) return 0;                     // right or middle button
    if (!(mask & 2)) continue;                         // moves and releases
    if (in.mouse.y / 16 == kMenuBarRow) return 0;
    x = std::int16_t(in.mouse.x);
    y = std::int16_t(in.mouse.y);
    desk_state().click_x = x;
    desk_state().click_y = y;
    return 1;
  }
}

void desk_wait_button_release() {
  while (display::mouse_buttons() != 0 && !desk_state().close_requested) {
    const kit::Input in = kit::read_input();
    if (in.code == -1) return;
  }
}

void desk_watch_close() {
  kit::set_input_hook([](const kit::Input& in) {
    if (in.code == -1) desk_state().close_requested = true;
    return false;
  });
}
