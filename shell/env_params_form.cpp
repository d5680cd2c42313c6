/*
 * Edits the environment header through a popup form. The header's values are copied into a local
 * EnvParamsForm, the form works on that copy, and only result 1 carries it back to the header, the
 * field settings and the disk, in that order.
 */
#include "shell/fld_pick_list.h"
#include "shell/env_params_form.h"

#include <cstring>

#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/frm_language.h"

namespace {

constexpr int kEnvParamsHelp = 19;
constexpr char kSavePrompt[] = "Save Changes and Exit";
constexpr char kCancelPrompt[] = "Exit Without Saving";
constexpr char kListPrompt[] = "Press Any Key For A List";

// The Yes/No field's text over the form's 0/1 word.
void yes_no_text(std::int16_t value, char* out3) { std::memcpy(out3, value != 0 ? "Yes" : "No ", 3); }
// Only the first letter is tested, so the padded "No " gives 0.
std::int16_t yes_no_value(const char* text3) { return text3[0] == 'Y' ? 1 : 0; }

int run(FormRecord& f) {
  f.special_keys = dlg_common_keys;
  const int r = kit::form_run(f);
  if (r == 1) kit::form_store_all(f);
  kit::form_close(f);
  return r;
}

}  // namespace

int env_parameters_dialog() {
  EnvState& env = env_state();
  EnvParamsForm v;
  env_params_to_form(env.header, v);
  // Three characters without a terminator, as wide as the field's [###] picture.
  char metric[3];
  yes_no_text(v.metric, metric);

  FormPtr f(frm_menu_new());
  // Without a form the result is 0, the same as Cancel, and the header is untouched.
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n Company Name") ||
      !frm_printf(r, "@p[2,1]@fd3[@[32,#]]", v.company, &kit::string_field,
                  "Name length may be up to 32 characters", nullptr, "U") ||
      !frm_printf(r, "@p[4,1]Use Metric System?@p[4,21]@fd2[###]", metric, &kit::cycle_field,
                  "Space bar toggles", "Yes,No") ||
      !frm_printf(r, "@p[5,1]Date Format@p[5,21]@fd2[########]", v.date_format, &PickListField,
                  kListPrompt, "MM/DD/YY,DD/MM/YY") ||
      !frm_printf(r, "@p[7,2]@fd2[   OK   ]", nullptr, &dlg_button_class, kSavePrompt, "1") ||
      !frm_printf(r, "@p[7,28]@fd2[ Cancel ]", nullptr, &dlg_button_class, kCancelPrompt, "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Environment Parameters ", 8, 38, kEnvParamsHelp);

  const int result = run(*r);
  f.reset();
  if (result != 1) return result;
  v.metric = yes_no_value(metric);
  env_params_from_form(v, env.header);
  // Dates typed from now on are read in the chosen order.
  fld_settings().date_format = env.header.date_format;
  // The header already holds the new values here, so a failed write is shown to the user but the
  // result stays 1.
  if (env_write_header() != 0) dlg_message_number(kEnvWriteFailed);
  return result;
}
