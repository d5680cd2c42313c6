/*
 * Supplies the pop-up dialogs shared by the desk: messages, notes, yes/no questions, pick menus
 * and ID entry. Most are built alike: frm_printf adds texts and fields to a new form, frm_menu_end
 * finishes it, the colours, size and place are set, a key handler is attached, and the form is run
 * and closed. dlg_common_keys gives the forms their shared keys, and answer_keys puts Alt+hot
 * letter in front of it for the question boxes.
 */
#include "shell/dlg_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/font.h"
#include "platform/kit/list.h"
#include "shell/dlg_colours.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"
#include "shell/msg_library.h"
#include "shell/msg_note.h"
#include "shell/popup_place.h"

namespace {

constexpr int kNoteHelp = 83, kYesNoHelp = 116, kEnterIdHelp = 110;

// These two look up the kit's button when a key or click arrives, so dlg_button_class does not
// copy the pointers out of button_field during static initialisation.
bool button_key(kit::Form& f, int n, std::uint16_t k) { return kit::button_field.key(f, n, k); }
bool button_click(kit::Form& f, int n, bool dbl) { return kit::button_field.click(f, n, dbl); }

// The cursor can rest on a field that is not protected and has either a field class or an embedded
// object. An index out of range gives false.
bool enterable(const kit::Form& f, int n) {
  if (n < 0 || n >= f.field_count()) return false;
  const kit::Field& fl = *f.fields[std::size_t(n)];
  return !fl.protect && (fl.funcs != nullptr || fl.embed != nullptr);
}

// The search leaves out from itself and does not wrap, so false means the cursor is at the last
// usable field in that direction.
bool has_enterable(const kit::Form& f, int from, int dir) {
  for (int i = from + dir; i >= 0 && i < f.field_count(); i += dir)
    if (enterable(f, i)) return true;
  return false;
}

// The 26 Alt+letter key codes (scan code x 256, no character).
bool is_alt_letter(int key) {
  // A low byte other than zero means the key carries a character. 0x1500 passes with scan code
  // 0x15, while F2's 0x3C00 falls outside all three ranges.
  if (key < 0 || key > 0xFFFF || (key & 0xFF) != 0) return false;
  const int scan = key >> 8;
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}

// A question box answers 1 or 0: the other ways the common keys end a form (an Alt+letter,
// F2) must not read as a yes to a caller that tests for non-zero.
int confirmed(int result) { return result == 1 ? 1 : 0; }

// The answer boxes take the hot letter of a button alone (the kit does that) and with Alt: a
// box that asks Yes or No must not read Alt+Y as something else.
int answer_keys(kit::Form& f, std::uint16_t k) {
  // The first field whose hot letter matches wins, and the form ends with that button's own code.
  // An Alt+letter that matches nothing falls through to the common keys and ends the form with the
  // key code, which confirmed() turns into 0.
  if (is_alt_letter(k)) {
    for (int i = 0; i < f.field_count(); ++i) {
      const kit::Field& fl = f.field(i);
      if (fl.hot >= 0 && fl.hot < int(fl.text.size()) && key::Alt(char(std::toupper(
                                                              static_cast<unsigned char>(fl.text[std::size_t(fl.hot)])))) == k) {
        kit::form_goto(f, i);
        kit::form_end(f, kit::field_code(f, i));
        return 1;
      }
    }
  }
  return dlg_common_keys(f, k);
}

// Takes over the form: it is closed here and destroyed on return, so the caller's pointer is empty
// afterwards.
int run_and_destroy(FormPtr form) {
  const int r = kit::form_run(*form);
  kit::form_close(*form);
  return r;
}

}  // namespace

const kit::FieldFuncs dlg_button_class = {nullptr, nullptr, button_key, dlg_button_colours, nullptr, 0, button_click, false};

void dlg_button_colours(kit::Form& form, int field) {
  kit::Field& fl = form.field(field);
  // With own_colours set, the field is drawn in its own pair of colours instead of the form's
  // c_field and c_current.
  fl.own_colours = true;
  fl.colour = dlg_colours().popup[popup_byte::Field];
  fl.colour_current = dlg_colours().popup[popup_byte::Current];
}

// Puts '@' before characters that the form language would read as commands, so that they print as
// themselves. With field_text set, "Dept #2 @ A" becomes "Dept @#2 @@ A"; without it only the '@'
// is doubled.
std::string dlg_form_literal(std::string_view text, bool field_text) {
  std::string out;
  for (char c : text) {
    if (c == '@' || (field_text && (c == '#' || c == ']'))) out += '@';
    out += c;
  }
  return out;
}

void dlg_setup_popup(kit::Form& form, const char* title, int rows, int columns, int help) {
  const DlgColourScheme& s = dlg_colours();
  form.c_field = s.popup[popup_byte::Field];
  form.c_window = s.popup[popup_byte::Window];
  form.c_current = s.popup[popup_byte::Current];
  form.c_hot = form.c_hot_current = s.popup[popup_byte::Hot];
  form.win.border = kit::Border::TitlePrompt;
  form.win.border_attr = s.popup[popup_byte::Border];
  form.win.attr = s.popup[popup_byte::Window];
  form.win.title = title ? title : "";
  form.win.rows = std::max(rows, 1);
  form.win.cols = std::max(columns, 1);
  // The border, title, rows and columns must be set by now, since the pop-up's size is taken from
  // form.win.
  PopupStyle place = kit::popup_sized(form.win);
  dlg_place_popup(&place, form.win.title.c_str(), form, 0);
  form.help = help;
}

void dlg_place_popup_at(kit::Form& form, int x, int y) {
  PopupStyle place = kit::popup_sized(form.win);
  place.x = x, place.y = y;
  form.popup = place;
  // A window asked for near the right edge is moved left rather than cut off.
  dlg_place_popup(&place, form.win.title.c_str(), form, kit::popup_flag::OnDisplay);
}

// The key code itself becomes the form's result, so a caller can tell which letter was pressed.
int dlg_alt_key_exit(kit::Form& form, std::uint16_t key) {
  if (!is_alt_letter(key)) return 0;
  kit::form_end(form, key);
  return 1;
}

// Returns 1 when the key has been dealt with and 0 to leave it to the field or the kit.
// Alt+letters are taken first, so a form that wants them for itself must test them before calling
// this, as answer_keys does.
int dlg_common_keys(kit::Form& f, std::uint16_t k) {
  if (dlg_alt_key_exit(f, k)) return 1;
  const bool linked = f.neighbour != nullptr;
  switch (k) {
    case key::Esc:
      kit::form_end(f, kit::result::Esc);
      return 1;
    // Past the last field (or before the first) the cursor goes round to the other end, as in
    // every form of the kit, unless a linked form takes over.
    case key::ShiftTab:
      if (has_enterable(f, f.current, -1)) kit::form_prev(f);
      else if (linked) kit::form_end(f, kit::result::NeighbourUp);
      else kit::form_last(f);
      return 1;
    case key::Tab:
      if (has_enterable(f, f.current, 1)) kit::form_next(f);
      else if (linked) kit::form_end(f, kit::result::NeighbourNext);
      else kit::form_first(f);
      return 1;
    case 0x3C00:  // F2
      kit::form_end(f, kit::result::F2);
      return 1;
    case 0x3D00:  // F3
      kit::form_end(f, kit::result::F3);
      return 1;
    // In a text the cursor goes to its start or end first; from there, to the first or last field.
    case key::Home:
      // Returning 0 hands the key on to the text field, which then moves its own cursor.
      if (kit::text_cursor_moves(f, k)) return 0;
      kit::form_first(f);
      return 1;
    case key::End:
      if (kit::text_cursor_moves(f, k)) return 0;
      kit::form_last(f);
      return 1;
    case key::CtrlLeft:
      // The key is used up even when nothing moves: without a linked form, a move that finds no
      // field simply leaves the cursor where it is.
      if (!kit::form_move(f, kit::Dir::Left) && linked) kit::form_end(f, kit::result::NeighbourLeft);
      return 1;
    case key::CtrlRight:
      if (!kit::form_move(f, kit::Dir::Right) && linked) kit::form_end(f, kit::result::NeighbourRight);
      return 1;
    case 0x8D00:  // Ctrl-Up
      if (!kit::form_move(f, kit::Dir::Up) && linked) kit::form_end(f, kit::result::NeighbourUp);
      return 1;
    case 0x9100:  // Ctrl-Down
      if (!kit::form_move(f, kit::Dir::Down) && linked) kit::form_end(f, kit::result::NeighbourDown);
      return 1;
    default:
      return 0;
  }
}

// Returns an item number, 0 for Esc or a form that could not be built, or an Alt+letter code.
// Those codes start at 0x1000, or 4096, so callers must expect results above count.
int dlg_pick_menu(const char* title, const char* const* labels, const int* hot, int count, int rows, int width,
                  int help) {
  FormPtr m(frm_menu_new());
  if (!m) return 0;
  // A null label still adds an entry, so later items keep their numbers.
  for (int i = 0; i < count; ++i) {
    const std::string label = dlg_form_literal(labels[i] ? labels[i] : "", true);
    if (!frm_printf(m.get(), "@p[%d,0]@fh%d[%s]", i, nullptr, &kit::menu_entry_field, hot ? hot[i] : -1, label)) return 0;
  }
  frm_menu_end(m.get());
  m->special_keys = dlg_common_keys;
  m->c_field = m->c_window = 0xF0;
  m->c_current = 0x0F;
  m->win.border = kit::Border::TitlePrompt;
  m->win.border_attr = 0x4F;
  m->win.attr = 0xF0;
  m->win.title = title ? title : "";
  m->win.rows = std::max(rows, 1);
  m->win.cols = std::max(width, 1);
  PopupStyle place = kit::popup_sized(m->win);
  dlg_place_popup(&place, m->win.title.c_str(), *m, 0);
  m->help = help;
  m->c_hot_current = 0x4F;
  m->c_hot = dlg_colours().menu_hot;
  // The move empties m, so everything the menu needs has to be set before this.
  const int r = run_and_destroy(std::move(m));
  // The common keys can end the menu with codes that name no item (F2's 320); callers take
  // the result as an item number, so such an end counts as Esc.
  if (r > count && !is_alt_letter(r)) return 0;
  return r;
}

void dlg_message(const char* text) { kit::message_box(text ? text : "", 0x4F); }
void dlg_message_ex(const char* text, int, int) { dlg_message(text); }
void dlg_message_number(int number) { dlg_message(msg_text_trimmed(number, 80).c_str()); }

namespace {

// The NOTE box over its lines: mode 1 OK only, else OK and Cancel.
int note_box(const std::vector<std::string>& lines, int mode) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  // k counts the lines. Each is printed after a line break, so row 0 stays blank and the texts
  // fill rows 1 to k.
  int w = 20, k = 0;
  for (const std::string& l : lines) {
    if (!frm_printf(f.get(), "\n %s", dlg_form_literal(l, false))) return 0;
    w = std::max(w, int(l.size()) + 2);
    ++k;
  }
  // The cap keeps the box within the screen. A longest line of 30 gives w = 32, which puts a lone
  // OK at column 12 and Cancel at column 23.
  w = std::min(w, kit::kColumns - 4);
  // Hot letters O and C, as Yes and No have Y and N.
  if (mode == 1) {
    if (!frm_printf(f.get(), "@p[%d,%d]@fh3d2[   OK   ]", k + 2, w / 2 - 4, nullptr, &dlg_button_class, nullptr, "1")) return 0;
  } else {
    // The two line breaks lead from the last text in row k to row k + 2, the same row that Cancel
    // is given by number.
    if (!frm_printf(f.get(), "\n\n @fh3d2[   OK   ]", nullptr, &dlg_button_class, nullptr, "1")) return 0;
    if (!frm_printf(f.get(), "@p[%d,%d]@fh1d2[ Cancel ]", k + 2, w - 9, nullptr, &dlg_button_class, nullptr, "0")) return 0;
  }
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " NOTE ", k + 3, w, kNoteHelp);
  f->special_keys = answer_keys;
  return confirmed(run_and_destroy(std::move(f)));
}

}  // namespace

// The list ends at -1, and a zero or any other negative number gives a blank line. With no lines
// at all the answer is 1 and no box appears, so an empty note counts as agreed.
int dlg_note_mode(int mode, const std::int16_t* numbers) {
  std::vector<std::string> lines;
  for (; numbers && *numbers != -1; ++numbers) lines.push_back(*numbers > 0 ? msg_text_trimmed(*numbers, 100) : "");
  if (lines.empty()) return 1;
  return note_box(lines, mode);
}

// Unlike dlg_note_mode, this looks up every number before the -1 and shows the box even for an
// empty or null list.
int dlg_note_list(const std::int16_t* numbers) {
  std::vector<std::string> lines;
  for (; numbers && *numbers != -1; ++numbers) lines.push_back(msg_text_trimmed(*numbers, 100));
  return note_box(lines, 2);
}

// Takes over the caller's lines: they are copied for the box, then freed and the count set to 0
// whatever the answer was. The caller must not use the list again.
int dlg_note_strings(int* count, char** list, int mode) {
  std::vector<std::string> lines;
  const int n = count ? *count : 0;
  for (int i = 0; i < n; ++i) lines.push_back(list && list[i] ? list[i] : "");
  const int r = note_box(lines, mode == 1 ? 2 : mode);  // this box always offers Cancel
  if (count && list) msg_free_note_lines(*count, list);
  if (count) *count = 0;
  return r;
}

int dlg_yes_no(const char* text, int, int) {
  const std::string t = text ? text : "";
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  // The text starts in column 1 and gets one spare column on the right. A question of 18
  // characters gives w = 20 and puts No at column 12; shorter ones stop at a width of 18.
  const int w = std::min(std::max(18, int(t.size()) + 2), kit::kColumns - 4);
  if (!frm_printf(f.get(), "\n %s", dlg_form_literal(t, false)) ||
      !frm_printf(f.get(), "\n\n @fh2d2[  Yes  ]", nullptr, &dlg_button_class, nullptr, "1") ||
      !frm_printf(f.get(), "@p[3,%d]@fh2d2[  No   ]", w - 8, nullptr, &dlg_button_class, nullptr, "0"))
    return 0;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, "", 4, w, kYesNoHelp);
  f->special_keys = answer_keys;
  return confirmed(run_and_destroy(std::move(f)));
}

int dlg_yes_no_number(int number) { return dlg_yes_no(msg_text_trimmed(number, 100).c_str()); }

// Shows the message as the form's prompt and puts the cursor of the current field back on its
// first editable position, so the entry can be corrected from the start.
void dlg_field_message(kit::Form& form, int number) {
  kit::form_prompt(form, msg_text_trimmed(number, 99));
  if (form.current >= 0 && form.current < form.field_count()) {
    kit::Field& fl = form.field(form.current);
    const std::size_t first = fl.tmpl.find(kit::kEditable);
    fl.cursor = first == std::string::npos ? 0 : int(first);
    fl.offset = 0;
    // An embedded form has its prompt on the frame of the window around it, so the parent's frame
    // is painted if there is one.
    kit::win_paint_frame((form.parent ? *form.parent : form).win);
    kit::form_paint_field(form, form.current);
  }
}

void dlg_working_popup(const char* text, int) { kit::status_popup(text ? text : ""); }
void dlg_working() { dlg_working_popup("Working...", 0); }
void dlg_working_close() { kit::status_close(); }

// Returns 1 only when OK was chosen and the ID does not start with a blank. out is the field's own
// variable, so callers should go by the return value to know whether it holds an accepted ID.
int dlg_enter_id(char* out, int length) {
  if (!out || length <= 0) return 0;
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  if (!frm_printf(f.get(), "\n\n  Enter an ID") ||
      !frm_printf(f.get(), "@p[2,15]@fd3[@[%d,#]]", out, &kit::string_field, nullptr, nullptr, "U<_", length) ||
      !frm_printf(f.get(), "@p[5,3]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(f.get(), "@p[5,16]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " Select ID ", 6, 27, kEnterIdHelp);
  f->special_keys = dlg_common_keys;
  int r = 0;
  // The same form runs again after a rejected ID. A blank ID leaves the loop unchecked and is
  // turned into 0 at the end.
  for (;;) {
    r = kit::form_run(*f);
    if (r != 1 || out[0] == ' ') break;
    const int problem = fld_check_id(out, std::int16_t(length));
    if (problem == 0) break;
    dlg_message_number(problem);
  }
  kit::form_close(*f);
  return r == 1 && out[0] != ' ' ? 1 : 0;
}

// Only the first embedded list in the form is moved; other fields are skipped, and a form without
// a list is left alone.
void dlg_list_scroll_to(kit::Form& list_form, int row, int column) {
  for (int i = 0; i < list_form.field_count(); ++i) {
    auto* list = dynamic_cast<kit::ListWin*>(list_form.field(i).embed.get());
    if (!list) continue;
    kit::form_first(list_form);
    // The list is painted again only if set_current returns true.
    if (list->set_current(row, column)) kit::form_paint_field(list_form, i);
    return;
  }
}

// Makes an empty pop-up in the field's colours, placed just under it. The pointer is returned
// bare, so the caller owns the form and must destroy it; null means a bad index or no form.
FormRecord* dlg_popup_for_field(kit::Form& form, int n) {
  if (n < 0 || n >= form.field_count()) return nullptr;
  FormRecord* p = frm_menu_new();
  if (!p) return nullptr;
  const kit::Field& fl = form.field(n);
  const std::uint8_t text = fl.own_colours ? fl.colour : form.c_field;
  const std::uint8_t current = fl.own_colours ? fl.colour_current : form.c_current;
  p->c_field = p->c_window = p->win.attr = p->win.border_attr = text;
  p->c_current = current;
  // Bit 0x08 is the bright bit of the text colour, so hot letters keep the hue and background:
  // 0x70 becomes 0x78.
  p->c_hot = std::uint8_t(text | 0x08);
  p->c_hot_current = std::uint8_t(current | 0x08);
  p->win.border = kit::Border::Single;
  p->win.title = std::string(fl.datum(4));
  // A datum that is missing or not a number reads as 0, which leaves the pop-up's width as it was.
  // With 8 columns and a frame() of 1, the width is 10 characters, in pixels.
  const int columns = std::atoi(std::string(fl.datum(5)).c_str());
  if (columns > 0 && columns <= kit::kColumns) p->popup.width = (columns + 2 * p->win.frame()) * kit::kCharWidth;
  p->popup.x = kit::form_screen_col(form, fl.col) * kit::kCharWidth;
  // The added row opens the pop-up on the line below the field, so the field stays visible.
  p->popup.y = (kit::form_screen_row(form, fl.row) + 1) * kit::kCharHeight;
  p->help = form.help;
  return p;
}
