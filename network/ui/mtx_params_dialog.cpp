/*
 * Lets the user edit the network settings in copies and puts accepted values back into the
 * environment header. The main form fills a NetParamsForm; after OK the dialog compares it with
 * the starting values, drops derived files when a change affects them, switches the matrix between
 * memory and disk, then stores and writes the header. The speed form, opened through More, stores
 * its own values in the same header, so the dialog reads the header again once its form has ended.
 * Storing changes memory alone; write_header must follow for the file to agree.
 */
#include "network/ui/mtx_params_dialog.h"

#include <cstring>
#include <string>

#include "network/net_settings.h"
#include "network/net_state.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/net_invalidate.h"
#include "shell/dlg_dialogs.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {

constexpr int kParamsHelp = 67;
constexpr int kSpeedHelp = 63;
constexpr int kMoreCode = 260;
constexpr int kMsgCutovers = 530;
constexpr int kMsgBandLimits = 550;
constexpr int kMsgBandSpeeds = 551;
constexpr int kMsgNoMatrixFile = 189;
constexpr char kSave[] = "Save Changes and Exit";
constexpr char kCancel[] = "Exit Without Saving";
constexpr char kOptions[] = "Click mouse button for options";

// Decodes a separate copy, so changing the result has no effect on the header until store_settings
// is called.
NetSettings header_settings() {
  return net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
}
void store_settings(const NetSettings& s) {
  net_settings_to_header(s, reinterpret_cast<std::uint8_t*>(&env_state().header));
}

// A failed write shows a message and leaves the new values in the header in memory.
void write_header() {
  if (env_write_header() != 0) dlg_message_number(kEnvWriteFailed);
}

// A number field of the last description with its range and implied decimals.
void limits(FormRecord* r, std::int32_t lo, std::int32_t hi, int decimals = 0) {
  // Works on the field added last, so it must run before another description adds a field. With
  // two decimals, typing 2.5 stores 250, and the limits are in the same stored units: 30000 stands
  // for 300.00.
  kit::Field& fl = r->field(r->field_count() - 1);
  fl.lo = lo;
  fl.hi = hi;
  fl.decimals = decimals;
}

// Binds v to a new field and then sets its range. When the description fails it returns before
// limits, which would otherwise alter the previous field.
bool number(FormRecord* r, const char* where, std::int16_t* v, const char* prompt, std::int32_t lo,
            std::int32_t hi, int decimals = 0) {
  if (!frm_printf(r, where, v, &kit::number16_field, prompt, nullptr)) return false;
  limits(r, lo, hi, decimals);
  return true;
}

// The last arguments, "1" and "0", are the codes form_run returns for the two buttons; the loops
// below treat 1 as OK.
bool buttons(FormRecord* r, int row, int ok_col, int cancel_col) {
  return frm_printf(r, "@p[%d,%d]@fd2[   OK   ]", std::int16_t(row), std::int16_t(ok_col), nullptr,
                    &dlg_button_class, kSave, "1") &&
         frm_printf(r, "@p[%d,%d]@fd2[ Cancel ]", std::int16_t(row), std::int16_t(cancel_col), nullptr,
                    &dlg_button_class, kCancel, "0");
}

// Whether the matrix is kept on disk with a built file beside the environment: a file that a
// change of rates or speeds does not reach until the next build.
bool matrix_file_kept() {
  if (env_state().header.matrix_in_memory != 0) return false;
  const std::string& base = net_environment_base();
  return !base.empty() && dos::host_path(base + ".MTX", dos::Resolve::Existing).has_value();
}

}  // namespace

int mtx_speed_settings_form() {
  const NetSettings before = header_settings();
  std::int16_t limit[2] = {before.band_limit[0], before.band_limit[1]};
  std::int16_t band[3] = {before.band_speed[0], before.band_speed[1], before.band_speed[2]};
  std::int16_t type[9];
  std::memcpy(type, before.type_speed, sizeof type);

  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  // Two framed groups, 38 columns wide.
  auto top = [](const char* title) {
    // The title may have at most 35 characters, or the subtraction wraps round. " Link Speed " has
    // 12, so 23 dashes follow and the line is 2 + 12 + 23 + 1 = 38 wide, like the bottom line.
    return std::string("\xDA\xC4") + title + std::string(35 - std::strlen(title), '\xC4') + "\xBF";
  };
  const std::string bottom = "\xC0" + std::string(36, '\xC4') + "\xD9";
  // The literal is split before "Dist" because D is a hexadecimal digit and would otherwise be
  // read as part of the \xB3 escape. The && chain stops at the first description that fails.
  bool ok = frm_printf(r, "@p[1,0]%s", top(" Neighborhood Speed ")) &&
            frm_printf(r, "@p[2,0]\xB3" "Dist  0 -->      -->      --> 9999@p[2,37]\xB3") &&
            frm_printf(r, "@p[3,0]\xB3" "Speed@p[3,37]\xB3") && frm_printf(r, "@p[4,0]%s", bottom) &&
            frm_printf(r, "@p[6,0]%s", top(" Link Speed ")) &&
            frm_printf(r, "@p[7,0]\xB3 1   2   3   4   5   6   7   8   9@p[7,37]\xB3") &&
            frm_printf(r, "@p[8,0]\xB3@p[8,37]\xB3") && frm_printf(r, "@p[9,0]%s", bottom);
  constexpr char kLimitPrompt[] = "Enter a number from 1 to 9999";
  constexpr char kBandPrompt[] = "Enter a number from 1 to 99";
  ok = ok && number(r, "@p[2,14]@fd2[####]", &limit[0], kLimitPrompt, 1, 9999) &&
       number(r, "@p[2,23]@fd2[####]", &limit[1], kLimitPrompt, 1, 9999) &&
       number(r, "@p[3,10]@fd2[##]", &band[0], kBandPrompt, 1, 99) &&
       number(r, "@p[3,19]@fd2[##]", &band[1], kBandPrompt, 1, 99) &&
       number(r, "@p[3,28]@fd2[##]", &band[2], kBandPrompt, 1, 99);
  // Fields stand four columns apart, from column 2 for the first link type to column 34 for the
  // ninth.
  for (int i = 0; ok && i < 9; ++i) {
    const std::string where = "@p[8," + std::to_string(2 + 4 * i) + "]@fd2[###]";
    ok = number(r, where.c_str(), &type[i], "Enter a number from 1 to 150", 1, 150);
  }
  ok = ok && buttons(r, 11, 2, 30);
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Speed Settings ", 12, 40, kSpeedHelp);
  r->special_keys = dlg_common_keys;

  int result = 0;
  // A refused OK shows its message and runs the same form again with the user's entries still in
  // it; any code other than 1 leaves without storing.
  for (;;) {
    result = kit::form_run(*r);
    if (result != 1) break;
    kit::form_store_all(*r);
    // The limits must rise strictly, while neighbouring speeds may be equal: 30, 30, 45 passes,
    // but 30, 20, 45 is refused with message 551.
    if (limit[0] >= limit[1]) {
      dlg_message_number(kMsgBandLimits);
    } else if (band[1] < band[0] || band[2] < band[1]) {
      dlg_message_number(kMsgBandSpeeds);
    } else {
      break;
    }
  }
  kit::form_close(*r);
  if (result != 1) return 0;

  // Starting from the old settings keeps the values this form does not show, such as costs and
  // cutovers.
  NetSettings s = before;
  bool bands = false, types = false;
  for (int i = 0; i < 3; ++i) bands = bands || band[i] != before.band_speed[i];
  for (int i = 0; i < 9; ++i) types = types || type[i] != before.type_speed[i];
  // The band limits alone change no stored time: trips read them as they are computed.
  if (bands || types) net_invalidate_derived_files();
  // Only a changed link-type speed brings up the note; changed band speeds drop the derived files
  // without it.
  if (types && matrix_file_kept()) dlg_message_number(kMsgMatrixFileKept);
  s.band_limit[0] = limit[0];
  s.band_limit[1] = limit[1];
  for (int i = 0; i < 3; ++i) s.band_speed[i] = band[i];
  std::memcpy(s.type_speed, type, sizeof type);
  // Reaches the header in memory only; the caller writes the file when this returns 1.
  store_settings(s);
  return 1;
}

// The fields are bound to v itself, so a refused OK followed by Cancel can leave v changed.
// Callers must use v only when the result is 1.
int mtx_network_params_form(NetParamsForm& v) {
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  bool ok = frm_printf(r, "\n Build Matrix in Memory or Disk?  \n Min Cost/Dist/Time for Network?  ") &&
            frm_printf(r, "\n Link Cost Per Mile               \n Link Cost Per Hour               \n") &&
            frm_printf(r, "\n Path Through Nbhd Node           \n Straight-Line Deviation          ") &&
            frm_printf(r, "\n Straight-Line to Hybrid Cutover  \n Hybrid-To-Network Cutover        ") &&
            frm_printf(r, "@p[1,34]@fd2[#]", v.place, &PickListField, kOptions, "Memory,Disk") &&
            frm_printf(r, "@p[2,34]@fd2[#]", v.criterion, &PickListField, kOptions, "Cost,Distance,Time") &&
            number(r, "@p[3,34]@fd2[######]", &v.cost_per_mile, "Enter a number from 0 to 300.0", 0, 30000, 2) &&
            number(r, "@p[4,34]@fd2[######]", &v.cost_per_hour, "Enter a number from 0 to 300.0", 0, 30000, 2) &&
            frm_printf(r, "@p[6,34]@fd2[#]", v.path_mode, &PickListField, kOptions, "Always,Sometimes,Never") &&
            number(r, "@p[7,34]@fd2[##%%]", &v.deviation, "Enter a number from 0 to 99", 0, 99) &&
            number(r, "@p[8,34]@fd2[#####]", &v.cutover[0], "Enter a number from 0 to 299.9", 0, 2999, 1) &&
            number(r, "@p[9,34]@fd2[#####]", &v.cutover[1], "Enter a number from 0 to 300.0", 0, 3000, 1) &&
            frm_printf(r, "@p[11,2]@fd2[   OK   ]", nullptr, &dlg_button_class, kSave, "1") &&
            frm_printf(r, "@p[11,17]@fd2[ More ]", nullptr, &dlg_button_class,
                       "View Neighborhood and Link Speed Settings", std::to_string(kMoreCode)) &&
            frm_printf(r, "@p[11,31]@fd2[ Cancel ]", nullptr, &dlg_button_class, kCancel, "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Network Parameters ", 12, 41, kParamsHelp);
  r->special_keys = dlg_common_keys;

  int result = 0;
  for (;;) {
    result = kit::form_run(*r);
    if (result == kMoreCode) {
      // Accepted speed settings stay even when this form is then cancelled.
      if (mtx_speed_settings_form() != 0) write_header();
      // The speed form was drawn over this one, so it is painted again before the loop runs it
      // further.
      kit::form_paint(*r);
      continue;
    }
    if (result != 1) break;
    kit::form_store_all(*r);
    // A first cutover of 0 passes whatever the second is, even 0. Otherwise it must be strictly
    // lower: 50 and 50, that is 5.0 miles each in tenths, is refused.
    if (v.cutover[0] == 0 || v.cutover[0] < v.cutover[1]) break;
    dlg_message_number(kMsgCutovers);
  }
  kit::form_close(*r);
  return result == 1 ? 1 : 0;
}

void mtx_network_params_dialog() {
  EnvState& env = env_state();
  // Taken before the form runs and used just for comparison. Storing it afterwards would undo
  // speeds accepted through More.
  const NetSettings before = header_settings();
  NetParamsForm v;
  v.place[0] = env.header.matrix_in_memory != 0 ? 'M' : 'D';
  v.criterion[0] = before.criterion;
  v.cost_per_mile = before.cost_per_mile;
  v.cost_per_hour = before.cost_per_hour;
  v.path_mode[0] = before.path_mode;
  v.deviation = before.deviation;
  v.cutover[0] = before.cutover[0];
  v.cutover[1] = before.cutover[1];
  if (mtx_network_params_form(v) != 1) return;

  // Speed settings accepted through More are in the header by now.
  NetSettings s = header_settings();
  const bool costs = v.cost_per_mile != before.cost_per_mile || v.cost_per_hour != before.cost_per_hour;
  // The loaded matrix is released here and nothing is loaded in its place; a later user has to
  // load the network again.
  if (v.place[0] == 'M' && env.header.matrix_in_memory == 0) {
    mtx_free();
    net_invalidate_derived_files();
    env.header.matrix_in_memory = 1;
  } else if (v.place[0] == 'D' && env.header.matrix_in_memory != 0) {
    // The switch to disk stands even if no matrix file can be opened: the message appears, the
    // flag stays 0 and the remaining values are still stored.
    net_invalidate_derived_files();
    env.header.matrix_in_memory = 0;
    const std::string& base = net_environment_base();
    if (base.empty() || mtx_open_file(base + ".MTX") != 0) dlg_message_number(kMsgNoMatrixFile);
  } else {
    // Without a move, derived files go only if a value that affects computed trips differs. The
    // criterion is left out of the test, so changing it alone keeps them.
    if (v.deviation != before.deviation || v.path_mode[0] != before.path_mode ||
        v.cutover[0] != before.cutover[0] || v.cutover[1] != before.cutover[1] || costs)
      net_invalidate_derived_files();
    if (costs && matrix_file_kept()) dlg_message_number(kMsgMatrixFileKept);
  }
  s.criterion = v.criterion[0];
  s.deviation = v.deviation;
  s.path_mode = v.path_mode[0];
  s.cutover[0] = v.cutover[0];
  s.cutover[1] = v.cutover[1];
  s.cost_per_mile = v.cost_per_mile;
  s.cost_per_hour = v.cost_per_hour;
  // s was read before the branches above could change the flag, so without this line it would
  // carry the old place into store_settings.
  s.in_memory = env.header.matrix_in_memory;
  store_settings(s);
  write_header();
}
