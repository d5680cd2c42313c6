// The " Color Selection " dialog, described in the form-description language and run by the
// window kit.
#include <cstring>
#include <string>

#include "mapview/map_colors.h"
#include "platform/kit/form.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/fld_color.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

void map_color_dialog_start(ColorRecord& record);  // map_colors.cpp

namespace {

constexpr char kLine = '\xC4', kSide = '\xB3';
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';

// The top edge of a box of `width` characters with its title, and the bottom edge.
std::string top_edge(int width, const char* title) {
  std::string e(static_cast<std::size_t>(width), kLine);
  e.front() = kTopLeft;
  e.back() = kTopRight;
  const std::string t = std::string(" ") + title + " ";
  e.replace(2, t.size(), t);
  return e;
}
std::string bottom_edge(int width) {
  std::string e(static_cast<std::size_t>(width), kLine);
  e.front() = kBottomLeft;
  e.back() = kBottomRight;
  return e;
}

// A box from (top, left) to (bottom, right) inclusive with its title in the top edge and a label
// per inner row at column left + 2.
void box(FormRecord* f, int top, int left, int bottom, int right, const char* title,
         std::initializer_list<const char*> labels) {
  const int width = right - left + 1;
  const std::string side(1, kSide);
  const std::string top_text = top_edge(width, title), bottom_text = bottom_edge(width);
  frm_printf(f, "@p[%d,%d]%s", std::int16_t(top), std::int16_t(left), top_text);
  auto label = labels.begin();
  for (int r = top + 1; r < bottom; ++r) {
    frm_printf(f, "@p[%d,%d]%s", std::int16_t(r), std::int16_t(left), side);
    if (label != labels.end()) frm_printf(f, "@p[%d]%s", std::int16_t(left + 2), *label++);
    frm_printf(f, "@p[%d]%s", std::int16_t(right), side);
  }
  frm_printf(f, "@p[%d,%d]%s", std::int16_t(bottom), std::int16_t(left), bottom_text);
}

constexpr char kPickPrompt[] = "Press Any Key For A List";
constexpr char kAttrPrompt[] = "Two Hexadecimal Digits (Background, Foreground); + For The Grid";
// The help of the Default Display Settings menu, whose Colors item opens the dialog.
constexpr int kColorDialogHelp = 12;

}  // namespace

int map_color_dialog() {
  ColorRecord record;
  map_color_dialog_start(record);
  ColorDialogValues v;
  map_color_dialog_values(record, v);

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  box(r, 0, 1, 6, 29, "Geography", {"Background", "Freeway", "Highway", "Street", "State Border"});
  box(r, 0, 33, 3, 60, "Network", {"Node", "Link"});
  box(r, 4, 33, 6, 60, "Text Screen", {"Background"});
  box(r, 7, 1, 15, 30, "Menus/Dialog Boxes",
      {"Background", "Fields", "Border", "Highlight", "Hot Key", "Buttons", "Button Hot Key"});
  frm_printf(r, "@p[0,61] ");  // a blank column before the frame

  // Colour picks show 10 characters of names up to 16 long.
  const char* colours = map_color_name_list();
  for (int i = 0; i < 5; ++i)
    frm_printf(r, "@p[%d,18]@fw10d2[@[16,#]]", std::int16_t(1 + i), v.colours[i], &PickListField,
               kPickPrompt, colours);
  for (int i = 0; i < 2; ++i)
    frm_printf(r, "@p[%d,47]@fw10d2[@[16,#]]", std::int16_t(1 + i), v.colours[5 + i], &PickListField,
               kPickPrompt, colours);
  frm_printf(r, "@p[5,51]@fd2[######]", v.text_screen, &PickListField, kPickPrompt, "Light,Dark");
  // The attributes are colour fields: two hexadecimal digits, or the grid of all 256 on keypad
  // '+', Enter or a click.
  for (int i = 0; i < kAttrRows; ++i)
    frm_printf(r, "@p[%d,26]@fd[##]", std::int16_t(8 + i), &v.attrs[i], &ColorField, kAttrPrompt);
  frm_printf(r, "@p[8,44]@f{Cancel}d2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  frm_printf(r, "@p[10,44]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1");
  frm_printf(r, "@p[12,44]@fd2[ Reset  ]", nullptr, &dlg_button_class, "Restore the Default Colors", "2");
  frm_menu_end(r);
  r->special_keys = dlg_common_keys;
  r->help = kColorDialogHelp;

  // The pop-up look in the colours the dialog edits.
  const MapColors& c = map_state().colors;
  r->c_window = r->win.attr = c.dialog[0];
  r->c_field = c.dialog[1];
  r->win.border_attr = c.dialog[2];
  r->c_current = c.dialog[3];
  r->c_hot = r->c_hot_current = static_cast<std::uint8_t>(c.hot_key);
  r->win.border = kit::Border::TitlePrompt;
  r->win.title = " Color Selection ";
  r->measure();
  kit::win_centre(r->win);

  // An Alt+letter that ends the form, like Esc, changes nothing.
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  f.reset();
  return map_color_dialog_finish(result, v, record);
}
