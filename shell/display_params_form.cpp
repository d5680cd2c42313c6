/*
 * Builds, runs and stores the form that edits the display parameters. The record is read and
 * converted to a DisplayParamForm, whose members the form's fields edit directly, except for the
 * kinds, which go through blank-padded copies. Only a result of 1 carries the values back: the
 * fields are stored, the kinds trimmed, the record written and the map's hook called, in that
 * order.
 */
#include "shell/fld_pick_list.h"
#include "shell/display_params_form.h"

#include <cstring>
#include <string>

#include "platform/kit/fields.h"
#include "records/display_params.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

namespace {

constexpr int kDisplayHelp = 75;
constexpr int kKindWidth = 8;
constexpr char kRule = '\xC4';

const char* const kLayerNames[5] = {"Borders", "Locations", "Network", "Orders", "Routes"};
const char* const kLabelNames[5] = {"Links", "Locations", "Nodes", "Orders", "Route Stops"};

// The label rows in screen order (orders before route stops) and the record's label slots.
constexpr DisplayLabel kLabelRows[5] = {kLabelLinks, kLabelLocations, kLabelNodes, kLabelOrders, kLabelStops};

// One row: the switch as a check box at column 5, its name, and the scale limit at column 28.
bool switch_and_scale(FormRecord* r, int row, const char* name, std::int16_t* on, std::int16_t* scale) {
  if (!frm_printf(r, "@p[%d,4][@p[%d,5]@fd[#]@p[%d,6]] %s", std::int16_t(row), std::int16_t(row), on,
                  &kit::check_field, "Space bar toggles", std::int16_t(row), name) ||
      !frm_printf(r, "@p[%d,28]@fd[####]", std::int16_t(row), scale, &kit::number16_field,
                  "Enter a number from 0 to 9999"))
    return false;
  // The limit is the field just added, hence the last one; the range can only be set once
  // frm_printf has created it.
  kit::Field& limit = r->field(r->field_count() - 1);
  limit.lo = 0;
  limit.hi = 9999;
  return true;
}

}  // namespace

DisplayFormHooks& env_display_form_hooks() {
  static DisplayFormHooks hooks;
  return hooks;
}

int env_display_dialog() {
  DisplayParamRecord record;
  env_display_read(record);
  DisplayParamForm v;
  env_display_to_form(record, v);
  // The pick fields edit blank-padded texts; the form's values are terminated ones.
  char kinds[5][kKindWidth];
  // Each copy is exactly eight characters with no terminator: "Name" becomes "Name" and four
  // blanks.
  for (int i = 0; i < 5; ++i) {
    std::memset(kinds[i], ' ', kKindWidth);
    std::memcpy(kinds[i], v.label_text[i], strnlen(v.label_text[i], kKindWidth));
  }

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, " Display                    Scale") == 1;
  // ok stops the chain at the first row that fails, and the form is then dropped without being
  // run.
  for (int i = 0; ok && i < 5; ++i) ok = switch_and_scale(r, 1 + i, kLayerNames[i], &v.shown[i], &v.scale[i]);
  const std::string rule(50, kRule);
  ok = ok && frm_printf(r, "@p[6,0]%s", rule) && frm_printf(r, "@p[7,0] Label                      Scale     Type");
  for (int i = 0; ok && i < 5; ++i) {
    // i follows the screen and slot follows the record. Names go by i, values by slot; mixing them
    // would swap the orders and route stops rows.
    const int slot = kLabelRows[i];
    const int row = 8 + i;
    ok = switch_and_scale(r, row, kLabelNames[i], &v.label_shown[slot], &v.label_scale[slot]) &&
         frm_printf(r, "@p[%d,36]@fd2[@[8,#]]", std::int16_t(row), kinds[slot], &PickListField,
                    "Press Any Key For A List", env_label_choices(kLabelRows[i]));
  }
  ok = ok && frm_printf(r, "@p[15,9]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
       frm_printf(r, "@p[15,29]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  // The window is 47 columns wide, so the rule of 50 characters fills it from side to side.
  dlg_setup_popup(*r, "Environment Display Settings", 17, 47, kDisplayHelp);
  r->special_keys = dlg_common_keys;

  const int result = kit::form_run(*r);
  if (result == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  // The fields point into v and kinds, so the form goes before those are worked on.
  f.reset();
  if (result != 1) return result;

  for (int i = 0; i < 5; ++i) {
    // Trailing blanks are cut, and an all-blank kind becomes an empty text. A full kind leaves n
    // at 8, so label_text needs room for a ninth character.
    int n = kKindWidth;
    while (n > 0 && kinds[i][n - 1] == ' ') --n;
    std::memcpy(v.label_text[i], kinds[i], std::size_t(n));
    v.label_text[i][n] = '\0';
  }
  // A failed write is not reported: the map then reads what is on disk.
  env_display_save(v, record);
  if (env_display_form_hooks().map_reload) env_display_form_hooks().map_reload();
  return result;
}
