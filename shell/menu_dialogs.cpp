/*
 * Shows messages, yes/no questions and pop-up menus, and waits for mouse clicks. The pieces share
 * the close_requested flag: the hook set by desk_watch_close raises it when input reports code -1.
 * From then on messages, questions and menus return at once without drawing, and the mouse waits
 * end, so that nested dialogs unwind instead of asking again.
 */
#include "shell/menu_dialogs.h"

#include <algorithm>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/menu.h"
#include "shell/msg_library.h"
#include "shell/startup_state.h"

namespace {

constexpr std::uint8_t kBoxColour = 0x4F;
constexpr int kMenuBarRow = 1;

int text_width(const std::vector<std::string>& lines) {
  // Two columns are added to the longest line, so 20 characters give 22; the result stays between
  // 12 and the screen width less 2.
  int width = 12;
  for (const auto& l : lines) width = std::max(width, int(l.size()) + 2);
  return std::min(width, kit::kColumns - 2);
}

}  // namespace

void desk_message(std::string_view text) {
  if (desk_state().close_requested) return;
  kit::message_box(text, kBoxColour);
}

void desk_message_number(int number) { desk_message(msg_text_trimmed(number, kMsgTextMax)); }

bool desk_yes_no(std::string_view question) {
  if (desk_state().close_requested) return false;
  const std::vector<std::string> lines = kit::split_lines(question);
  // Sixteen columns leave room for both buttons: " Yes " then starts at column 1 and " No " at 10.
  const int width = std::max(text_width(lines), 16);
  kit::Form f;
  f.c_window = f.c_field = f.c_hot = f.c_hot_current = kBoxColour;
  // The box's background becomes the text colour of the current button: 0x4F gives 0x74.
  f.c_current = 0x70 | (kBoxColour >> 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    f.put_text(int(i), 1, lines[i].substr(0, std::size_t(width - 1)), kBoxColour);
  }
  const int row = int(lines.size()) + 1;
  const int yes = f.add_field(" Yes ", -1, row, width / 2 - 7, 2);
  const int no = f.add_field(" No ", -1, row, width / 2 + 2, 2);
  f.field(yes).funcs = &kit::button_field;
  // The buttons carry the same results, 1 and 2, as the Y and N keys below. Anything but 1, Esc
  // included, is taken as no.
  f.field(yes).data[1].assign(1, '1');
  f.field(no).funcs = &kit::button_field;
  f.field(no).data[1].assign(1, '2');
  f.set_hot(yes, 1);
  f.set_hot(no, 1);
  f.special_keys = [](kit::Form& form, std::uint16_t k) {
    const std::uint8_t c = key::char_of(k);
    if (c == 'y' || c == 'Y') return kit::form_end(form, 1), 1;
    if (c == 'n' || c == 'N') return kit::form_end(form, 2), 1;
    return 0;
  };
  f.win.border = kit::Border::Double;
  f.win.attr = f.win.border_attr = kBoxColour;
  f.win.rows = row + 1;
  f.win.cols = width;
  f.rows = row + 1;
  kit::win_centre(f.win);
  const int r = kit::form_run(f);
  kit::form_close(f);
  return r == 1;
}

void desk_note_ok(const std::vector<std::string>& lines) {
  std::string text = "NOTE:";
  for (const auto& l : lines) text += "\n" + l;
  desk_message(text);
}

std::string desk_menu_label(std::string_view stored, int hot) {
  std::string inner(stored);
  // The hot index moves with the text when the leading blank goes: " File " with hot 1 becomes
  // "@File". An index outside the text adds no mark.
  if (!inner.empty() && inner.front() == ' ') inner.erase(0, 1), --hot;
  if (!inner.empty() && inner.back() == ' ') inner.pop_back();
  if (hot >= 0 && hot < int(inner.size())) inner.insert(std::size_t(hot), 1, '@');
  return inner;
}

int desk_pick_menu(std::string_view title, const std::vector<std::string>& labels,
                   const std::vector<int>& hot, int help) {
  if (desk_state().close_requested) return 0;
  std::vector<std::string> marked;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    marked.push_back(desk_menu_label(labels[i], i < hot.size() ? hot[i] : -1));
  }
  (void)help;  // the kit's pop-up menu has no help number of its own
  kit::PopupStyle style;
  return kit::popup_menu(marked, -1, -1, 0, title, style);
}

// Returns 1 only for a left press outside the menu bar; on 0 the caller's x and y are unchanged.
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
    // Text rows are 16 high, so y from 16 to 31 is row 1, the menu bar, where a press ends the
    // wait as a key does.
    if (in.mouse.y / 16 == kMenuBarRow) return 0;
    x = std::int16_t(in.mouse.x);
    y = std::int16_t(in.mouse.y);
    desk_state().click_x = x;
    desk_state().click_y = y;
    return 1;
  }
}

// Input read while a button is down is dropped, keys included.
void desk_wait_button_release() {
  while (display::mouse_buttons() != 0 && !desk_state().close_requested) {
    const kit::Input in = kit::read_input();
    if (in.code == -1) return;
  }
}

void desk_watch_close() {
  kit::set_input_hook([](const kit::Input& in) {
    if (in.code == -1) desk_state().close_requested = true;
    // The hook only watches: false leaves the input to its reader, so a waiting loop still
    // receives the -1 itself.
    return false;
  });
}
