/*
 * Runs env_parameters_dialog on scripted keys and checks what it leaves behind: the header in
 * memory, the header on disk, the date order in the field settings and the screens it drew. Each
 * test first writes a known header with set_header and queues its keys, because the dialog call
 * returns only after the form has ended.
 */
#include "shell/env_params_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "shell/field_format.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

class EnvParamsForm : public param_test::EnvScreen {
 protected:
  // Fills the company with blanks to its 32 bytes and writes the header out, so the memory and
  // disk copies start equal. The company may have at most 32 characters.
  void set_header(const char* company, char units, char date_format) {
    EnvHeader& h = env_state().header;
    std::memset(h.company, ' ', 32);
    std::memcpy(h.company, company, std::strlen(company));
    h.units = units;
    h.date_format = date_format;
    ASSERT_EQ(env_write_header(), 0);
  }
};

// Takes all 32 bytes, so the trailing blanks are compared too.
std::string company_of(const EnvHeader& h) { return std::string(h.company, 32); }
// The text must not exceed 32 characters, or the unsigned subtraction wraps.
std::string padded(const std::string& s) { return s + std::string(32 - s.size(), ' '); }

TEST_F(EnvParamsForm, EditsAndOutcomes) {
  // Fields in order: company, metric, date format, OK, Cancel.
  struct Case {
    const char* name;
    const char* company;
    char units, date;
    std::function<void()> script;
    int result;
    std::string want_company;
    char want_units, want_date;
  } cases[] = {
      {"OK stores all three, upper-cased", "", 0, 'M',
       [] { type("acme freight"); keys({key::Tab, key::Space, key::Tab, key::Enter, key::Down, key::Enter, key::Tab, key::Enter}); },
       1, padded("ACME FREIGHT"), 1, 'D'},
      {"OK back to miles and month first; the name typed replaces the old one", "OLD NAME", 1, 'D',
       [] { type("new"); keys({key::Tab, key::Space, key::Tab, key::Enter, key::Up, key::Enter, key::Tab, key::Enter}); },
       1, padded("NEW"), 0, 'M'},
      {"OK untouched keeps the values", "DEPOT", 1, 'D', [] { keys({key::Tab, key::Tab, key::Tab, key::Enter}); },
       1, padded("DEPOT"), 1, 'D'},
      {"an unknown date byte is saved as day first", "DEPOT", 0, 'X',
       [] { keys({key::Tab, key::Tab, key::Tab, key::Enter}); }, 1, padded("DEPOT"), 0, 'D'},
      {"Cancel changes nothing", "DEPOT", 0, 'M',
       [] { type("zz"); keys({key::Tab, key::Space, key::Tab, key::Enter, key::Down, key::Enter, key::Tab, key::Tab, key::Enter}); },
       0, padded("DEPOT"), 0, 'M'},
      {"Esc changes nothing", "DEPOT", 0, 'M', [] { type("zz"); keys({key::Tab, key::Space, key::Esc}); },
       0, padded("DEPOT"), 0, 'M'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_header(c.company, c.units, c.date);
    // Set back to 'M' before each row, so a changed order from an earlier row cannot leak in and a
    // cancelled row can show that the setting was left alone.
    fld_settings().date_format = 'M';
    c.script();
    EXPECT_EQ(env_parameters_dialog(), c.result);
    // The same wants hold for the copy in memory and the one read back from disk.
    for (const EnvHeader& h : {env_state().header, header_on_disk()}) {
      EXPECT_EQ(company_of(h), c.want_company);
      EXPECT_EQ(h.units, c.want_units);
      EXPECT_EQ(h.date_format, c.want_date);
    }
    // The setting follows the saved byte: the row that starts with 'X' saves 'D' and expects 'D'
    // here.
    if (c.result == 1) { EXPECT_EQ(fld_settings().date_format, c.want_date); }
    else { EXPECT_EQ(fld_settings().date_format, 'M'); }
  }
}

TEST_F(EnvParamsForm, LayoutTextsAndPicture) {
  set_header("DEPOT", 1, 'D');
  picture("shell", "env_params_form");
  // Esc alone ends the form, so the screen shows the header's values unedited.
  keys({key::Esc});
  EXPECT_EQ(env_parameters_dialog(), 0);
  const std::string title = " Environment Parameters ";
  expect_places(title, {
      {"Company Name", 1, 1},
      {"DEPOT", 2, 1},
      {"Use Metric System?", 4, 1},
      {"Yes", 4, 21},
      {"Date Format", 5, 1},
      {"DD/MM/YY", 5, 21},
      {"   OK   ", 7, 2},
      {" Cancel ", 7, 28},
  });
  // The company field is current first: its prompt is in the border, whole.
  EXPECT_NE(first_screen().find("Name length may be up to 32 characters"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(picture_path()));
}

TEST_F(EnvParamsForm, FailedWriteShowsItsMessageAndKeepsTheValues) {
  set_header("DEPOT", 0, 'M');
  // Kept so the file can be put back for the disk check at the end.
  KeyedFile* file = env_state().file;
  env_state().file = nullptr;  // the write cannot happen
  type("x");
  // Three Tabs lead from the company to OK. The first Enter presses it and the second answers the
  // failure message.
  keys({key::Tab, key::Tab, key::Tab, key::Enter, key::Enter});
  EXPECT_EQ(env_parameters_dialog(), 1);
  EXPECT_TRUE(any_screen_has("Write failed."));
  EXPECT_EQ(company_of(env_state().header), padded("X"));
  env_state().file = file;
  EXPECT_EQ(company_of(header_on_disk()), padded("DEPOT"));
}

}  // namespace
