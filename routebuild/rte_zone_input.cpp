/*
 * Asks the user for a three-character location zone, either in a small form or in a larger one
 * that also shows the zone's order totals and the estimated number of routes.
 * rte_prompt_zone_or_location chooses between them, and both end in run_zone_form, which keeps the
 * form open until the code passes rte_zone_input_check or the user cancels. The result is 1 for
 * OK, 2 for Route and 0 for Cancel or a form that could not be built, and the caller's code
 * changes only with 1 or 2.
 */
#include "routebuild/rte_zone_input.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kit/fields.h"
#include "routebuild/bld_router_request.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

constexpr char kRule = '\xC4';

// Right-aligns the value in its column. One that is too wide becomes asterisks instead of pushing
// the column out or showing cut digits: 12,345,678 in width 7 gives seven of them.
std::string number(std::int32_t v, int width) {
  std::string s = std::to_string(v);
  if (int(s.size()) > width) return std::string(std::size_t(width), '*');
  return std::string(std::size_t(width - int(s.size())), ' ') + s;
}

// Shows a count of tenths with one decimal in seven characters: 125 gives "   12.5". Integer
// division loses the sign between -9 and -1, so it is added by hand: -5 has the whole part 0 and
// still prints as -0.5. The widest value that fits is 99999.9.
std::string tenths(std::int32_t v) {
  char t[16];
  const std::int32_t whole = v / 10, part = v % 10 < 0 ? -(v % 10) : v % 10;
  std::snprintf(t, sizeof t, "%s%d.%d", v < 0 && whole == 0 ? "-" : "", int(whole), int(part));
  std::string s = t;
  if (s.size() > 7) return "*****.*";
  return std::string(7 - s.size(), ' ') + s;
}

// Runs a zone form whose code field is `field` (a terminated 3-character copy) until it ends.
int run_zone_form(kit::Form& f, char* field, char* code3) {
  // Runs when the form is about to end: 0 lets it close, 1 keeps it open. The lambda holds only
  // the pointer, so the caller's field array has to live until the form has ended.
  f.leave_check = [field](kit::Form& form, int code) -> int {
    // Cancel passes unchecked, otherwise a user with a blank or wrong code could not leave.
    if (code != 1 && code != 2) return 0;
    // The typed text is still in the form and has to be stored before field can be checked.
    kit::form_store_all(form);
    char c[3];
    std::memset(c, ' ', 3);
    std::memcpy(c, field, strnlen(field, 3));
    const std::int16_t msg = rte_zone_input_check(c, code);
    if (msg == 0) {
      // Only three characters go back, so the terminator in the fourth place stays.
      std::memcpy(field, c, 3);
      return 0;
    }
    dlg_field_message(form, msg);
    return 1;
  };
  f.special_keys = dlg_common_keys;
  f.current = f.find("zone");
  const int result = kit::form_run(f);
  if (result == 1 || result == 2) {
    // The caller's code is padded with blanks and has no terminator: a typed "A" arrives as "A"
    // and two blanks.
    std::memset(code3, ' ', 3);
    std::memcpy(code3, field, strnlen(field, 3));
  }
  kit::form_close(f);
  return result == 1 || result == 2 ? result : 0;
}

}  // namespace

// Works on a copy and writes it back only when every check has passed, so a refused code stays as
// it was. Zero bytes become blanks first, which makes an empty field count as blank. Returns 0 or
// the number of the message to show.
std::int16_t rte_zone_input_check(char* code3, int code) {
  char field[3];
  std::memcpy(field, code3, 3);
  for (char& c : field)
    if (c == '\0') c = ' ';
  if (std::memcmp(field, "   ", 3) == 0) return kMsgZoneCodeBlank;
  if (const int msg = fld_check_id(field, 3); msg != 0) return std::int16_t(msg);
  // A zone sent to the router names its own order file: nothing that leads elsewhere.
  if (code == 2 && bld_check_file_name(field, 3) != 0) return kFldErrFileName;
  std::memcpy(code3, field, 3);
  return 0;
}

int rte_zone_input_with_totals(char* code3, const ZoneOrderTotals& z) {
  // Three characters and a terminator, all zero, so the form opens with an empty code.
  char field[4] = {};
  FormPtr form(frm_menu_new());
  FormRecord* r = form.get();
  if (r == nullptr) return 0;
  const char* upper = "U<_";
  const std::string rule3(12, kRule);
  // The calls are joined with &&, so the first one that fails stops the building and the form is
  // never shown half complete.
  bool ok = frm_printf(r, "@p[1,0]                   Enter a Location Zone:") &&
            frm_printf(r, "@p[1,43]@f{zone}d3[###]", field, &kit::string_field, "Enter a Location Zone", nullptr, upper) &&
            frm_printf(r, "@p[3,0]%s", std::string(2, kRule) + "ZONE INFORMATION" + std::string(31, kRule)) &&
            frm_printf(r, "@p[5,0]        Order Totals  Tlr Capacity  Avg Capacity ") &&
            frm_printf(r, "@p[6,0]%s", std::string(8, ' ') + rule3 + "  " + rule3 + "  " + rule3) &&
            frm_printf(r, "@p[7,0]  Weight") && frm_printf(r, "@p[8,0]  Volume") && frm_printf(r, "@p[9,0]  Pallets") &&
            frm_printf(r, "@p[7,11]%s", number(z.weight, 7)) && frm_printf(r, "@p[7,25]%s", number(z.load_weight, 7)) &&
            frm_printf(r, "@p[7,39]%s", number(z.average_weight, 7)) &&
            frm_printf(r, "@p[8,11]%s", number(z.volume, 7)) && frm_printf(r, "@p[8,25]%s", number(z.load_volume, 7)) &&
            frm_printf(r, "@p[8,39]%s", number(z.average_volume, 7)) &&
            frm_printf(r, "@p[9,11]%s", tenths(z.pallets)) && frm_printf(r, "@p[9,25]%s", tenths(z.load_other)) &&
            frm_printf(r, "@p[9,39]%s", tenths(z.average_pallets)) &&
            frm_printf(r, "@p[11,0]  Max Freq      Estimated Number of Routes") &&
            frm_printf(r, "@p[11,11]%s", number(z.most_copies, 2)) && frm_printf(r, "@p[11,43]%s", number(z.loads, 3)) &&
            frm_printf(r, "@p[13,2]@fd2[   OK   ]", nullptr, &dlg_button_class, "Give the Zone to the Locations", "1") &&
            frm_printf(r, "@p[13,20]@fd2[ Route ]", nullptr, &dlg_button_class, "Give the Zone and Route its Orders", "2") &&
            frm_printf(r, "@p[13,38]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Leave the Zone as it is", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Zone Input Request ", 14, 48, kZoneInputRequestHelp);
  return run_zone_form(*r, field, code3);
}

int rte_zone_input(char* code3) {
  // This form has no Route button, so a caller gets only 1 or 0 from it.
  char field[4] = {};
  FormPtr form(frm_menu_new());
  FormRecord* r = form.get();
  if (r == nullptr) return 0;
  const char* upper = "U<_";
  const bool ok =
      frm_printf(r, "@p[2,0]    Enter a Zone ID:  ") &&
      frm_printf(r, "@p[2,22]@f{zone}d3[###]", field, &kit::string_field, "Enter a Zone ID", nullptr, upper) &&
      frm_printf(r, "@p[5,3]@fd2[   OK   ]", nullptr, &dlg_button_class, "Give the Zone to the Locations", "1") &&
      frm_printf(r, "@p[5,19]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Leave the Zone as it is", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Zone Input ", 7, 30, kZoneInputHelp);
  return run_zone_form(*r, field, code3);
}

int rte_prompt_zone_or_location(char* code3, const ZoneOrderTotals& figures) {
  char code[3] = {' ', ' ', ' '};
  // Without estimated loads there are no totals worth showing, so the small form is used, and
  // routing the zone at once is not offered.
  const int result = figures.loads != 0 ? rte_zone_input_with_totals(code, figures) : rte_zone_input(code);
  if (result != 0) std::memcpy(code3, code, 3);
  return result;
}
