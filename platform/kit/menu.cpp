/*
 * Builds pop-up menus, scrolling lists and a menu bar out of forms, and turns what the user picks
 * into a number. Items and titles share one field handler; a form run ends with an item's code, or
 * with a private negative code by which a pull-down tells the bar loop to move, close or leave.
 * The bar owns its pull-downs, and the loop keeps two things between steps: the current title and
 * whether its pull-down should be open. Titles are added first, then the bar's window is set, then
 * the bar is run, which places the pull-downs itself.
 */
#include "platform/kit/menu.h"

#include <algorithm>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"

namespace kit {

std::string strip_hot(std::string_view label, int* hot) {
  std::string out;
  // The index counts characters of the stripped text, so "E@xit" gives "Exit" and 1. The first
  // mark wins, and an '@' at the very end stays as text.
  if (hot) *hot = -1;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '@' && i + 1 < label.size()) {
      if (hot && *hot < 0) *hot = int(out.size());
      continue;
    }
    out += label[i];
  }
  return out;
}

int menu_add_item(Form& p, std::string_view label, int code, void* sub) {
  int hot = -1;
  const std::string text = " " + strip_hot(label, &hot) + " ";
  const int row = p.field_count();
  const int n = p.add_field(text, -1, row, 0);
  Field& fl = p.field(n);
  fl.funcs = &menu_entry_field;
  fl.code = code;
  fl.user = sub;
  // The leading blank shifts the hot letter by one: index 1 in "Exit" is 2 in " Exit ".
  p.set_hot(n, hot >= 0 ? hot + 1 : -1);
  p.rows = std::max(p.rows, row + 1);
  // Every item of a pull-down is as wide as the widest.
  int w = 0;
  for (auto& f : p.fields) w = std::max(w, int(f->text.size()));
  // Earlier items are padded again too, since a longer label added later widens the whole menu;
  // text and template must keep the same length as the width.
  for (auto& f : p.fields) f->width = w, f->text.resize(std::size_t(w), ' '), f->tmpl.resize(std::size_t(w), ' ');
  p.cols = std::max(p.cols, w);
  return n;
}

int popup_menu(const std::vector<std::string>& labels, int col, int row, int current,
               std::string_view title, const PopupStyle& st) {
  if (labels.empty()) return 0;
  Form m;
  // Codes start at 1, which leaves 0 free to mean that nothing was chosen.
  for (std::size_t i = 0; i < labels.size(); ++i) menu_add_item(m, labels[i], int(i) + 1);
  m.c_field = st.c_text, m.c_window = st.c_text, m.c_current = st.c_current;
  m.c_hot = st.c_hot, m.c_hot_current = st.c_hot_current;
  m.win.border = st.border;
  m.win.border_attr = st.border_attr;
  m.win.attr = st.c_text;
  // Asked for a place: kept on the screen there; else centred.
  PopupPlacement place;
  // Placement is in pixels, so cells are multiplied by the character size. One negative coordinate
  // is enough to drop both.
  if (col >= 0 && row >= 0) place.x = col * kCharWidth, place.y = row * kCharHeight;
  const std::string t(title);
  popup_place(m, &place, t.c_str(), popup_flag::OnDisplay);
  m.current = std::clamp(current, 0, m.field_count() - 1);
  const int r = form_run(m);
  form_close(m);
  return r;
}

int popup_list(const std::vector<std::string>& lines, int col, int row, int visible, int width, int current,
               const PopupStyle& st) {
  if (lines.empty()) return 0;
  width = std::max(width, 1);
  Form m;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i].substr(0, std::size_t(width));
    // Short lines are padded to the full width, so the current-line colour covers the whole row.
    text.resize(std::size_t(width), ' ');
    const int n = m.add_field(text, -1, int(i), 0);
    Field& fl = m.field(n);
    fl.funcs = &menu_entry_field;
    fl.code = int(i) + 1;
  }
  m.c_field = st.c_text, m.c_window = st.c_text, m.c_current = st.c_current;
  m.c_hot = m.c_hot_current = st.c_current;
  m.win.border = st.border;
  m.win.border_attr = st.border_attr;
  m.win.attr = st.c_text;
  m.win.rows = std::clamp(visible, 1, int(lines.size()));
  m.win.cols = width;
  // The list scrolls when it has more lines than rows: 9 lines in 4 rows do, 4 in 4 do not.
  m.win.vscroll = int(lines.size()) > m.win.rows;
  PopupPlacement place;
  place.x = std::max(col, 0) * kCharWidth, place.y = std::max(row, 0) * kCharHeight;
  // The size was set above, so the placer is told to keep it.
  popup_place(m, &place, nullptr, popup_flag::OnDisplay | popup_flag::NoResize);
  m.current = std::clamp(current, 0, m.field_count() - 1);
  const int r = form_run(m);
  form_close(m);
  // A result outside the line numbers, such as a negative exit code, is reported as no choice.
  return r >= 1 && r <= int(lines.size()) ? r : 0;
}

int menu_bar_add(Form& bar, std::string_view label, std::unique_ptr<Form> pulldown, int code) {
  int hot = -1;
  const std::string text = " " + strip_hot(label, &hot) + " ";
  // A title starts where the bar's width so far ends: after " File " the next one is at column 6.
  const int n = bar.add_field(text, -1, 0, bar.cols);
  Field& fl = bar.field(n);
  fl.funcs = &menu_entry_field;
  fl.code = code;
  bar.set_hot(n, hot >= 0 ? hot + 1 : -1);
  if (pulldown) {
    pulldown->parent = nullptr;
    // The field keeps a plain pointer while the bar's list takes ownership; moving the unique_ptr
    // does not move the form.
    fl.child = pulldown.get();
    bar.owned.push_back(std::move(pulldown));
  }
  return n;
}

void menu_bar_place(Form& bar) {
  for (int i = bar.field_count() - 1; i >= 0; --i) {
    Form* p = bar.field(i).child;
    if (!p) continue;
    // Below its title, kept on the screen; a pull-down given a size keeps it.
    const int flags = popup_flag::OnDisplay | (p->win.cols > 0 ? popup_flag::NoResize : 0);
    // Measured after the flags are chosen, because they depend on whether the width was given
    // beforehand.
    if (p->win.cols <= 0) p->measure();
    PopupPlacement place;
    place.x = form_screen_col(bar, bar.field(i).col) * kCharWidth;
    // On a framed bar the pull-down's top edge lies over the bar's bottom edge, hence one row
    // less.
    place.y = (bar.win.row + bar.win.outer_rows() - (bar.win.frame() ? 1 : 0)) * kCharHeight;
    popup_place(*p, &place, nullptr, flags);
  }
}

namespace {

// These share the return value with item codes, so an item code must not equal one of them or be
// -2000 or lower.
constexpr int kGoLeft = -1001, kGoRight = -1002, kClose = -1003, kLeave = -1004;
constexpr int kSwitchBase = -2000;  // kSwitchBase - n: a click on title n

int title_at(const Form& bar, const MouseEvent& m) {
  return form_field_at(bar, m.x / kCharWidth, m.y / kCharHeight);
}

int hot_title(const Form& bar, char c) {
  const char up = char(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < bar.field_count(); ++i) {
    const Field& fl = *bar.fields[std::size_t(i)];
    // Case is ignored, and the first title wins when two share a letter.
    if (fl.hot >= 0 && std::toupper(static_cast<unsigned char>(fl.text[std::size_t(fl.hot)])) == up) return i;
  }
  return -1;
}

char alt_letter(std::uint16_t k) {
  if (key::char_of(k) != 0) return 0;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (key::Alt(c) == k) return c;
  return 0;
}

// True when the current item of a pull-down is marked ">" (its choice opens a pop-up).
bool opens_popup(const Form& pull) {
  if (pull.current < 0 || pull.current >= pull.field_count()) return false;
  const std::string& t = pull.fields[std::size_t(pull.current)]->text;
  // Items are padded to the menu's width, so the mark is looked for at the last character that is
  // not a blank.
  const std::size_t end = t.find_last_not_of(' ');
  return end != std::string::npos && t[end] == '>';
}

void show_title(Form& bar, int cur) {
  const int old = bar.current;
  // Current is changed before painting, so the old title is drawn without its highlight.
  bar.current = cur;
  form_paint_field(bar, old);
  form_paint_field(bar, cur);
}

}  // namespace

namespace {
int bar_loop(Form& bar);
}

int menu_bar_run(Form& bar) {
  // The bar looks as it did before the run once the choice is made.
  const int first = bar.current;
  const int r = bar_loop(bar);
  if (bar.field_count() > 0) show_title(bar, std::clamp(first, 0, bar.field_count() - 1));
  return r;
}

namespace {
int bar_loop(Form& bar) {
  bar.done = false;
  if (!bar.win.shown) form_paint(bar);
  menu_bar_place(bar);
  // The inner max keeps the clamp bounds in order for an empty bar, whose return comes just after.
  int cur = std::clamp(bar.current, 0, std::max(0, bar.field_count() - 1));
  if (bar.field_count() == 0) return 0;
  bool open = false;
  show_title(bar, cur);
  const int count = bar.field_count();
  for (;;) {
    Field& title = bar.field(cur);
    if (open && title.child) {
      Form& p = *title.child;
      p.done = false;
      // A pull-down opens on its first item, whatever was current when it last closed.
      p.current = 0;
      p.special_keys = [&bar](Form& f, std::uint16_t k) {
        if (k == key::Left) return form_end(f, kGoLeft), 1;
        // An item marked ">" opens a pop-up of its own: Right goes into it, as Enter does.
        if (k == key::Right && opens_popup(f)) {
          Field& item = f.field(f.current);
          if (item.funcs && item.funcs->key) item.funcs->key(f, f.current, key::Enter);
          return 1;
        }
        if (k == key::Right) return form_end(f, kGoRight), 1;
        if (k == key::Esc) return form_end(f, kClose), 1;
        // Alt and a title's hot letter opens that title's pull-down from inside another one.
        if (const char c = alt_letter(k)) {
          const int t = hot_title(bar, c);
          // A letter that matches no title falls through with 0, so the pull-down can still use it
          // for an item of its own.
          if (t >= 0) return form_end(f, kSwitchBase - t), 1;
        }
        return 0;
      };
      p.mouse_handler = [&bar](Form& f, const MouseEvent& m) {
        if (!(m.mask & 2)) return 0;
        // Clicks inside the pull-down are left to the form; one outside either switches to the
        // title hit or leaves the bar.
        if (f.win.covers(m.x / kCharWidth, m.y / kCharHeight)) return 0;
        const int t = title_at(bar, m);
        form_end(f, t >= 0 ? kSwitchBase - t : kLeave);
        return 1;
      };
      const int r = form_run(p);
      form_close(p);
      // Adding count before the modulo wraps to the last title: with 2 titles, 0 becomes (0 + 1) %
      // 2 = 1. The open flag stays set, so the neighbour's pull-down opens next.
      if (r == kGoLeft) cur = (cur + count - 1) % count;
      else if (r == kGoRight) cur = (cur + 1) % count;
      else if (r == kClose) open = false;
      else if (r == kLeave) return 0;
      else if (r <= kSwitchBase) cur = kSwitchBase - r;
      else return r;
      show_title(bar, cur);
      continue;
    }
    const Input in = read_input();
    if (in.code == -1) return 0;
    if (in.code == -2) continue;
    if (in.code == result::MouseEvent) {
      if (!(in.mouse.mask & 2)) continue;
      const int t = title_at(bar, in.mouse);
      if (t < 0) return 0;
      cur = t;
      show_title(bar, cur);
      // A title without a pull-down is itself the choice; with a negative code it answers with its
      // position counted from 1.
      if (!bar.field(cur).child) return bar.field(cur).code >= 0 ? bar.field(cur).code : cur + 1;
      open = true;
      continue;
    }
    const std::uint16_t k = std::uint16_t(in.code);
    // The bar's own key handler goes first and may end the run through done and exit_code.
    if (bar.special_keys && bar.special_keys(bar, k)) {
      if (bar.done) return bar.exit_code;
      continue;
    }
    if (k == key::Esc) return 0;
    if (k == key::Left || k == key::Right) {
      cur = k == key::Left ? (cur + count - 1) % count : (cur + 1) % count;
      show_title(bar, cur);
      continue;
    }
    char c = alt_letter(k);
    // With the pull-down closed, a plain letter works like Alt and that letter.
    if (!c && key::char_of(k) >= 0x20) c = char(key::char_of(k));
    int pick = -1;
    if (k == key::Enter || k == key::Down) pick = cur;
    else if (c) pick = hot_title(bar, c);
    if (pick < 0) continue;
    cur = pick;
    show_title(bar, cur);
    if (!bar.field(cur).child) return bar.field(cur).code >= 0 ? bar.field(cur).code : cur + 1;
    open = true;
  }
}

}  // namespace

}  // namespace kit
