// The Kart Geocoding Parameters: how strictly the Kart geocoder compares the prefix, suffix,
// city and ZIP of an address.
#include <cstring>
#include <string>

#include "geocode/gcd_city.h"
#include "geocode/ui/gcd_geocode.h"
#include "mapview/map_params.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_param.h"
#include "shell/dlg_dialogs.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {
constexpr int kHelp = 39;
constexpr int kParts = 4;
}  // namespace

// Shows each option word as a text, lets the user pick another and turns the result back into
// words and letters. A word that is neither WILD nor IGNORE for its part is shown as EXACT. A form
// that cannot be built gives 0, the same code as Cancel, and changes nothing.
int gcd_parameters_form() {
  GeocodeState& g = gcd_state();
  char choice[kParts][7];
  for (int i = 0; i < kParts; ++i) {
    const char* text = g.kart_match[i] == kGcdMatchWild[i] ? "WILD" : g.kart_match[i] == kGcdMatchIgnore[i] ? "IGNORE" : "EXACT";
    std::memset(choice[i], ' ', 6);
    std::memcpy(choice[i], text, std::strlen(text));
    choice[i][6] = '\0';
  }
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "@p[1,0]     Prefix: @p[3,0]     Suffix: @p[5,0]       City: @p[7,0]        Zip: ");
  for (int i = 0; i < kParts && ok; ++i) {
    // The fields stand two rows apart, beside their labels: parts 0 to 3 are on rows 1, 3, 5 and
    // 7.
    const std::string at = "@p[" + std::to_string(1 + 2 * i) + ",13]@fd2[######]";
    ok = frm_printf(r, at.c_str(), choice[i], &PickListField, "Press Any Key For A List", "EXACT,WILD,IGNORE");
  }
  ok = ok && frm_printf(r, "@p[9,3]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
       frm_printf(r, "@p[9,15]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, "Kart Geocoding Parameters", 11, 25, kHelp);
  r->special_keys = dlg_common_keys;
  const int code = kit::form_run(*r);
  // Brings the field contents into choice, which is read below, and so must come before the form
  // is closed.
  kit::form_store_all(*r);
  kit::form_close(*r);
  if (code != 1) return code;
  KartParamRecord k;
  // The record is filled first because just its four letters are replaced before it is written
  // back.
  map_kart_params_read(k);
  for (int i = 0; i < kParts; ++i) {
    const char letter = choice[i][0] == 'W' || choice[i][0] == 'I' ? choice[i][0] : 'E';
    g.kart_match[i] = gcd_match_option(i, letter);
    k.match[i] = letter;
  }
  // The choices hold for this run either way; one the environment did not take is said.
  if (const std::int16_t st = rec_param_access('x', 'w', env_state().file, &k, 6, 0); st != 0) app_status() = st;
  return code;
}

void gcd_parameters() {
  gcd_parameters_form();
  // The form's result does not tell a refused write from a stored one, so the status is looked at
  // instead.
  if (app_status() != 0) {
    dlg_message_number(app_status());
    app_status() = 0;
  }
}
