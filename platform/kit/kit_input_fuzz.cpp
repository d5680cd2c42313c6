// Any sequence of keys and clicks into a form holding every kind of field, a grid, a text list,
// a wide chart and a picture: the form ends or the input runs out, never more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"
#include "platform/kit/menu.h"

namespace {

using namespace kit;

// The keys a user can press, by index (the fuzzer picks them).
const std::uint16_t kKeys[] = {
    key::Esc, key::Enter, key::Tab, key::ShiftTab, key::Backspace, key::Space, key::Up, key::Down,
    key::Left, key::Right, key::Home, key::End, key::PgUp, key::PgDn, key::Ins, key::Del,
    key::CtrlLeft, key::CtrlRight, key::CtrlUp, key::CtrlDown, key::CtrlHome, key::CtrlEnd,
    key::CtrlPgUp, key::CtrlPgDn, key::GreyPlus, key::GreyMinus, key::F(1), key::F(2), key::Alt('C'),
    key::Alt('N'), key::of_char('a'), key::of_char('7'), key::of_char('-'), key::of_char('.'),
    key::of_char('*'), key::of_char('f'), key::of_char('C'), key::of_char(':'),
};

// The fields write straight into these members, so the object is declared ahead of the form and
// outlives it. The character arrays are blank-padded with no terminating zero, which is why the
// body fills each with a memcpy of its exact size.
struct Vars {
  char name[8], date[6], kind[6];
  std::int32_t price = 1250;
  std::int16_t count = 7, check = 0, radio = 0, attr = -1;
};

// Adds a field and ties it to its behaviour, variable and prompt. The returned index is what
// callers use to set limits, choices or an attached control afterwards; a negative width is passed
// on unchanged when the caller names none.
int add(Form& f, const FieldFuncs* funcs, const std::string& tmpl, int row, int col, void* var, int width = -1) {
  const int n = f.add_field(tmpl, width, row, col, 3);
  f.field(n).funcs = funcs;
  f.field(n).var = var;
  f.field(n).data[0] = "prompt";
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!display::open(display::Backend::Headless)) return 0;
  // This look-up answers every request, so F1 can open a help window from any field of the form.
  set_help_lookup([](int, int, std::string& t, std::string& x) {
    t = "Help";
    x = "one\ntwo\nthree\n";
    return true;
  });
  {
    Vars v;
    std::memcpy(v.name, "        ", 8);
    std::memcpy(v.date, "070496", 6);
    std::memcpy(v.kind, "Local ", 6);
    Form f;
    const std::string e8(8, kEditable), e2(2, kEditable);
    char wide[20];
    std::memset(wide, ' ', sizeof wide);
    add(f, &string_field, std::string(20, kEditable), 0, 2, wide, 8);  // wider than shown
    f.field(0).data[2] = "U>";
    add(f, &digits_field, e2 + "/" + e2 + "/" + e2, 1, 2, v.date);
    const int price = add(f, &number_field, e8, 2, 2, &v.price);
    f.field(price).lo = 0, f.field(price).hi = 99999, f.field(price).decimals = 2;
    const int count = add(f, &number16_field, std::string(3, kEditable), 3, 2, &v.count);
    f.field(count).lo = 1, f.field(count).hi = 500;
    const int kind = add(f, &cycle_field, std::string(6, kEditable), 4, 2, v.kind);
    f.field(kind).data[1] = ",Local,,SMOTR,@Team";
    add(f, &check_field, "[" + std::string(1, kEditable) + "]", 5, 2, &v.check);
    // Both radio fields share one variable, so choosing one has to show in the other.
    add(f, &radio_field, "(" + std::string(1, kEditable) + ")", 5, 8, &v.radio);
    add(f, &radio_field, "(" + std::string(1, kEditable) + ")", 5, 14, &v.radio);
    add(f, &hex_field, e2, 6, 2, &v.attr);
    const int grid = add(f, &label_field, "", 7, 0, nullptr);
    // The columns cover cells 0-2, 4-8 and 10-13, filling the row width of 14 with one blank
    // between neighbours. Nine rows over a view of four make the grid scroll.
    auto l = std::make_unique<ListWin>(std::vector<ListColumn>{{0, 3, false}, {4, 5, true}, {10, 4, true}}, 4, 14);
    for (int i = 0; i < 9; ++i) l->insert_row(i, l->blank_row());
    // A protected row makes cursor moves step over it, and a marked row takes the other colours in
    // painting.
    l->data[2].protect = true, l->data[3].marked = true;
    // The plain pointer is taken before ownership moves to the form, because the key hook below
    // still changes the list's rows.
    ListWin* lw = l.get();
    f.attach(grid, std::move(l));
    const int text = add(f, &label_field, "", 7, 20, nullptr);
    std::vector<std::string> lines;
    // Line i has 7 * i + 1 characters, from 1 up to 78, so the list has short lines and ones far
    // wider than its view.
    for (int i = 0; i < 12; ++i) lines.push_back(std::string(std::size_t(i * 7), 'x') + "!");
    f.attach(text, std::make_unique<TextList>(lines, 3, 10));
    const int chart = add(f, &label_field, "", 12, 0, nullptr);
    auto content = std::make_unique<Form>();
    for (int i = 0; i < 9; ++i) content->put_text(i, i * 11, "chart line", std::uint8_t(i * 17));
    f.attach(chart, std::make_unique<FormView>(std::move(content), 3, 30));
    const int ok = add(f, &button_field, " OK ", 17, 2, nullptr);
    f.field(ok).data[1] = "1";
    const int cancel = add(f, &button_field, "Cancel", 17, 10, nullptr);
    f.field(cancel).data[1] = "x";
    f.set_hot(cancel, 0);
    add(f, &select_field, "Sel", 17, 20, nullptr);
    // The parity of the input size decides whether OK is protected, so both cases are reached.
    f.field(ok).protect = size % 2 == 0;
    f.win.border = Border::TitlePrompt;
    f.win.hscroll = f.win.vscroll = true;
    // The buttons stand on row 17 and the window has 16 rows, so the form is taller than its
    // window.
    f.win.row = 2, f.win.col = 4, f.win.rows = 16, f.win.cols = 40;
    // Message boxes take input of their own; the counter allows 19 of them, after which F2 falls
    // through to the form like any other key.
    int program_ops = 0;
    f.special_keys = [&](Form& form, std::uint16_t k) {
      // The hook returns 1 for a key it has dealt with and 0 for the rest. Repeated GreyMinus can
      // empty the grid, and delete_row ignores a row that is not there.
      if (k == key::Ins) return lw->insert_row(lw->cur, lw->blank_row()), form_paint_field(form, grid), 1;
      if (k == key::GreyMinus) return lw->delete_row(lw->cur), form_paint_field(form, grid), 1;
      if (k == key::F(2) && ++program_ops < 20) return message_box("long long long long long long message\nagain"), 1;
      return 0;
    };
    // Each event takes two bytes, so one input gives at most 2000 events, and an odd last byte is
    // not used here.
    for (std::size_t i = 0; i + 1 < size && i < 4000; i += 2) {
      const std::uint8_t a = data[i], b = data[i + 1];
      // First bytes below 0xC0 are keys, wrapped round the key table, and leave the second byte
      // unused; the rest are mouse events.
      if (a < 0xC0) {
        display::push_key(kKeys[a % (sizeof kKeys / sizeof kKeys[0])]);
      } else {
        // x runs from 0 to 637 and y from -20 to 490, so some clicks land above the screen. An odd
        // first byte sends press and release separately.
        const int x = (a - 0xC0) * 10 + (b & 7), y = b * 2 - 20;
        if (a & 1) display::push_press(x, y, display::kLeft), display::push_release(x, y, display::kLeft);
        else display::push_click(x, y);
      }
    }
    form_run(f);
    form_close(f);
    // Events the form left unread would otherwise drive the menu below.
    display::flush_keys();
    // Only the first eight table entries are used: Esc, Enter, Tab, ShiftTab, Backspace, Space, Up
    // and Down.
    for (int i = 0; i < 3 && i < int(size); ++i) display::push_key(kKeys[data[i] % 8]);
    popup_menu({"@One", "T@wo", "", "@"}, data[0] % 90 - 5, 0, int(size % 5) - 1, " Pick ", PopupStyle{});
  }
  set_help_lookup(nullptr);
  display::close();
  return 0;
}
