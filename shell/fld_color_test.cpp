#include "shell/fld_color.h"

#include <gtest/gtest.h>

#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"
#include "shell/frm_test_util.h"

namespace {

using frm_test::keys;

class ColorFieldTest : public frm_test::Screen {};

TEST_F(ColorFieldTest, TypingStoringAndNone) {
  struct Case {
    const char* name;
    std::int16_t start;
    std::vector<std::uint16_t> script;
    std::string shown;
    std::int16_t stored;
  } cases[] = {
      {"none shows a star", -1, {}, "*", -1},
      {"value shows two digits", 0x1F, {}, "1F", 0x1F},
      {"one then F", -1, {key::of_char('1'), key::of_char('F')}, "1F", 31},
      {"lower case digits", 7, {key::of_char('a'), key::of_char('b')}, "AB", 0xAB},
      {"third digit only after a zero", 7, {key::of_char('1'), key::of_char('2'), key::of_char('3')}, "12", 0x12},
      {"blank gives 00", 0x4E, {key::Space}, "00", 0},
      {"other keys are ignored", 0x4E, {key::of_char('z')}, "4E", 0x4E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t value = c.start;
    FormPtr f(frm_menu_new());
    ASSERT_EQ(frm_printf(f.get(), "Colour @f[##]@p[1,0]@fd2[ OK ]", &value, &ColorField, nullptr, &dlg_button_class, nullptr, "1"), 1);
    frm_menu_end(f.get());
    dlg_setup_popup(*f, " C ", 2, 20, 0);
    f->special_keys = dlg_common_keys;
    for (std::uint16_t k : c.script) display::push_key(k);
    std::string shown;
    kit::set_input_hook([&](const kit::Input& in) {
      if (in.code == key::Tab) shown = f->field(0).text;
      return false;
    });
    keys({key::Tab, key::Enter});
    EXPECT_EQ(kit::form_run(*f), 1);
    kit::set_input_hook(nullptr);
    EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(value, c.stored);
    kit::form_close(*f);
  }
}

TEST_F(ColorFieldTest, EmptyFieldLeavesAsStar) {
  std::int16_t value = 0x22;
  FormPtr f(frm_menu_new());
  frm_printf(f.get(), "@f[##]", &value, &ColorField);
  frm_menu_end(f.get());
  f->field(0).set_value("  ");
  EXPECT_EQ(fld_color_none_check(*f, 0, false), 1);
  EXPECT_EQ(f->field(0).value(), "* ");
  fld_color_store(*f, 0);
  EXPECT_EQ(value, -1);
  f->field(0).set_value("3c");
  EXPECT_EQ(fld_color_none_check(*f, 0, true), 0);
  fld_color_store(*f, 0);
  EXPECT_EQ(value, 0x3C);
}

}  // namespace
