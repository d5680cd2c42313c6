#include "shell/fld_color.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "shell/dlg_dialogs.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"
#include "shell/popup_place.h"

namespace {

std::string trimmed(const kit::Field& fl) {
  std::string v = fl.value();
  const std::size_t a = v.find_first_not_of(' '), b = v.find_last_not_of(' ');
  return a == std::string::npos ? "" : v.substr(a, b - a + 1);
}

bool hex_char(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

std::int16_t* var_of(kit::Field& fl) { return static_cast<std::int16_t*>(fl.var); }

}  // namespace

int fld_color_none_check(kit::Form& form, int n, bool storing) {
  kit::Field& fl = form.field(n);
  const std::string t = trimmed(fl);
  if (!t.empty() && t != "*") return 0;
  if (storing) {
    if (var_of(fl)) *var_of(fl) = -1;
  } else {
    fl.set_value("*");
  }
  return 1;
}

void fld_color_load(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  if (!var_of(fl)) return;
  const int v = *var_of(fl);
  if (v < 0) {
    fl.set_value("*");
  } else {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", unsigned(v) & 0xFF);
    fl.set_value(text);
  }
  kit::apply_format(fl);
}

void fld_color_store(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  if (!var_of(fl) || fld_color_none_check(form, n, true)) return;
  *var_of(fl) = std::int16_t(frm_parse_hex(trimmed(fl).c_str()) & 0xFF);
}

int fld_color_exit(kit::Form& form, int n) {
  if (form.leaving_by_mouse && kit::hex_field.exit_check) return kit::hex_field.exit_check(form, n);
  kit::Field& fl = form.field(n);
  if (!fld_color_none_check(form, n, false)) {
    fld_color_store(form, n);
    fld_color_load(form, n);
  }
  kit::apply_format(fl);
  kit::form_paint_field(form, n);
  return 0;
}

namespace {

// The attribute the field shows: its hexadecimal text, 7 for "*" or nothing.
std::int16_t shown_value(kit::Field& fl) {
  const std::string t = trimmed(fl);
  if (t.empty() || t == "*") return 7;
  return std::int16_t(frm_parse_hex(t.c_str()) & 0xFF);
}

// Offers the grid at the field's value; a chosen colour is stored and shown.
void choose_from_grid(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  std::int16_t v = shown_value(fl);
  if (!fld_color_grid(form, &v)) return;
  if (var_of(fl)) {
    *var_of(fl) = v;
    fld_color_load(form, n);
  } else {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", unsigned(v) & 0xFF);
    fl.set_value(text);
  }
  fl.fresh = false;
  kit::form_paint_field(form, n);
}

}  // namespace

bool fld_color_keys(kit::Form& form, int n, std::uint16_t k) {
  if (fld_kit_navigation_key(k)) return false;  // the kit's movement, Esc, function keys
  kit::Field& fl = form.field(n);
  const char c = char(key::char_of(k));
  if (c == '+' || k == key::Enter) {
    choose_from_grid(form, n);
    return true;
  }
  std::string v = fl.value();
  v.resize(2, ' ');
  if (k == key::Backspace || k == key::Del) {
    // A colour's two places lose one digit at a time, the first key after entering too.
    fl.fresh = false;
    kit::edit_key(form, n, k);
    v = fl.value();
    for (char& ch : v) if (ch == ' ') ch = '0';
    fl.set_value(v);
  } else if (k == key::Space) {
    fl.set_value("00");
  } else if (hex_char(c)) {
    const char d = char(c >= 'a' ? c - 32 : c);
    if (fl.fresh) {
      v = std::string("0") + d;
    } else if (v[0] == '0') {
      v = std::string(1, v[1] == ' ' || v[1] == '*' ? '0' : v[1]) + d;
    }
    fl.set_value(v);
    // The digits fill the field from its end, so the cursor stands after the last place: a
    // Backspace then clears the digit just typed.
    fl.cursor = int(fl.tmpl.size());
  } else {
    return true;  // any other key is ignored and the cursor stays
  }
  fl.fresh = false;
  kit::form_paint_field(form, n);
  return true;
}

bool fld_color_click(kit::Form& form, int n, bool) {
  choose_from_grid(form, n);
  return true;
}

const kit::FieldFuncs ColorField = {nullptr, fld_color_exit, fld_color_keys, fld_color_load, fld_color_store, 2,
                                    fld_color_click, true};

// ---- The grid --------------------------------------------------------------------------------

namespace {

constexpr int kGridRows = 16, kGridCols = 48;  // 16 squares of 3 columns a row
constexpr int kSampleRow = 17;                 // below the squares, outside the grid's frame
constexpr int kGridHelp = 1;

// What a running grid keeps: the value under the cursor, the sample form that shows it and
// whether the next hexadecimal digit typed picks a column.
struct GridState {
  std::int16_t value = 7;
  FormRecord* sample = nullptr;
  int sample_field = -1;
  bool column_next = false;
};

GridState* grid_state(kit::Form& grid) { return static_cast<GridState*>(grid.user); }

// The sample form shown inside a field of the grid: it paints as a window of its own at the
// field's place.
struct SampleBox : kit::Embedded {
  FormPtr form;
  explicit SampleBox(FormPtr f) : form(std::move(f)) {}
  int rows() const override { return form->win.outer_rows(); }
  int cols() const override { return form->win.outer_cols(); }
  void paint(kit::Form&, int, int screen_col, int screen_row, bool) override {
    if (form->win.shown && (form->win.row != screen_row || form->win.col != screen_col)) kit::form_hide(*form);
    form->win.row = screen_row, form->win.col = screen_col;
    kit::form_paint(*form);
  }
};

void show_sample(GridState& st) {
  if (!st.sample) return;
  FormRecord& s = *st.sample;
  const std::uint8_t a = std::uint8_t(st.value);
  s.c_window = s.c_field = s.c_current = s.win.attr = s.win.border_attr = a;
  if (s.field_count() > 0) {
    kit::Field& fl = s.field(0);
    fl.own_colours = true;
    fl.colour = fl.colour_current = a;
    fld_color_load(s, 0);
  }
  if (s.win.shown) kit::form_paint(s);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

}  // namespace

void fld_color_square_load(kit::Form& grid, int n) {
  kit::Field& fl = grid.field(n);
  fl.own_colours = true;
  fl.colour = fl.colour_current = std::uint8_t(n);
  fl.set_value(" x ");
}

void fld_color_square_enter(kit::Form& grid, int n) {
  grid.field(n).set_value("LNF");
  if (GridState* st = grid_state(grid)) {
    st->value = std::int16_t(n & 0xFF);
    show_sample(*st);
  }
}

int fld_color_square_exit(kit::Form& grid, int n) {
  grid.field(n).set_value(" x ");
  kit::form_paint_field(grid, n);
  return 0;
}

bool fld_color_square_keys(kit::Form& grid, int n, std::uint16_t k) {
  const int row = n / 16;
  switch (k) {
    case key::Esc:
      kit::form_end(grid, 0);
      return true;
    case key::Enter:
      kit::form_end(grid, n + 1);
      return true;
    case key::Home:
      kit::form_goto(grid, row * 16);
      return true;
    case key::End:
      kit::form_goto(grid, row * 16 + 15);
      return true;
    case key::Up: case key::Down: case key::Left: case key::Right: case key::Tab: case key::ShiftTab:
      return false;  // the kit moves between the squares
    default:
      break;
  }
  const int d = hex_value(char(key::char_of(k)));
  GridState* st = grid_state(grid);
  if (d >= 0 && key::char_of(k) != 0 && st) {
    const int target = st->column_next ? row * 16 + d : d * 16 + n % 16;
    st->column_next = !st->column_next;
    kit::form_goto(grid, target);
  }
  return true;  // nothing else leaves the grid or scrolls it
}

bool fld_color_square_click(kit::Form& grid, int n, bool) {
  kit::form_end(grid, n + 1);
  return true;
}

const kit::FieldFuncs ColorSquareField = {fld_color_square_enter, fld_color_square_exit, fld_color_square_keys,
                                          fld_color_square_load, nullptr, 0, fld_color_square_click, false};

int fld_color_grid(kit::Form& form, std::int16_t* value) {
  if (!value) return 0;
  GridState st;
  st.value = (*value >= 0 && *value <= 255) ? *value : 7;
  const int start = st.value;
  FormPtr grid(dlg_popup_for_field(form, form.current));
  if (!grid) return 0;
  for (int r = 0; r < 16; ++r)
    for (int k = 0; k < 16; ++k)
      if (!frm_printf(grid.get(), "@p[%d,%d]@f[###]", r, 3 * k, nullptr, &ColorSquareField)) return 0;

  FormPtr sample(frm_menu_new());
  if (!sample || !frm_printf(sample.get(), "Sample: @f[0x##]", &st.value, &ColorField)) return 0;
  frm_menu_end(sample.get());
  sample->win.border = kit::Border::Single;
  sample->measure();
  sample->done = true;  // it only shows the value: no current field, no cursor
  FormRecord* sample_form = sample.get();
  if (!frm_printf(grid.get(), "@p[%d,0]@fpb[]", kSampleRow, nullptr, nullptr, std::make_unique<SampleBox>(std::move(sample))))
    return 0;
  frm_menu_end(grid.get());
  st.sample = sample_form;
  st.sample_field = grid->field_count() - 1;
  show_sample(st);

  grid->user = &st;
  grid->help = kGridHelp;
  grid->win.rows = kGridRows, grid->win.cols = kGridCols;
  // Against the field; moved up when the sample below the grid would leave the display, and
  // left when the grid would pass the right edge.
  PopupStyle place = kit::popup_sized(grid->win);
  place.x = std::clamp(grid->popup.x, 0, std::max(0, (kit::kColumns - grid->win.outer_cols()) * kit::kCharWidth));
  place.y = std::max(grid->popup.y, 0);
  const int total_rows = grid->win.outer_rows() - 1 + kSampleRow - kGridRows + sample_form->win.outer_rows();
  if (place.y / kit::kCharHeight + total_rows > kit::kRows) place.y = std::max(0, kit::kRows - total_rows) * kit::kCharHeight;
  const std::string title = grid->win.title;
  dlg_place_popup(&place, title.c_str(), *grid, 0);

  grid->current = start;
  const int r = kit::form_run(*grid);
  kit::form_hide(*sample_form);  // the sample covers part of what the grid saved
  kit::form_close(*grid);
  if (r < 1 || r > 256) return 0;
  *value = st.value;
  return 1;
}
