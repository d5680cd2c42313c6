/*
 * Shows the recalculation choices as a pop-up form, one check field and a group of radio fields,
 * and turns the answer back into words of the environment header. The form works on two local
 * values, so the header changes only after it has ended with 1. One table ties each radio row to
 * its header word, and its index serves for finding the current method, drawing the rows and
 * storing the choice. The outer function adds the write to file and the message when that fails.
 */
#include "schedule/ui/recalc_options.h"

#include <cstdint>

#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr int kHelp = 69;

struct Method {
  std::int16_t EnvHeader::*word;
  const char* label;
  const char* prompt;
};

// The radio group in the order of its rows.
constexpr Method kMethods[5] = {
    {&EnvHeader::recalc_adjust_arrivals, "Adjust Arrivals Only", "Adjust Arrival Times Only"},
    {&EnvHeader::recalc_adjust_distances, "Adjust Distances & Arrivals", "Recalc Distances and Adjust Arrivals"},
    {&EnvHeader::recalc_first_am_pm, "Maintain 1st AM/PM Stop Arrivals", "Keep AM/PM Stop Arrivals Static"},
    {&EnvHeader::recalc_reroute_breaks, "Re-Route, Maintain Breaks", "Re-Route, Keep Breaks in Place"},
    {&EnvHeader::recalc_standard, "Standard Re-Route Calculation", "Re-route, Check Windows and Layovers"},
};

// The method the recalculation runs with these words: the first set of standard re-route,
// re-route keeping breaks, keeping first arrivals, distances and arrivals; else arrivals only.
int method_run(const EnvHeader& h) {
  // Tried from the last row upwards, so the later row wins when several words are set: arrivals,
  // distances and breaks together give 3. Row 0 needs no test, being the fallback.
  for (int i : {4, 3, 2, 1})
    if (h.*kMethods[i].word != 0) return i;
  return 0;
}

}  // namespace

int sch_recalc_options_form(EnvHeader& h) {
  std::int16_t soft = h.recalc_soft_windows != 0 ? 1 : 0;
  std::int16_t method = std::int16_t(method_run(h));
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "@p[1,2](@p[1,3]@fd[#]@p[1,4]) Use Soft Windows", &soft, &kit::check_field,
                  "Use Soft Windows on Recalc"))
    return 0;
  // The five fields share `method`, which makes them one group; row i of the table stands on
  // screen row 3 + i.
  for (int i = 0; i < 5; ++i) {
    const std::int16_t row = std::int16_t(3 + i);
    if (!frm_printf(r, "@p[%d,2](@p[%d,3]@fd[#]@p[%d,4]) %s", row, row, &method, &kit::radio_field,
                    kMethods[i].prompt, row, kMethods[i].label))
      return 0;
  }
  if (!frm_printf(r, "@p[9,1]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[9,30]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Re-Calc Options ", 10, 40, kHelp);
  const DlgColourScheme& c = dlg_colours();
  // Fields count in the order they were created: 0 is the check field, 1 to 5 the radio rows. The
  // two buttons after them are left out here.
  for (int n = 0; n < 6; ++n) {
    kit::Field& fl = r->field(n);
    fl.own_colours = true;
    fl.colour = c.fields;
    fl.colour_current = c.highlight;
  }
  r->special_keys = dlg_common_keys;
  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  if (result != 1) return result;
  h.recalc_soft_windows = soft != 0 ? 1 : 0;
  // Writes all five words, so those set before are cleared: method 3 leaves 0, 0, 0, 1, 0.
  for (int i = 0; i < 5; ++i) h.*kMethods[i].word = i == method ? 1 : 0;
  return result;
}

void sch_recalc_options() {
  EnvState& env = env_state();
  if (sch_recalc_options_form(env.header) != 1) return;
  if (env_write_header() != 0) dlg_message_number(kEnvWriteFailed);
}
