#include "shell/fld_pick_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/menu.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/popup_place.h"

namespace {

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Offers the field's list in a pop-up menu next to it; a chosen item becomes the field's text.
void open_list(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  const std::string_view list = fl.datum(1);
  if (list.empty()) return;
  FormPtr m(frm_menu_new());
  if (!m) return;
  const std::string current = trimmed(fl.value());
  std::vector<std::string> items;
  int chosen_now = 0;
  std::string raw;
  for (int i = 0; kit::list_item_raw(list, i, raw); ++i) {
    int hot = -1;
    const std::string text = kit::strip_hot(raw, &hot);
    if (!frm_printf(m.get(), "@p[%d,0] @fh%d[%s] ", i, nullptr, &kit::menu_entry_field, hot,
                    dlg_form_literal(text, true)))
      return;
    if (trimmed(text) == current && !current.empty()) chosen_now = i;
    items.push_back(text);
  }
  frm_menu_end(m.get());
  if (items.empty()) return;

  // The field's own colours; hot letters in the same colours made intense.
  const std::uint8_t text_c = fl.own_colours ? fl.colour : form.c_field;
  const std::uint8_t cur_c = fl.own_colours ? fl.colour_current : form.c_current;
  m->c_field = m->c_window = m->win.attr = m->win.border_attr = text_c;
  m->c_current = cur_c;
  m->c_hot = std::uint8_t(text_c | 0x08);
  m->c_hot_current = std::uint8_t(cur_c | 0x08);
  m->win.border = kit::Border::Single;
  m->special_keys = dlg_common_keys;
  m->help = form.help;

  // Beside the field: centred on its row at the column of its last character, above the last
  // display row and left of the last column; a list taller than the display is cut.
  const int frame = 2;
  int height = std::max({m->rows, m->field_rows, 1}) + frame;
  const bool cut = height > kit::kRows - 1;
  if (cut) height = kit::kRows - 1;
  const int width = std::max(m->cols, 1) + frame;
  const int field_row = kit::form_screen_row(form, fl.row);
  const int last_col = kit::form_screen_col(form, fl.col) + fl.width - 1;
  int row = field_row - height / 2;
  row = std::max(0, std::min(row, kit::kRows - 1 - height));
  int col = last_col;
  if (col + width > kit::kColumns - 1) col = kit::kColumns - 1 - width;
  col = std::max(col, 0);
  PopupStyle place;
  place.x = col * kit::kCharWidth, place.y = row * kit::kCharHeight;
  if (cut) place.height = height * kit::kCharHeight;
  dlg_place_popup(&place, nullptr, *m, popup_flag::OnDisplay);

  m->current = chosen_now;
  const int r = kit::form_run(*m);
  kit::form_close(*m);
  const bool chosen = r >= 1 && r <= int(items.size());
  if (chosen) {
    fl.set_value(items[std::size_t(r - 1)]);
    fl.fresh = false;
  }
  kit::form_paint_field(form, n);
  if (chosen && form.on_notify) form.on_notify(form, n, kit::notify::ChoiceMade);
}

bool pick_click(kit::Form& form, int n, bool) {
  open_list(form, n);
  return true;
}

}  // namespace

bool fld_kit_navigation_key(std::uint16_t k) {
  switch (k) {
    case key::Esc: case key::Tab: case key::ShiftTab: case key::Up: case key::Down: case key::Left:
    case key::Right: case key::Home: case key::End: case key::PgUp: case key::PgDn:
    case key::CtrlLeft: case key::CtrlRight: case key::CtrlUp: case key::CtrlDown:
    case key::CtrlHome: case key::CtrlEnd: case key::CtrlPgUp: case key::CtrlPgDn:
      return true;
    case key::Del: case key::Ins:
      return false;
    default:
      return key::char_of(k) == 0;  // function keys and Alt combinations
  }
}

bool dlg_pick_list_keys(kit::Form& form, int n, std::uint16_t k) {
  if (fld_kit_navigation_key(k)) return false;
  open_list(form, n);
  return true;
}

char* txt_list_item(const char* list, int n, char* out) {
  if (!list || !out) return nullptr;
  std::string item;
  if (!kit::list_item_raw(list, n, item)) return nullptr;
  std::memcpy(out, item.data(), item.size());
  out[item.size()] = 0;
  return out;
}

// Entry, load and store are the kit's string ones; the cursor may always leave.
const kit::FieldFuncs PickListField = {nullptr, nullptr, dlg_pick_list_keys, kit::string_field.load,
                                       kit::string_field.store, 0, pick_click, false};
