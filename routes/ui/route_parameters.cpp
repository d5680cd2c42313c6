/*
 * Lets the user edit seven settings of the environment header in a popup and then writes the
 * header out. The form works on local copies, and the header is touched only after OK with both
 * minute texts accepted, so any other way out leaves it as it was. rte_route_parameters wraps the
 * form and does the writing when the form reports 1.
 */
#include "routes/ui/route_parameters.h"

#include <cstring>

#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr int kHelp = 52;
constexpr char kOptions[] = "Click mouse button for options";
constexpr char kMinutes[] = "Enter minutes from 1 to 1:00";
constexpr char kRounding[] = "Earlier,Closest,Later";
constexpr char kYesNo[] = "Y,N";

// The minutes as the field shows them: characters 2 to 5 of "HH:MM", so 15 is "0:15".
void minutes_text(std::int16_t minutes, char* out4) {
  // Copying from index 1 drops the tens of hours: 60 is formatted as "01:00" and shown as "1:00".
  char hhmm[8];
  std::memset(hhmm, ' ', sizeof hhmm);
  fld_format_hhmm(minutes, hhmm);
  std::memcpy(out4, hhmm + 1, 4);
}

// Puts the label in column 1 and its field in column 36. With `minutes` the field takes four
// characters and `list` is ignored; otherwise it is a one-character choice from `list`. False
// tells the caller to stop building.
bool add(FormRecord* r, int row, const char* label, char* var, bool minutes, const char* list) {
  if (!frm_printf(r, "@p[%d,1]%s", std::int16_t(row), label)) return false;
  if (minutes) return frm_printf(r, "@p[%d,36]@fd3[####]", std::int16_t(row), var, &kit::string_field, kMinutes, nullptr, "U");
  return frm_printf(r, "@p[%d,36]@fd2[#]", std::int16_t(row), var, &kit::choice_field, kOptions, list);
}

}  // namespace

int rte_route_parameters_form(EnvHeader& h) {
  char dispatch_mode = h.round_dispatch, arrival_mode = h.round_arrival;
  char breaks = h.include_breaks, layovers = h.include_layovers, wait = h.include_wait;
  char dispatch_minutes[4], arrival_minutes[4];
  minutes_text(h.round_dispatch_minutes, dispatch_minutes);
  minutes_text(h.round_arrival_minutes, arrival_minutes);

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // The chain stops at the first failure, and the form is then released by FormPtr with the header
  // untouched.
  if (!add(r, 1, "Round Dispatch Times (E/C/L)", &dispatch_mode, false, kRounding) ||
      !add(r, 2, "Round Arrival Times  (E/C/L)", &arrival_mode, false, kRounding) ||
      !add(r, 3, "Minutes to Round Dispatch Times", dispatch_minutes, true, nullptr) ||
      !add(r, 4, "Minutes to Round Arrival Times", arrival_minutes, true, nullptr) ||
      !add(r, 5, "Include Breaks in On Duty Time?", &breaks, false, kYesNo) ||
      !add(r, 6, "Include Layovers in On Duty Time?", &layovers, false, kYesNo) ||
      !add(r, 7, "Include Wait in On Duty Time?", &wait, false, kYesNo) ||
      !frm_printf(r, "@p[9,2]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[9,31]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Route Parameters ", 10, 41, kHelp);
  r->special_keys = dlg_common_keys;

  std::int16_t dispatch_value = 0, arrival_value = 0;
  int result = 0;
  for (;;) {
    result = kit::form_run(*r);
    if (result != 1) break;
    // Must come before the parsing, which reads the local texts and not the form.
    kit::form_store_all(*r);
    // Exactly the four characters the field shows are read; a refused value keeps the window
    // open with what was typed.
    int rc = fld_parse_time_or_quantity(dispatch_minutes, &dispatch_value, 1, 60, 4);
    // Tried only once the dispatch minutes are accepted, so one message appears at a time. "1:00"
    // gives 60 and passes; "1:01" gives 61 and is refused.
    if (rc == 0) rc = fld_parse_time_or_quantity(arrival_minutes, &arrival_value, 1, 60, 4);
    if (rc == 0) break;
    dlg_message_number(rc);
  }
  kit::form_close(*r);
  if (result != 1) return 0;
  h.round_dispatch = dispatch_mode;
  h.round_arrival = arrival_mode;
  // The parsed numbers are stored, not the texts; the loop leaves with result 1 only when both
  // were accepted.
  h.round_dispatch_minutes = dispatch_value;
  h.round_arrival_minutes = arrival_value;
  h.include_breaks = breaks;
  h.include_layovers = layovers;
  h.include_wait = wait;
  return 1;
}

void rte_route_parameters() {
  EnvState& env = env_state();
  if (rte_route_parameters_form(env.header) != 1) return;
  // The header is written after every OK, even when no value was altered.
  if (env_write_header() != 0) dlg_message_number(kEnvWriteFailed);
}
