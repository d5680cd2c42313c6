/*
 * Composes and paints the one-row windows that frame the map. Text is built first, from the
 * message library or from the environment and map state, then put into a form owned by the shared
 * title bar state. The status window is created on first need, so a prompt or a refresh may come
 * before the explicit create. A prompt stays on the status row until a refresh composes the status
 * text again.
 */
#include "desk/title_bar.h"

#include <cstdio>
#include <cstring>

#include "mapview/map_state.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "shell/msg_library.h"
#include "desk/startup_state.h"

namespace {

constexpr int kWidth = kit::kColumns;

// Stops at a terminator or after 8 characters, so a full field needs no terminator. "AB" comes
// back with six blanks behind it, which keeps the later columns of the status line in place.
std::string name8(const char* field) {
  std::string s(field, strnlen(field, 8));
  s.resize(8, ' ');
  return s;
}

std::unique_ptr<kit::Form> one_row(int row, std::string_view text, std::uint8_t colour) {
  auto f = std::make_unique<kit::Form>();
  f->put_text(0, 0, std::string(text).substr(0, kWidth), colour);
  f->c_field = 0, f->c_window = colour, f->c_current = 0;
  f->win.border = kit::Border::None;
  f->win.row = row, f->win.col = 0;
  f->win.rows = 1, f->win.cols = kWidth;
  f->win.attr = f->win.border_attr = colour;
  f->rows = 1, f->cols = kWidth;
  return f;
}

// Writes a new text into a one-row window and shows it in a colour.
void set_row(kit::Form& f, std::string_view text, std::uint8_t colour) {
  std::string line(text.substr(0, kWidth));
  // The blanks cover what a longer earlier text left on the row.
  line.resize(kWidth, ' ');
  f.lines.assign(1, line);
  f.attrs.assign(1, std::vector<std::uint8_t>(kWidth, colour));
  f.c_window = colour;
  f.win.attr = f.win.border_attr = colour;
  kit::form_paint(f);
}

void repaint(kit::Form* f) {
  if (f != nullptr) kit::form_paint(*f);
}

}  // namespace

TitleBarState& title_bar_state() {
  static TitleBarState state;
  return state;
}

std::string app_title_text() {
  std::string line(kWidth, ' ');
  const std::string left = msg_text_trimmed(-3, kWidth);
  const std::string right = msg_text_trimmed(-7, kWidth);
  char centre[kWidth];
  msg_text(4, centre, kWidth);  // centred, cut to 80
  // The centred text fills the whole line first, so messages 3 and 7 overwrite it where they meet.
  // It is copied by length, not up to a terminator.
  line.replace(0, kWidth, centre, kWidth);
  // Message 3 from column 1, message 7 so that its last character stands in column 78.
  for (std::size_t i = 0; i < left.size() && 1 + i < std::size_t(kWidth); ++i) line[1 + i] = left[i];
  // 19 characters start at column 60; 80 would start at -1, and the loop skips that column.
  const int start = 78 - int(right.size()) + 1;
  for (std::size_t i = 0; i < right.size(); ++i) {
    const int at = start + int(i);
    if (at >= 0 && at < kWidth) line[std::size_t(at)] = right[i];
  }
  return line;
}

std::string app_status_text(const char* env_name, const char* route_name, const char* order_name,
                            std::int32_t scale_tenths) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                " Env:%8s  Rou:%8s  Ord:%8s                       Scale:%5.1f",
                name8(env_name).c_str(), name8(route_name).c_str(), name8(order_name).c_str(),
                double(scale_tenths) / 10.0);
  return buf;
}

void app_title_line() {
  TitleBarState& s = title_bar_state();
  s.title = one_row(0, app_title_text(), kBarColour);
  kit::form_paint(*s.title);
}

namespace {
std::string current_status() {
  const EnvState& e = env_state();
  return app_status_text(e.env_name, e.route_name, e.order_name, map_state().view_scale);
}
}  // namespace

void app_status_line_create() {
  TitleBarState& s = title_bar_state();
  s.status = one_row(kit::kRows - 1, current_status(), kBarColour);
  kit::form_paint(*s.status);
}

void app_status_prompt(std::string_view text) {
  TitleBarState& s = title_bar_state();
  if (!s.status) app_status_line_create();
  set_row(*s.status, text, kPromptColour);
}

void app_status_refresh() {
  TitleBarState& s = title_bar_state();
  if (!s.status) app_status_line_create();
  set_row(*s.status, current_status(), kBarColour);
  repaint(s.title.get());
}

void app_repaint_bars() {
  TitleBarState& s = title_bar_state();
  repaint(s.title.get());
  repaint(s.status.get());
  repaint(s.menu_bar);
}

// Both limits belong to the map: 32 and 464 give 0, 31 and 465 give 1.
int app_click_in_bands(int /*x*/, int y) { return y < kMapTop || y > kMapBottom ? 1 : 0; }

void app_bars_destroy() {
  TitleBarState& s = title_bar_state();
  // Closing needs the form alive, so it comes before the reset. A second call finds null pointers
  // and does nothing.
  if (s.status) kit::form_close(*s.status);
  if (s.title) kit::form_close(*s.title);
  s.status.reset();
  s.title.reset();
}
