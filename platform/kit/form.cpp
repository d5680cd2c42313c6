/*
 * Builds, paints and runs character-cell forms: background text with fields over it, shown through
 * a window that can scroll. Text and fields have positions in the form's own description, and top
 * and left say which part of it the window shows. form_run paints the form, enters a field and
 * passes each key or mouse event to field_key or field_mouse until form_end sets done. Moves
 * between fields go through form_goto, which checks and stores the old field before it enters the
 * new one. The input hook, pop-up placer and help lookup live in the shared state() and so serve
 * every form.
 */
#include "platform/kit/form.h"

#include <algorithm>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/memory.h"
#include "platform/kit/state.h"
#include <cctype>

namespace kit {

// ---- Field values ----------------------------------------------------------------------------

std::string Field::value() const {
  // Only the characters at editable template positions count. With E for the editable mark,
  // template "EE/EE" and text "12/34" give "1234".
  std::string v;
  for (std::size_t i = 0; i < tmpl.size() && i < text.size(); ++i)
    if (tmpl[i] == kEditable) v += text[i];
  return v;
}

// Fills the editable positions in order and leaves the fixed characters alone. A short value is
// padded with blanks, a NUL becomes a blank and surplus characters are dropped: "12" in a template
// of two editable, a slash and two editable gives "12/" and two blanks.
void Field::set_value(std::string_view v) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i)
    if (tmpl[i] == kEditable) text[i] = k < v.size() ? (v[k] ? v[k] : ' ') : ' ', ++k;
}

int Field::editable_count() const { return int(std::count(tmpl.begin(), tmpl.end(), kEditable)); }

// ---- Building --------------------------------------------------------------------------------

Form::Form() { win.cols = 0; }
Form::~Form() {
  // Child forms stand over their owner on the screen: they go first, so what each gives back
  // is what lay under it.
  owned.clear();
  if (win.shown) win_hide(win);
  // The shared state must not keep pointing at a form that is gone.
  if (state().status_form == this) state().status_form = nullptr;
}

// Returns the column after the last character, so a caller can continue from there. A negative
// position writes nothing and returns col unchanged.
int Form::put_text(int row, int col, std::string_view text, std::uint8_t attr) {
  if (row < 0 || col < 0) return col;
  // attrs grows with lines, and each row of one is kept as long as the same row of the other;
  // paint_content indexes both with a single bounds check.
  if (lines.size() <= std::size_t(row)) lines.resize(std::size_t(row) + 1), attrs.resize(lines.size());
  auto& line = lines[std::size_t(row)];
  auto& at = attrs[std::size_t(row)];
  std::size_t c = std::size_t(col);
  // A tab fills up to the next multiple of 8 and always moves at least one column: from column 10
  // it blanks 10 to 15, and from 16 it goes on to 24.
  for (const char ch : text) {
    // Form texts line columns up with tabs, as a typewriter would.
    const std::size_t next = ch == '\t' ? (c / 8 + 1) * 8 : c + 1;
    if (line.size() < next) line.resize(next, ' '), at.resize(next, attr);
    std::fill(line.begin() + std::ptrdiff_t(c), line.begin() + std::ptrdiff_t(next), ch == '\t' ? ' ' : ch);
    std::fill(at.begin() + std::ptrdiff_t(c), at.begin() + std::ptrdiff_t(next), attr);
    c = next;
  }
  rows = std::max(rows, row + 1);
  cols = std::max(cols, int(c));
  return int(c);
}

// Recolours a cell that put_text has already written; any other position is ignored, so this never
// enlarges the form.
void Form::set_attr(int row, int col, std::uint8_t attr) {
  if (row < 0 || col < 0 || std::size_t(row) >= attrs.size()) return;
  auto& at = attrs[std::size_t(row)];
  if (std::size_t(col) < at.size()) at[std::size_t(col)] = attr;
}

// Returns the new field's number, or -1 when the memory check refuses it. A negative width means
// as wide as the template; a smaller width than the template makes a field that scrolls sideways.
int Form::add_field(std::string_view t, int width, int row, int col, std::size_t data_slots) {
  if (!mem_permit(tag::Field, sizeof(Field) + t.size())) return -1;
  auto fld = std::make_unique<Field>();
  fld->tmpl = std::string(t);
  fld->text = fld->tmpl;
  for (char& c : fld->text)
    if (c == kEditable) c = ' ';
  fld->width = width < 0 ? int(t.size()) : width;
  fld->row = row, fld->col = col;
  // At least one slot, because enter_field reads slot 0 for the prompt.
  fld->data.resize(std::max<std::size_t>(data_slots, 1));
  // Fields are held by pointer, so a Field& stays good while more fields are added.
  fields.push_back(std::move(fld));
  cols = std::max(cols, col + fields.back()->width);
  field_rows = std::max(field_rows, row + 1);
  return int(fields.size()) - 1;
}

// Returns an index for Field::name, or -1 when memory is refused; find and name_of treat -1 as no
// name.
int Form::add_name(std::string_view name) {
  if (!mem_permit(tag::Name, name.size() + 1)) return -1;
  names.emplace_back(name);
  return int(names.size()) - 1;
}

// The object goes in before the extents are taken, since it can change the field's height and
// shown width.
void Form::attach(int n, std::unique_ptr<Embedded> object) {
  Field& fl = field(n);
  fl.embed = std::move(object);
  cols = std::max(cols, fl.col + fl.shown_width());
  field_rows = std::max(field_rows, fl.row + fl.height());
}

// The hot letter must be one of the first 16 characters and lie within the text; any other index
// removes it.
void Form::set_hot(int n, int index) {
  Field& fl = field(n);
  fl.hot = (index >= 0 && index <= 15 && index < int(fl.text.size())) ? index : -1;
}

// When several fields share a name, the one added first is found.
int Form::find(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int k = fields[i]->name;
    if (k >= 0 && std::size_t(k) < names.size() && names[std::size_t(k)] == name) return int(i);
  }
  return -1;
}

std::string_view Form::name_of(int n) const {
  const int k = fields[std::size_t(n)]->name;
  return k >= 0 && std::size_t(k) < names.size() ? std::string_view(names[std::size_t(k)]) : "";
}

// Adds a new name instead of changing the old entry, so other fields using that entry keep theirs.
// If the memory check refuses, the field ends up without a name.
void Form::rename(int n, std::string_view name) { field(n).name = add_name(name); }
void Form::retype(int n, const FieldFuncs* funcs) { field(n).funcs = funcs; }

// Sizes the window to its content, at least 1 by 1. A width above 0 also tells form_paint that the
// window needs no placing.
void Form::measure() {
  win.rows = std::max({rows, field_rows, 1});
  win.cols = std::max(cols, 1);
}

void Form::destroy() {
  owned.clear();  // children first, as in the destructor
  if (win.shown) win_hide(win);
  if (state().status_form == this) state().status_form = nullptr;
  fields.clear();
  names.clear();
  lines.clear();
  attrs.clear();
  field_rows = 0;
  current = 0;
  painted = false;
  // Both sizes now hold a marker, not an extent.
  rows = cols = kDestroyed;
}

// ---- Geometry --------------------------------------------------------------------------------

int form_screen_col(const Form& f, int col) { return f.win.inner_col() + col - f.left; }
// With the window's inner row at 5 and top at 3, form row 4 lands on screen row 6. The result can
// lie outside the window, so painting has to clip.
int form_screen_row(const Form& f, int row) { return f.win.inner_row() + row - f.top; }

int form_field_at(const Form& f, int col, int row) {
  if (!f.win.inside(col, row)) return -1;
  const int dc = col - f.win.inner_col() + f.left, dr = row - f.win.inner_row() + f.top;
  // Searched from the last field back, so where fields overlap the one added later, which is
  // painted on top, gets the click.
  for (int i = f.field_count() - 1; i >= 0; --i) {
    const Field& fl = *f.fields[std::size_t(i)];
    if (dr >= fl.row && dr < fl.row + fl.height() && dc >= fl.col && dc < fl.col + fl.shown_width())
      return i;
  }
  return -1;
}

namespace {

// The range test comes first, so callers may pass any number, including a current that is -1.
bool enterable(const Form& f, int n) {
  if (n < 0 || n >= f.field_count()) return false;
  const Field& fl = *f.fields[std::size_t(n)];
  return !fl.protect && (fl.funcs != nullptr || fl.embed != nullptr);
}

// Scrolls the description so that field n is inside the window; true when it moved.
bool ensure_visible(Form& f, int n) {
  // Scrolls only as far as needed: with 10 rows showing from top 0, a one-row field at row 12
  // moves top to 3.
  const Field& fl = f.field(n);
  const int t0 = f.top, l0 = f.left;
  if (fl.row < f.top) f.top = fl.row;
  if (fl.row + fl.height() > f.top + f.win.rows) f.top = fl.row + fl.height() - f.win.rows;
  if (fl.col < f.left) f.left = fl.col;
  if (fl.col + fl.shown_width() > f.left + f.win.cols) f.left = fl.col + fl.shown_width() - f.win.cols;
  f.top = std::max(f.top, 0), f.left = std::max(f.left, 0);
  return f.top != t0 || f.left != l0;
}

void update_scroll_bars(Form& f) {
  // Here the owner sets the bars itself, and these values would overwrite its own.
  if (f.bars_by_owner) return;
  f.win.vpos = f.top, f.win.vtotal = std::max(f.rows, f.field_rows), f.win.vpage = f.win.rows;
  f.win.hpos = f.left, f.win.htotal = f.cols, f.win.hpage = f.win.cols;
}

void paint_content(Form& f) {
  WinDrawing into(f.win);
  update_scroll_bars(f);
  win_paint_frame(f.win);
  win_clear(f.win);
  // Cells beyond the stored text stay as win_clear left them. The fields follow last because they
  // lie over the text.
  for (int r = 0; r < f.win.rows; ++r) {
    const std::size_t dr = std::size_t(r + f.top);
    if (dr >= f.lines.size()) break;
    const std::string& line = f.lines[dr];
    const auto& at = f.attrs[dr];
    for (int c = 0; c < f.win.cols; ++c) {
      const std::size_t dc = std::size_t(c + f.left);
      if (dc >= line.size()) break;
      // Attribute 0 is what form texts write before any attribute directive: the window's colour.
      put_char(f.win.inner_col() + c, f.win.inner_row() + r, std::uint8_t(line[dc]), at[dc] ? at[dc] : f.c_window);
    }
  }
  for (int i = 0; i < f.field_count(); ++i) form_paint_field(f, i);
}

}  // namespace

// ---- Showing ---------------------------------------------------------------------------------

void form_paint_field(Form& f, int n) {
  // Does nothing while the window is hidden, so field functions may ask for a repaint at any time.
  if (n < 0 || n >= f.field_count() || !f.win.shown) return;
  WinDrawing into(f.win);
  Field& fl = f.field(n);
  // Once done is set no field counts as current, which is how the last repaint in form_run removes
  // the highlight.
  const bool cur = n == f.current && !f.done && enterable(f, n);
  const int sr = form_screen_row(f, fl.row), sc = form_screen_col(f, fl.col);
  const int clip_l = f.win.inner_col(), clip_r = f.win.inner_col() + f.win.cols;
  // Handled before the row test below, because a tall object may start above the window and still
  // have rows inside it.
  if (fl.embed) {
    fl.embed->paint(f, n, sc, sr, cur);
    return;
  }
  if (sr < f.win.inner_row() || sr >= f.win.inner_row() + f.win.rows) return;
  const std::uint8_t a = fl.own_colours ? (cur ? fl.colour_current : fl.colour)
                                        : (cur ? f.c_current : f.c_field);
  // Keeps the visible part within the text: 80 characters in a width of 29 allow offsets 0 to 51.
  fl.offset = std::clamp(fl.offset, 0, std::max(0, int(fl.text.size()) - fl.width));
  for (int i = 0; i < fl.width; ++i) {
    const int k = fl.offset + i;
    const std::uint8_t ch = k < int(fl.text.size()) ? std::uint8_t(fl.text[std::size_t(k)]) : ' ';
    std::uint8_t attr = a;
    if (k == fl.hot) attr = cur ? f.c_hot_current : f.c_hot;
    // The caret is drawn by swapping the two halves of the attribute, so 0x1F becomes 0xF1. It
    // appears only in a current field that takes typing.
    const bool caret = cur && fl.funcs && fl.funcs->editable && fl.has_editable() && k == fl.cursor;
    if (caret) attr = std::uint8_t((attr << 4) | (attr >> 4));
    const int c = sc + i;
    if (c >= clip_l && c < clip_r) put_char(c, sr, ch, attr);
  }
}

void form_load_all(Form& f) {
  for (int i = 0; i < f.field_count(); ++i)
    if (f.field(i).funcs && f.field(i).funcs->load) f.field(i).funcs->load(f, i);
}

// Stores every field without the exit checks that leave_field makes.
void form_store_all(Form& f) {
  for (int i = 0; i < f.field_count(); ++i)
    if (f.field(i).funcs && f.field(i).funcs->store) f.field(i).funcs->store(f, i);
}

void form_paint(Form& f) {
  if (f.win.cols <= 0) {
    // A copy, because popup_place assigns to win.title from the pointer it is given.
    const std::string title = f.win.title;
    popup_place(f, &f.popup, title.c_str(), 0);
  }
  // Values are loaded once per showing. Loading at every repaint would wipe out what the user has
  // typed but not yet stored.
  if (!f.painted) {
    form_load_all(f);
    f.painted = true;
  }
  // A form moved or resized while on screen is shown afresh at its new place (win_show gives
  // the old place back first).
  if (!f.win.shown || !win_in_place(f.win)) win_show(f.win);
  if (f.current >= 0 && f.current < f.field_count()) ensure_visible(f, f.current);
  paint_content(f);
}

void form_hide(Form& f) { win_hide(f.win); }

// Unlike form_hide, this clears painted, so the next form_paint loads the values from the
// variables again.
void form_close(Form& f) {
  win_hide(f.win);
  f.painted = false;
  f.done = false;
}

// A child form shows its prompt on its parent's window.
void form_prompt(Form& f, std::string_view text) {
  Form& target = f.parent ? *f.parent : f;
  win_set_prompt(target.win, text);
}

// ---- Moving ----------------------------------------------------------------------------------

namespace {

// Returns false when the field may not be left. The value is stored last, so a refused one never
// reaches the variable; a nonzero answer from either check is a refusal, but only exit_check
// sounds the tone. A current that cannot be entered has nothing to check.
bool leave_field(Form& f) {
  const int n = f.current;
  if (n < 0 || n >= f.field_count() || !enterable(f, n)) return true;
  Field& fl = f.field(n);
  if (fl.funcs && fl.funcs->exit_check && fl.funcs->exit_check(f, n) != 0) {
    tone(1500, 1);
    return false;
  }
  if (f.before_field_leave && f.before_field_leave(f, n) != 0) return false;
  if (fl.funcs && fl.funcs->store) fl.funcs->store(f, n);
  return true;
}

void enter_field(Form& f, int n) {
  // Set before the callbacks run, so they already see the new field as current.
  f.current = n;
  Field& fl = f.field(n);
  fl.fresh = true;
  // The cursor goes to the first editable position, past any fixed characters: position 1 when the
  // template opens with a bracket. With none editable it returns to 0.
  fl.cursor = 0;
  while (fl.cursor < int(fl.tmpl.size()) && fl.tmpl[std::size_t(fl.cursor)] != kEditable) ++fl.cursor;
  if (fl.cursor >= int(fl.tmpl.size())) fl.cursor = 0;
  fl.offset = 0;
  if (fl.funcs && fl.funcs->entry) fl.funcs->entry(f, n);
  if (f.on_field_enter) f.on_field_enter(f, n);
  // Comes after both callbacks, so a prompt they put in slot 0 is the one shown.
  form_prompt(f, fl.datum(0));
}

}  // namespace

// Going to the field that is already current succeeds without running checks or callbacks. On a
// refusal the old field stays current.
bool form_goto(Form& f, int n) {
  if (!enterable(f, n)) return false;
  if (n == f.current) return true;
  if (!leave_field(f)) return false;
  const int old = f.current;
  enter_field(f, n);
  if (f.win.shown) {
    // A scroll moves everything and needs a full repaint; otherwise only the two fields that
    // change colour are painted.
    if (ensure_visible(f, n)) {
      paint_content(f);
    } else {
      form_paint_field(f, old);
      form_paint_field(f, n);
    }
  }
  return true;
}

namespace {

// The field at from is not tested itself, so -1 going forward starts at the first field and
// field_count() going back starts at the last.
int step_field(const Form& f, int from, int dir) {
  for (int i = from + dir; i >= 0 && i < f.field_count(); i += dir)
    if (enterable(f, i)) return i;
  return -1;
}

}  // namespace

// False means either that no later field can be entered or that the current one refused to be
// left; field_key calls step_field again to tell the two apart.
bool form_next(Form& f) {
  const int n = step_field(f, f.current, 1);
  return n >= 0 && form_goto(f, n);
}
bool form_prev(Form& f) {
  const int n = step_field(f, f.current, -1);
  return n >= 0 && form_goto(f, n);
}
bool form_first(Form& f) {
  const int n = step_field(f, -1, 1);
  return n >= 0 && form_goto(f, n);
}
bool form_last(Form& f) {
  const int n = step_field(f, f.field_count(), -1);
  return n >= 0 && form_goto(f, n);
}

// Moves to the nearest enterable field in a direction, measured between the fields' top left
// corners. Left and Right stay on the same row. On equal scores the field added first wins.
bool form_move(Form& f, Dir d) {
  if (f.current < 0 || f.current >= f.field_count()) return false;
  const Field& cur = f.field(f.current);
  int best = -1;
  long best_score = 0;
  for (int i = 0; i < f.field_count(); ++i) {
    if (i == f.current || !enterable(f, i)) continue;
    const Field& o = f.field(i);
    long primary = 0, secondary = 0;
    switch (d) {
      case Dir::Left:
        if (o.row != cur.row || o.col >= cur.col) continue;
        primary = cur.col - o.col;
        break;
      case Dir::Right:
        if (o.row != cur.row || o.col <= cur.col) continue;
        primary = o.col - cur.col;
        break;
      case Dir::Up:
        if (o.row >= cur.row) continue;
        primary = cur.row - o.row, secondary = std::abs(o.col - cur.col);
        break;
      case Dir::Down:
        if (o.row <= cur.row) continue;
        primary = o.row - cur.row, secondary = std::abs(o.col - cur.col);
        break;
    }
    // Rows outweigh columns: from row 5, column 10, a field at row 6, column 40 scores 1030 and
    // beats one at row 7, column 10 with 2000.
    const long score = primary * 1000 + secondary;
    if (best < 0 || score < best_score) best = i, best_score = score;
  }
  return best >= 0 && form_goto(f, best);
}

// Asks for the end but may refuse, and then done stays false and form_run goes on. leave_check is
// asked for every code, Esc included. Esc skips the field's own check and the store, so a bad
// value cannot hold the user in the form and is not written to its variable.
void form_end(Form& f, int code) {
  if (f.leave_check && f.leave_check(f, code) != 0) return;
  if (code != result::Esc && enterable(f, f.current)) {
    Field& fl = f.field(f.current);
    if (fl.funcs && fl.funcs->exit_check && fl.funcs->exit_check(f, f.current) != 0) {
      tone(1500, 1);
      return;
    }
    if (fl.funcs && fl.funcs->store) fl.funcs->store(f, f.current);
  }
  f.exit_code = code;
  f.done = true;
}

// ---- Input -----------------------------------------------------------------------------------

void set_input_hook(std::function<bool(const Input&)> hook) { state().input_hook = std::move(hook); }

namespace {
Input read_raw(int timeout_ms);
}

Input read_input(int timeout_ms) {
  for (;;) {
    // After the hook takes an input the wait starts again with the full timeout.
    Input in = read_raw(timeout_ms);
    // The hook sees keys, mouse events and the display's request to close (code -1), so a
    // program can tell a closed window from Esc; timeouts (-2) are no input.
    if (in.code != -2 && state().input_hook && state().input_hook(in)) continue;
    return in;
  }
}

namespace {
Input read_raw(int timeout_ms) {
  for (;;) {
    // Everything painted since the last input becomes visible here, before the wait.
    display::present();
    const display::Event ev = display::wait_event(timeout_ms);
    Input in;
    in.mouse.x = ev.x, in.mouse.y = ev.y;
    in.mouse.buttons = ev.buttons;
    // A press sets 2, 8 or 32 according to the button, and the matching release is twice that: 4,
    // 16 or 64. Movement is 1, so no two events share a bit.
    const int down = ev.button == 2 ? 8 : ev.button == 4 ? 32 : 2;
    switch (ev.kind) {
      case display::EventKind::Key:
        in.code = ev.key;
        return in;
      case display::EventKind::MouseDown:
        in.code = result::MouseEvent, in.mouse.mask = down;
        return in;
      case display::EventKind::DoubleClick:
        in.code = result::MouseEvent, in.mouse.mask = down, in.mouse.double_click = true;
        return in;
      case display::EventKind::MouseUp:
        in.code = result::MouseEvent, in.mouse.mask = down * 2;
        return in;
      case display::EventKind::MouseMove:
        in.code = result::MouseEvent, in.mouse.mask = 1;
        return in;
      case display::EventKind::Close:
        in.code = -1;
        return in;
      case display::EventKind::Timeout:
        in.code = -2;
        return in;
      case display::EventKind::None:
        break;
    }
  }
}
}  // namespace

// ---- Running ---------------------------------------------------------------------------------

namespace {

// The three ranges are the scan codes of the keyboard's letter rows, 10, 9 and 7 keys. A character
// part of 0 tells Alt with a letter from the plain letter.
bool is_alt_letter(std::uint16_t k) {
  const int s = key::scan_of(k);
  return key::char_of(k) == 0 && ((s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32));
}

char letter_of_alt(std::uint16_t k) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (key::Alt(c) == k) return c;
  return 0;
}

// The field whose hot letter is c (either case), -1 when none.
int hot_field(const Form& f, char c) {
  // The casts to unsigned char matter because text may hold code-page characters above 0x7F, and
  // toupper is undefined for negative values.
  const char up = char(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < f.field_count(); ++i) {
    const Field& fl = *f.fields[std::size_t(i)];
    if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && enterable(f, i) &&
        std::toupper(static_cast<unsigned char>(fl.text[std::size_t(fl.hot)])) == up)
      return i;
  }
  return -1;
}

// Acts as if the user had moved to the field and pressed Enter. If the current field refuses to be
// left, nothing is pressed.
void press(Form& f, int n) {
  if (!form_goto(f, n)) return;
  Field& fl = f.field(n);
  if (fl.funcs && fl.funcs->key) fl.funcs->key(f, n, key::Enter);
}

void field_key(Form& f, std::uint16_t k) {
  // The order decides who gets a key: the form's own hook, then help, then the current field, then
  // the movement keys, and hot letters last. Each stage that uses the key ends the handling.
  if (f.special_keys && f.special_keys(f, k)) return;
  if (k == key::F(1)) {
    std::string title, text;
    // The help lookup counts fields from 1, so the current index is raised by one.
    if (help_lookup() && help_lookup()(f.help, f.current + 1, title, text)) show_help_text(title, text);
    return;
  }
  const int n = f.current;
  if (enterable(f, n)) {
    Field& fl = f.field(n);
    if (fl.embed && fl.embed->key(f, n, k)) return;
    if (fl.funcs && fl.funcs->key && fl.funcs->key(f, n, k)) return;
  }
  // A field's handler may have ended the form and still returned false; the key must not then move
  // the cursor as well.
  if (f.done) return;
  switch (k) {
    case key::Esc:
      form_end(f, result::Esc);
      return;
    case key::Tab:
    case key::Enter:
      // Wraps to the first field only when no later one exists. A failed exit check also makes
      // form_next false, and then the cursor stays. With neighbour set, Tab ends the form instead,
      // while Enter still wraps.
      if (!form_next(f)) {
        if (f.neighbour && k == key::Tab) form_end(f, result::NeighbourNext);
        else if (step_field(f, f.current, 1) < 0) form_first(f);
      }
      return;
    case key::ShiftTab:
      if (!form_prev(f)) {
        if (f.neighbour) form_end(f, result::NeighbourUp);
        else if (step_field(f, f.current, -1) < 0) form_last(f);
      }
      return;
    case key::Down:
      // With nothing lower on the form, Down falls back to the next field in order, which may be
      // on the same row.
      if (!form_move(f, Dir::Down)) form_next(f);
      return;
    case key::Up:
      if (!form_move(f, Dir::Up)) form_prev(f);
      return;
    case key::Left:
      form_move(f, Dir::Left);
      return;
    case key::Right:
      form_move(f, Dir::Right);
      return;
    case key::CtrlLeft:
      if (!form_move(f, Dir::Left) && f.neighbour) form_end(f, result::NeighbourLeft);
      return;
    case key::CtrlRight:
      if (!form_move(f, Dir::Right) && f.neighbour) form_end(f, result::NeighbourRight);
      return;
    case 0x8D00:  // Ctrl-Up
      if (!form_move(f, Dir::Up) && f.neighbour) form_end(f, result::NeighbourUp);
      return;
    case 0x9100:  // Ctrl-Down
      if (!form_move(f, Dir::Down) && f.neighbour) form_end(f, result::NeighbourDown);
      return;
    case key::PgDn:
    case key::PgUp: {
      // Pages by a window's height and stops at the end: 25 rows in a window of 10 give top 10,
      // then 15. The current field does not change and may scroll out of sight.
      const int total = std::max(f.rows, f.field_rows);
      const int top = std::clamp(f.top + (k == key::PgDn ? f.win.rows : -f.win.rows), 0,
                                 std::max(0, total - f.win.rows));
      if (top != f.top) f.top = top, paint_content(f);
      return;
    }
    default:
      break;
  }
  char c = is_alt_letter(k) ? letter_of_alt(k) : 0;
  const bool plain = !c && key::char_of(k) >= 0x20 && key::char_of(k) < 0x7F;
  // In a field that takes typing a plain letter is text, so only Alt reaches the hot letters
  // there; elsewhere the letter alone is enough.
  const bool typing = enterable(f, n) && f.field(n).funcs && f.field(n).funcs->editable &&
                      f.field(n).has_editable();
  if (plain && !typing) c = char(key::char_of(k));
  if (c) {
    const int h = hot_field(f, c);
    if (h >= 0) press(f, h);
  }
}

void field_mouse(Form& f, const MouseEvent& m) {
  if (f.mouse_handler && f.mouse_handler(f, m)) return;
  if (!(m.mask & 2)) return;  // only left presses act
  // Mouse positions come in pixels and are turned into character cells: x 83 is column 10.
  const int col = m.x / kCharWidth, row = m.y / kCharHeight;
  // The vertical scroll bar's arrows scroll the description.
  if (f.win.vscroll && col == f.win.inner_col() + f.win.cols) {
    // The first and last cells of the bar act as arrows and move one row; a press between them
    // does nothing but is still taken.
    const int total = std::max(f.rows, f.field_rows);
    int top = f.top;
    if (row == f.win.inner_row()) --top;
    if (row == f.win.inner_row() + f.win.rows - 1) ++top;
    top = std::clamp(top, 0, std::max(0, total - f.win.rows));
    if (top != f.top) f.top = top, paint_content(f);
    return;
  }
  // The horizontal one moves the description sideways: a column at a time from the arrows,
  // a window's width from the rest of the bar.
  if (f.win.hscroll && row == f.win.inner_row() + f.win.rows && col >= f.win.inner_col() &&
      col < f.win.inner_col() + f.win.cols) {
    const int step = scroll_step(col - f.win.inner_col(), f.win.cols);
    const int left = std::clamp(f.left + step, 0, std::max(0, f.cols - f.win.cols));
    if (left != f.left) f.left = left, paint_content(f);
    return;
  }
  const int n = form_field_at(f, col, row);
  if (n < 0 || !enterable(f, n)) return;
  // Raised only around the move, so the checks that run while leaving can tell a click from a key.
  f.leaving_by_mouse = true;
  const bool moved = form_goto(f, n);
  f.leaving_by_mouse = false;
  if (!moved) return;
  Field& fl = f.field(n);
  const int dr = row - form_screen_row(f, fl.row), dc = col - form_screen_col(f, fl.col);
  if (fl.embed) {
    fl.embed->click(f, n, dr, dc, m.double_click);
    return;
  }
  if (fl.funcs && fl.funcs->click && fl.funcs->click(f, n, m.double_click)) return;
  if (fl.funcs && fl.funcs->editable && fl.has_editable()) {
    // The cell clicked is counted from the field's left edge, so the scrolled-off part is added:
    // offset 10 and the fifth cell give position 14.
    place_cursor(fl, fl.offset + dc);
    form_paint_field(f, n);
  }
}

}  // namespace

int form_run(Form& f) {
  f.done = false;
  f.exit_code = 0;
  // The form the user works in stands above every other window.
  if (f.win.shown && !win_on_top(f.win)) win_hide(f.win);
  form_paint(f);
  // A field left current by an earlier run is kept if it can still be entered; otherwise the first
  // enterable one is taken. It is set directly, as there is no field to leave yet.
  if (!enterable(f, f.current)) {
    const int n = step_field(f, -1, 1);
    if (n >= 0) f.current = n;
  }
  if (enterable(f, f.current)) {
    // Called directly because form_goto does nothing for the field that is already current, and
    // its entry callbacks and prompt are needed on each run.
    enter_field(f, f.current);
    if (ensure_visible(f, f.current)) paint_content(f);
    form_paint_field(f, f.current);
  }
  while (!f.done) {
    const Input in = read_input();
    if (in.code == -1) {
      // leave_check gets its say, but its refusal cannot keep the loop alive.
      form_end(f, result::Esc);
      if (!f.done) f.exit_code = result::Esc, f.done = true;  // nothing more can come
      break;
    }
    if (in.code == -2) continue;
    if (in.code == result::MouseEvent) field_mouse(f, in.mouse);
    else field_key(f, std::uint16_t(in.code));
  }
  if (enterable(f, f.current)) form_paint_field(f, f.current);
  display::present();
  return f.exit_code;
}

// ---- Pop-up placement ------------------------------------------------------------------------

void set_popup_placer(PopupPlacer placer) { state().placer = std::move(placer); }
const PopupPlacer& popup_placer() { return state().placer; }

// Gives the outer size in pixels, frame included; popup_place takes the frame off again when it
// turns such a size into rows and columns.
PopupPlacement popup_sized(const Window& w) {
  PopupPlacement p;
  p.width = w.outer_cols() * kCharWidth;
  p.height = w.outer_rows() * kCharHeight;
  return p;
}

void popup_place(Form& f, PopupPlacement* style, const char* title, int flags) {
  // An installed placer decides everything, and none of the policy below applies.
  if (state().placer) {
    state().placer(style, title, f, flags);
    return;
  }
  // The kit's own policy: the content's size (or the one asked for), wide enough for the
  // title, never taller or wider than the screen, centred or kept on the screen.
  const PopupPlacement st = style ? *style : PopupPlacement{};
  Window& w = f.win;
  if (title) w.title = title;
  if (!(flags & popup_flag::NoResize)) {
    // The frame's share of the size: a requested height of 160 pixels is 10 rows, which with a
    // two-row frame leaves 8 for content.
    const int bw = w.outer_cols() - w.cols, bh = w.outer_rows() - w.rows;
    w.rows = st.height > 0 ? st.height / kCharHeight - bh : std::max({f.rows, f.field_rows, 1});
    w.cols = st.width > 0 ? st.width / kCharWidth - bw : std::max(f.cols, 1);
    // The title counts even when a width was asked for, with two columns to spare.
    if (title && *title) w.cols = std::max(w.cols, int(std::string_view(title).size()) + 2);
    w.rows = std::clamp(w.rows, 1, std::max(1, kRows - bh));
    w.cols = std::clamp(w.cols, 1, std::max(1, kColumns - bw));
  }
  // Centring comes first so that each coordinate can replace it separately; a negative x or y
  // keeps the centred value. On an 80-column screen, x 400 asks for column 50, but a window 40
  // wide is held at 40.
  win_centre(w);
  if (st.x >= 0) w.col = std::min(st.x / kCharWidth, std::max(0, kColumns - w.outer_cols()));
  if (st.y >= 0) w.row = std::min(st.y / kCharHeight, std::max(0, kRows - w.outer_rows()));
}

void set_help_lookup(HelpLookup lookup) { state().help = std::move(lookup); }
const HelpLookup& help_lookup() { return state().help; }

}  // namespace kit
