/*
 * Asks for a date and a time in a popup and hands them back only when both parse. The fields store
 * bare digits in two local buffers; each pass rebuilds them with separators for the shared
 * parsers, and any refusal shows its message and runs the same form again.
 */
#include "routes/ui/rte_locate_truck.h"

#include <cstring>

#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr int kMsgRequired = 534;

// A zero byte counts as blank like a space. One other character is enough to pass, so a half-typed
// value goes on to the parser.
bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

}  // namespace

int rte_locate_truck_form(std::int16_t& date, std::int16_t& minute) {
  // The masks keep their digits only: six for the date, four for the time.
  char date_digits[6], time_digits[4];
  std::memset(date_digits, ' ', sizeof date_digits);
  std::memset(time_digits, ' ', sizeof time_digits);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const bool ok = frm_printf(r, "\n Date:\n Time:") &&
                  frm_printf(r, "@p[1,9]@fd[##/##/##]", date_digits, &kit::digits_field, "Enter a valid date") &&
                  frm_printf(r, "@p[2,9]@fd[##:##]", time_digits, &kit::digits_field, "Enter a valid time") &&
                  frm_printf(r, "@p[4,2]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
                  frm_printf(r, "@p[4,17]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, "Locate Truck", 6, 25, kLocateTruckHelp);
  r->special_keys = dlg_common_keys;
  int result = 0;
  for (;;) {
    result = kit::form_run(*r);
    if (result != 1) break;
    kit::form_store_all(*r);
    if (blank(date_digits, 6) || blank(time_digits, 4)) {
      dlg_message_number(kMsgRequired);
      continue;
    }
    // The parsers get the separators back: 031525 becomes 03/15/25 and 1430 becomes 14:30.
    char date_text[8] = {date_digits[0], date_digits[1], '/', date_digits[2], date_digits[3], '/', date_digits[4],
                         date_digits[5]};
    char time_text[5] = {time_digits[0], time_digits[1], ':', time_digits[2], time_digits[3]};
    std::int16_t d = 0, m = 0;
    if (const int rc = fld_parse_date(date_text, &d); rc != 0) {
      dlg_message_number(rc);
      continue;
    }
    if (const int rc = fld_parse_hhmm(time_text, &m); rc != 0) {
      dlg_message_number(rc);
      continue;
    }
    // Assigned only after both parses, so a good date with a refused time changes neither output.
    date = d;
    minute = m;
    break;
  }
  kit::form_close(*r);
  return result == 1 ? 1 : 0;
}
