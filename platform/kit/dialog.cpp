/*
 * Builds text windows out of Form objects and puts them on the screen in two ways. message_box and
 * text_popup keep their Form on the stack, set the window's border and size before handing it to
 * popup_sized and popup_place, then block in form_run and close the form before returning its
 * result. status_popup only paints: its Form moves into state().status, which status_close and
 * status_shown read later. Both message_box and status_popup cut their text with split_lines,
 * while text_popup takes lines already split.
 */
#include "platform/kit/dialog.h"

#include <algorithm>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "platform/kit/state.h"

namespace kit {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  // The `<=` gives empty text one pass, so the result holds at least one line.
  while (i <= text.size()) {
    std::size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    std::string line(text.substr(i, j - i));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    i = j + 1;
  }
  // A final '\n' ends the last line and opens no new one: "a\n" is first cut into "a" and "", and
  // the "" goes. "a\n\n" keeps one empty line.
  if (lines.size() > 1 && lines.back().empty() && !text.empty() && text.back() == '\n') lines.pop_back();
  return lines;
}

namespace {

// Lines longer than a box on the screen can hold are broken at their last blank that fits (or
// at the width when there is none), so a long message is shown whole.
std::vector<std::string> wrap_lines(const std::vector<std::string>& in, std::size_t width) {
  std::vector<std::string> out;
  for (std::string line : in) {
    while (line.size() > width) {
      // The search includes index `width` itself, so a word ending exactly there still fits: at
      // width 5, "hello world" is cut at 5 into "hello" and "world". A blank at index 0 is not
      // used, as it would yield an empty line.
      std::size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      out.push_back(line.substr(0, cut));
      // The blank at the cut is dropped; a cut inside a word loses no character.
      line.erase(0, cut < line.size() && line[cut] == ' ' ? cut + 1 : cut);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

int message_box(std::string_view text, std::uint8_t attr) {
  // The text stands one column in from the frame on both sides.
  const std::vector<std::string> lines = wrap_lines(split_lines(text), std::size_t(kColumns - 4));
  int width = 10;
  for (const auto& l : lines) width = std::max(width, int(l.size()) + 2);
  width = std::min(width, kColumns - 2);
  Form f;
  f.c_window = attr, f.c_field = attr;
  // Swaps the background into the foreground on 0x70, so 0x4F gives 0x74. A 0x70 background would
  // give 0x77, unreadable, hence 0x0F.
  f.c_current = std::uint8_t((attr & 0xF0) == 0x70 ? 0x0F : 0x70 | (attr >> 4));
  f.c_hot = f.c_hot_current = attr;
  for (std::size_t i = 0; i < lines.size(); ++i) f.put_text(int(i), 1, lines[i], attr);
  const int row = int(lines.size()) + 1;
  // One empty row separates text and button. " Ok " is 4 columns wide, so in a width of 16 it
  // starts at column 6, with 6 columns left on either side.
  const int b = f.add_field(" Ok ", -1, row, (width - 4) / 2, 2);
  f.field(b).funcs = &button_field;
  f.field(b).data[1].assign(1, '1');  // assign: GCC 12 warns falsely on = here
  f.win.border = Border::Double;
  f.win.attr = attr, f.win.border_attr = attr;
  f.win.rows = row + 1;
  f.win.cols = width;
  f.rows = row + 1;
  PopupPlacement place = popup_sized(f.win);
  popup_place(f, &place, nullptr, 0);
  const int r = form_run(f);
  form_close(f);
  return r;
}

void status_popup(std::string_view text) {
  // The old pop-up goes first, so at most one is ever held.
  status_close();
  auto f = std::make_unique<Form>();
  const std::vector<std::string> lines = split_lines(text);
  int width = 1;
  for (const auto& l : lines) width = std::max(width, int(l.size()) + 2);
  width = std::min(width, kColumns - 2);
  for (std::size_t i = 0; i < lines.size(); ++i) f->put_text(int(i), 1, lines[i], 0x1F);
  f->win.border = Border::Double;
  f->win.attr = f->win.border_attr = f->c_window = 0x1F;
  f->win.rows = int(lines.size());
  f->win.cols = width;
  PopupPlacement place = popup_sized(f->win);
  popup_place(*f, &place, nullptr, 0);
  form_paint(*f);
  display::present();
  // The Form must outlive this call, because status_close needs it to take the window down.
  state().status = std::move(f);
}

void status_close() {
  // Closing comes before the reset, as form_close works on the living Form. With no pop-up shown,
  // the call does nothing.
  if (state().status) form_close(*state().status);
  state().status.reset();
}

bool status_shown() { return state().status != nullptr; }

int text_popup(std::string_view title, const std::vector<std::string>& lines, int rows, int cols,
               std::uint8_t attr, Border border, bool bars, std::string_view prompt) {
  Form f;
  f.c_window = f.c_field = f.c_current = attr;
  auto list = std::make_unique<TextList>(lines, rows, cols);
  list->attr = attr;
  // Ownership passes to the form below; the key handler keeps this plain pointer to reach the list
  // while the form runs.
  TextList* tl = list.get();
  const int n = f.add_field("", 0, 0, 0);
  f.field(n).funcs = &label_field;
  // The field's prompt is what the frame's bottom line shows while it runs.
  if (!f.field(n).data.empty()) f.field(n).data[0] = std::string(prompt);
  f.attach(n, std::move(list));
  f.win.border = border;
  f.win.attr = f.win.border_attr = attr;
  f.win.title = std::string(title);
  f.win.prompt = std::string(prompt);
  f.win.rows = rows;
  f.win.cols = cols;
  f.win.vscroll = bars || int(lines.size()) > rows;
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, int(l.size()));
  f.win.hscroll = bars || widest > cols;
  PopupPlacement place = popup_sized(f.win);
  // A string_view need not end in a null character, so c_str() is taken from a copy that lives
  // until the function returns.
  const std::string t(title);
  popup_place(f, &place, t.c_str(), popup_flag::NoResize);
  // Enter ends the run with 1, Esc with 0. When the list accepts a scroll key, its new position is
  // copied to the window before frame and text are repainted, so the bars match the lines shown.
  // Other keys return 0, meaning not handled here.
  f.special_keys = [tl](Form& form, std::uint16_t k) {
    if (k == key::Enter || k == key::Esc) return form_end(form, k == key::Enter ? 1 : 0), 1;
    if (tl->scroll_key(k)) {
      form.win.vpos = tl->top, form.win.vtotal = int(tl->lines.size()), form.win.vpage = tl->view_rows;
      form.win.hpos = tl->left, form.win.htotal = tl->widest(), form.win.hpage = tl->view_cols;
      win_paint_frame(form.win);
      form_paint_field(form, 0);
      return 1;
    }
    return 0;
  };
  f.bars_by_owner = true;
  f.win.vtotal = int(lines.size()), f.win.vpage = rows;
  f.win.htotal = widest, f.win.hpage = cols;
  const int r = form_run(f);
  form_close(f);
  return r;
}

}  // namespace kit
