// The domicile parameters page of the location editor: driving and duty limits, layovers,
// breaks, team rules, labour rates by distance band and the other cost items of a domicile.
#include <algorithm>
#include <cstring>
#include <string>

#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"

namespace {

constexpr int kHelp = 80;
constexpr std::int16_t kMsgShiftBelowDrive = 642, kMsgLayovers = 532, kMsgMinShiftBreak = 704;
constexpr std::int16_t kMsgMaxShiftBreakDrive = 705, kMsgMaxShiftBreakMin = 703, kMsgDriveBreaks = 702;

// The time fields in the order of the page's text buffer.
struct TimeField {
  // Byte offset of a 16-bit word of minutes inside LocationRecord. The limits lo and hi are
  // minutes too: 1440 is 24:00, and the largest, 20160 for 336:00, still fits an int16.
  int offset;
  std::int16_t lo, hi;
  int digits;  // 4 "##:##", 5 "###:##", 3 "#:##"; 0 a free text of 6 ("###:##" typed whole)
  int row, col;
  const char* prompt;
};
constexpr const char* k24 = "Enter a time from 00:00 to 24:00";
// A row's index is also its slot in the text buffer, its place in minutes[] and its field number
// less kFirstTime. Adding or moving a row therefore means changing the enum below and each count
// of 21 with it.
constexpr TimeField kTimes[21] = {
    {2648, 60, 1440, 4, 3, 28, "Enter a time from 01:00 to 24:00"},   // maximum drive
    {2650, 60, 1440, 4, 3, 35, "Enter a time from 01:00 to 24:00"},   // maximum shift
    {2644, 0, 720, 4, 4, 28, "Enter a time from 00:00 to 12:00"},     // pre-trip
    {2646, 0, 720, 4, 4, 35, "Enter a time from 00:00 to 12:00"},     // post-trip
    {2668, 0, 20160, 5, 5, 34, "Enter a time from 00:00 to 336:00"},  // change-over time
    {2652, 0, 1440, 4, 6, 28, k24},                                   // minimum layover
    {2654, 0, 1440, 4, 6, 35, k24},                                   // maximum layover
    {2660, 0, 10080, 5, 7, 27, "Enter a time from 00:00 to 168:00"},  // maximum wait per stop
    {2662, 0, 10080, 5, 7, 34, "Enter a time from 00:00 to 168:00"},  // per route
    {2676, 1, 20160, 5, 8, 34, "Enter a time from 01:00 to 336:00"},  // maximum on duty
    {2742, 0, 1440, 4, 9, 28, k24},                                   // minimum drive break
    {2738, 0, 1440, 4, 9, 35, k24},                                   // maximum drive break
    {2740, 0, 1440, 4, 10, 28, k24},                                  // minimum shift break
    {2736, 0, 1440, 4, 10, 35, k24},                                  // maximum shift break
    {2658, 0, 1440, 4, 3, 72, k24},                                   // minimum service time
    {2744, 0, 10080, 5, 5, 71, "Enter a time from 00:00 to 168:00"},  // minimum string gap
    {2642, -60, 10080, 0, 6, 71, "Enter a time from 00:00 to 168:00"},  // minimum re-dispatch
    {2732, 0, 10080, 5, 7, 71, "Enter a time from 00:00 to 168:00"},  // maximum string length
    {2734, 0, 120, 3, 10, 73, "Enter a time from 1:00 to 2:00"},      // break length
    {2698, 0, 1440, 4, 17, 23, k24},                                  // straight-time cut-off
    {2702, 0, 1440, 4, 18, 23, k24},                                  // minimum paid hours
};
// Indexes of the kTimes rows that loc_domicile_store compares with one another. Values not given
// count on from the one before, so kMaxLayover is 6 and kMaxShiftBreak is 13; a row inserted above
// any of them shifts it.
enum { kMaxDrive, kMaxShift, kMinLayover = 5, kMaxLayover, kMinDriveBreak = 10, kMaxDriveBreak, kMinShiftBreak, kMaxShiftBreak };

// The number fields: offset, decimals (2 money), range, place.
struct NumberField {
  int offset;
  // Amounts are scaled integers: with 2 decimals a stored 1250 stands for 12.50, and the limit
  // 9999 for 99.99. The highest limit, 30000 for 300.00, still fits the 16-bit word in the record.
  int decimals;
  std::int32_t lo, hi;
  int row, col, width;
  const char* prompt;
};
constexpr const char* kMoney = "Enter a number from 0 to 99.99";
constexpr const char* kMoney300 = "Enter a number from 0 to 300.00";
constexpr NumberField kNumbers[] = {
    {2666, 0, 0, 9999, 5, 29, 4, "Enter a number from 0 to 9999"},  // change-over distance
    {2674, 0, 1, 9999, 8, 29, 4, "Enter a number from 1 to 9999"},  // maximum route distance
    {2664, 0, 0, 999, 4, 74, 3, "Enter a number from 0 to 999"},    // minimum team distance
    {2678, 0, 0, 9999, 14, 31, 4, "Enter a number from 0 to 9999"}, // cut-off Mile1
    {2680, 0, 0, 9999, 14, 37, 4, "Enter a number from 0 to 9999"}, // cut-off Mile2
    {2684, 2, 0, 9999, 15, 23, 5, kMoney}, {2686, 2, 0, 9999, 15, 30, 5, kMoney},
    {2688, 2, 0, 9999, 15, 36, 5, kMoney}, {2690, 2, 0, 9999, 15, 42, 5, kMoney},  // straight time
    {2694, 2, 0, 9999, 16, 23, 5, kMoney},                                       // overtime
    {2706, 2, 0, 9999, 19, 30, 5, kMoney}, {2708, 2, 0, 9999, 19, 36, 5, kMoney},
    {2710, 2, 0, 9999, 19, 42, 5, kMoney},                                       // road pay
    {2714, 2, 0, 9999, 20, 23, 5, kMoney}, {2716, 2, 0, 9999, 20, 30, 5, kMoney},
    {2718, 2, 0, 9999, 20, 36, 5, kMoney}, {2720, 2, 0, 9999, 20, 42, 5, kMoney},  // quantity rates
    {2722, 2, 0, 9999, 21, 23, 5, kMoney}, {2724, 2, 0, 9999, 21, 30, 5, kMoney},
    {2726, 2, 0, 9999, 21, 36, 5, kMoney}, {2728, 2, 0, 9999, 21, 42, 5, kMoney},  // stop cost per hour
    {2682, 2, 0, 9999, 14, 72, 5, kMoney}, {2692, 2, 0, 9999, 15, 72, 5, kMoney},  // equipment
    {2696, 2, 0, 30000, 16, 71, 6, kMoney300}, {2700, 2, 0, 30000, 17, 71, 6, kMoney300},
    {2704, 2, 0, 30000, 18, 71, 6, kMoney300},                                   // dispatch, layover, stop
    {2730, 0, 0, 100, 19, 74, 3, "Enter a number from 0 to 100"},               // labour fringe
    {748, 2, 0, 30000, 20, 72, 6, kMoney300}, {750, 2, 0, 30000, 21, 72, 6, kMoney300},  // shuttle
};
// The table has 29 entries, so the fields that follow the numbers on the form begin at 24 + 29 =
// 53. A new entry moves the basis, the flags, the maximum layovers and the buttons along with it.
constexpr int kNumberCount = int(sizeof kNumbers / sizeof kNumbers[0]);

// Copying the two bytes with memcpy means the offset needs no alignment and no int16 pointer is
// laid over the record. The caller must pass an offset whose two bytes both lie inside the record.
std::int16_t word(const LocationRecord& w, int at) {
  std::int16_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&w) + at, 2);
  return v;
}
void set_word(LocationRecord& w, int at, std::int16_t v) { std::memcpy(reinterpret_cast<char*>(&w) + at, &v, 2); }
std::uint8_t byte(const LocationRecord& w, int at) { return reinterpret_cast<const std::uint8_t*>(&w)[at]; }
void set_byte(LocationRecord& w, int at, std::uint8_t v) { reinterpret_cast<std::uint8_t*>(&w)[at] = v; }

// Fills the page's buffers from the record. loc_domicile_store is the reverse and uses the same
// offsets, so an item added to one has to be added to the other or its edits are lost.
void loc_domicile_load(LocDomicileState& p, const LocationRecord& w) {
  auto& t = p.text;
  // Blanked as a whole first, because a three-digit time fills less of its slot than a
  // six-character one.
  std::memset(t.times, ' ', sizeof t.times);
  for (int i = 0; i < 21; ++i) {
    const std::int16_t m = word(w, kTimes[i].offset);
    if (kTimes[i].digits == 0) {
      // The free text shows the colon it is typed with; blank for 0.
      fld_format_signed_hm(m, t.times[i], 6);
    } else {
      // The buffer gets the digits alone. The colon belongs to the field's mask, and the store
      // puts it back before parsing.
      loc_page::signed_hm_digits(m, t.times[i], kTimes[i].digits);
    }
  }
  const std::int16_t basis = word(w, 2712);
  // Any code other than 1, 2 or 3 shows as PCE, so the next store turns an unknown code into 0.
  // Three characters are copied without a terminator, which is why the store builds its string
  // with a length of 3.
  std::memcpy(t.basis, basis == 1 ? "CWT" : basis == 2 ? "PAL" : basis == 3 ? "VOL" : "PCE", 3);
  t.max_layovers = byte(w, 2673);
  t.wander = byte(w, 2755);
  t.relay = byte(w, 2754);
  t.pickup_empty = byte(w, 2672);
  t.team_layovers = word(w, 2670);
  for (int i = 0; i < kNumberCount; ++i) {
    std::int16_t v = word(w, kNumbers[i].offset);
    // Shuttle words written blank by other programs mean nothing: 0.
    if (v == 0x2020) v = 0;
    p.numbers.money[i] = v;
  }
}

struct Failure {
  // 0 means the page was stored; otherwise this is the number of the message to show. Each failure
  // also sets time, which the page adds to kFirstTime to place the cursor: time 5 gives field 8,
  // the minimum layover.
  int message = 0;
  int time = -1;  // index of the failing time field
};

// Parses the times, checks them against one another and writes the page into w. After a failure w
// already holds the times before the bad one, and the flags and numbers as well, so the caller
// must either store again after a correction or discard w.
Failure loc_domicile_store(const LocDomicileState::Text& t, const LocDomicileState::Numbers& nums, LocationRecord& w) {
  Failure bad;
  std::int16_t minutes[21] = {};
  // Stops at the first bad time, leaving the later entries of minutes at 0. The comparisons below
  // would then work on values nobody typed, so they run only when all the times have parsed.
  for (int i = 0; i < 21 && !bad.message; ++i) {
    const TimeField& tf = kTimes[i];
    std::string text = tf.digits == 0 ? std::string(t.times[i], 6) : loc_page::with_colon(t.times[i], tf.digits);
    // A nonzero result is itself the message number. The word is set only on success, so a
    // rejected time leaves the record's old value in place.
    const int e = fld_parse_time_or_quantity(text.data(), &minutes[i], tf.lo, tf.hi, std::int16_t(text.size()));
    if (e != 0) bad = {e, i};
    else set_word(w, tf.offset, minutes[i]);
  }
  if (!bad.message) {
    // Only the first broken rule is reported, and equal values pass. With a maximum drive of 11:00
    // and a maximum shift of 10:00, 600 < 660 gives message 642 and index 0, so the cursor goes to
    // the drive time, not the shift.
    if (minutes[kMaxShift] < minutes[kMaxDrive]) bad = {kMsgShiftBelowDrive, kMaxDrive};
    else if (minutes[kMaxLayover] < minutes[kMinLayover]) bad = {kMsgLayovers, kMinLayover};
    else if (minutes[kMinShiftBreak] < minutes[kMinDriveBreak]) bad = {kMsgMinShiftBreak, kMinShiftBreak};
    else if (minutes[kMaxShiftBreak] < minutes[kMaxDriveBreak]) bad = {kMsgMaxShiftBreakDrive, kMaxShiftBreak};
    else if (minutes[kMaxShiftBreak] < minutes[kMinShiftBreak]) bad = {kMsgMaxShiftBreakMin, kMaxShiftBreak};
    else if (minutes[kMaxDriveBreak] < minutes[kMinDriveBreak]) bad = {kMsgDriveBreaks, kMaxDriveBreak};
  }
  if (!bad.message) {
    // Text that matches none of the four codes leaves the stored word as it was.
    const std::string basis(t.basis, 3);
    if (basis == "PCE") set_word(w, 2712, 0);
    else if (basis == "CWT") set_word(w, 2712, 1);
    else if (basis == "PAL") set_word(w, 2712, 2);
    else if (basis == "VOL") set_word(w, 2712, 3);
  }
  // Each of these two has one byte in the record. Clamping makes 300 end as 255, where a plain
  // cast would wrap it to 44.
  set_byte(w, 2673, std::uint8_t(std::clamp<int>(t.max_layovers, 0, 255)));
  set_byte(w, 2755, std::uint8_t(std::clamp<int>(t.wander, 0, 255)));
  // Any nonzero flag is stored as 1. The relay and pickup flags are single bytes, but the team
  // flag is a whole word and must be read and written as one.
  set_byte(w, 2754, std::uint8_t(t.relay != 0));
  set_byte(w, 2672, std::uint8_t(t.pickup_empty != 0));
  set_word(w, 2670, std::int16_t(t.team_layovers != 0));
  for (int i = 0; i < kNumberCount; ++i) set_word(w, kNumbers[i].offset, std::int16_t(nums.money[i]));
  return bad;
}

// Field numbers: 0 ID, 1 relay, 2 wander, then the 21 time fields, the number fields, the
// basis, the two yes/no flags of the right block, the maximum layovers and the buttons.
constexpr int kFirstTime = 3, kFirstNumber = kFirstTime + 21;

// Prints the labels and sets the fields among them; the ok chain skips the remaining steps once
// one fails. The fields keep addresses inside p, so p must stay where it is as long as the form
// exists.
FormRecord* loc_domicile_form(LocDomicileState& p) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  auto& t = p.text;
  static const char* kYesNo = "Yes,No";
  // The frame: line characters 196 and 179, tees 194 and 193.
  std::string mid(42, char(196));
  // 42 + 1 + 35 characters make 78, the width given to the popup. The tee falls on column 42,
  // where the rows below draw their vertical bar, so the label columns and these lengths have to
  // change together.
  const std::string top = mid + char(194) + std::string(35, char(196));
  const std::string bottom = std::string(42, char(196)) + char(193) + std::string(35, char(196));
  std::string labour_top = std::string(47, char(196)) + char(194) + std::string(30, char(196));
  std::string labour_bottom = std::string(47, char(196)) + char(193) + std::string(30, char(196));
  // Row 1 with its tab stops four columns apart, so the fields at 57 and 71 stand beside them.
  bool ok = frm_printf(r, "\n Location ID@[9, ]@[3, ]@[12, ]@[8, ]Relay Point@[9, ]Wander    %%\n") &&
            frm_printf(r, "%s", dlg_form_literal(top, false));
  const char* left[8] = {"Max Drive/Shift Time", "Pre/Post Trip Time", "SMOTR-Team C/O Dist/Time", "Min/Max L/O Time & Max #",
                         "Max Wait per Stop/Route", "Max Rte Dist/On Duty Time", "Min/Max Drive Break Time", "Min/Max Shift Break Time"};
  const char* right[8] = {"Min Service Time at a Stop", "Min SMOTR-Team Distance", "Min String Gap", "Min Re-Dispatch Time",
                          "Max String Length", "P/U After Trailer is Empty", "Team Layovers", "Break Length"};
  for (int i = 0; i < 8 && ok; ++i)
    ok = frm_printf(r, "@p[%d,1]%s@p[%d,42]%c@p[%d,44]%s", std::int16_t(3 + i), dlg_form_literal(left[i], false),
                    std::int16_t(3 + i), std::int16_t(179), std::int16_t(3 + i), dlg_form_literal(right[i], false));
  ok = ok && frm_printf(r, "@p[11,0]%s", dlg_form_literal(labour_top, false)) &&
       frm_printf(r, "@p[12,1]Labor Costs@p[12,23]Hourly Mile1 Mile2 Team@p[12,47]%c  Other Costs", std::int16_t(179));
  // The ### in the quantity label marks the place of the basis field. The label starts at column 1
  // and has 14 characters before the marks, which gives the column 15 used for that field at row
  // 20.
  const char* labour[8] = {"Dist Cut-offs (mi-km)", "Straight Time", "Over-Time", "ST/OT Cut-off", "Min Paid Hours",
                           "Road Pay (mi-km)", "Qty Rate (per ###)", "Stop Cost (per hr)"};
  const char* other[8] = {"Eqpt Cost (per hr)", "(per mi-km)", "Dispatch Cost", "Layover Cost", "Stop Cost",
                          "Labor Fringe Pct", "Shuttle - Single", "- Double"};
  for (int i = 0; i < 8 && ok; ++i)
    ok = frm_printf(r, "@p[%d,1]%s@p[%d,47]%c@p[%d,49]%s", std::int16_t(14 + i), dlg_form_literal(labour[i], false),
                    std::int16_t(14 + i), std::int16_t(179), std::int16_t(14 + i), dlg_form_literal(other[i], false));
  // From here on the order of creation sets the field numbers that the page loop and kYesNoFields
  // rely on. The ID field gets no variable yet, since the page points it at the working record on
  // each entry.
  ok = ok && frm_printf(r, "@p[22,0]%s", dlg_form_literal(labour_bottom, false)) &&
       frm_printf(r, "@p[1,14]@fd[@[8,#]]", nullptr, &LocIdButton, "Click to Select a new ID") &&
       frm_printf(r, "@p[1,57]@fd2[###]", nullptr, &kit::cycle_field, "Space bar toggles", kYesNo) &&
       frm_printf(r, "@p[1,71]@fd[###]", &t.wander, &kit::number16_field, "Enter a number from 0 to 250");
  for (int i = 0; i < 21 && ok; ++i) {
    const TimeField& tf = kTimes[i];
    // The number of # marks has to equal digits, because that count also tells the load how many
    // characters to write and the store how many to read.
    const char* mask = tf.digits == 5 ? "###:##" : tf.digits == 3 ? "#:##" : "##:##";
    if (tf.digits == 0)
      ok = frm_printf(r, "@p[%d,%d]@fd3[######]", std::int16_t(tf.row), std::int16_t(tf.col), t.times[i], &kit::string_field,
                      tf.prompt, nullptr, "_");
    else
      ok = frm_printf(r, "@p[%d,%d]@fd[%s]", std::int16_t(tf.row), std::int16_t(tf.col), t.times[i], &kit::digits_field,
                      tf.prompt, mask);
  }
  for (int i = 0; i < kNumberCount && ok; ++i) {
    const NumberField& nf = kNumbers[i];
    // The width comes after the prompt in the arguments because the mask inside the brackets is
    // reached only after @fd has taken its variable, handler and prompt. A width of 5 gives five #
    // marks, enough for 99.99.
    ok = frm_printf(r, "@p[%d,%d]@fd[@[%d,#]]", std::int16_t(nf.row), std::int16_t(nf.col), &p.numbers.money[i],
                    &kit::number_field, nf.prompt, std::int16_t(nf.width));
  }
  ok = ok && frm_printf(r, "@p[20,15]@fd2[###]", t.basis, &PickListField, "Press Any Key For A List", "CWT,VOL,PCE,PAL") &&
       frm_printf(r, "@p[8,76]@fd2[###]", nullptr, &kit::cycle_field, "Space bar toggles", kYesNo) &&
       frm_printf(r, "@p[9,76]@fd2[###]", nullptr, &kit::cycle_field, "Space bar toggles", kYesNo) &&
       frm_printf(r, "@p[6,41]@fd[#]", &t.max_layovers, &kit::number16_field, "Enter a number from 0 to 9");
  using loc_page::button;
  ok = ok && button(r, 24, 5, "   OK   ", -1, "Save Changes and Exit", "1") &&
       button(r, 24, 19, " Loc Info ", 7, "Display the Location Information", "10") &&
       button(r, 24, 35, " Windows ", 1, "Display the Location Windows", "11") &&
       button(r, 24, 50, "  Zones  ", 2, "Display the Location Zones", "12") &&
       button(r, 24, 65, " Cancel ", -1, "Exit Without Saving", "0");
  // A form that failed halfway is released here, so the caller gets either a complete form or
  // null.
  if (!ok) {
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  // The limit of 250 keeps wander within the single byte it is stored in.
  r->field(2).lo = 0, r->field(2).hi = 250;
  for (int i = 0; i < kNumberCount; ++i) {
    kit::Field& fl = r->field(kFirstNumber + i);
    fl.decimals = kNumbers[i].decimals;
    fl.lo = kNumbers[i].lo;
    fl.hi = kNumbers[i].hi;
  }
  // This is field 56: the basis is 53, and the pickup and team flags are 54 and 55.
  kit::Field& layovers = r->field(kFirstNumber + kNumberCount + 3);
  layovers.lo = 0, layovers.hi = 9;
  dlg_setup_popup(*r, " Domicile Parameters ", 25, 78, kHelp);
  r->special_keys = dlg_common_keys;
  return r;
}

// The yes/no fields over the page's 0/1 words.
struct YesNo {
  // These form fields are created without a variable, so the page copies them by hand through the
  // member pointer: to Yes or No before the form runs, and back to 1 or 0 afterwards.
  int field;
  std::int16_t LocDomicileState::Text::*value;
};
constexpr YesNo kYesNoFields[] = {{1, &LocDomicileState::Text::relay},
                                  {kFirstNumber + kNumberCount + 1, &LocDomicileState::Text::pickup_empty},
                                  {kFirstNumber + kNumberCount + 2, &LocDomicileState::Text::team_layovers}};

// The codes that leave the page, and whether its form goes with it.
bool loc_domicile_page_ends(int x, bool& destroy) {
  switch (x) {
    case 0:
    case 1:
    case kLocToInfo:
    case kLocToWindows:
    case kLocToZones:
      destroy = true;
      return true;
    // The form is kept for these two because loc_edit handles them without changing page and then
    // calls this page again.
    case kLocNewId:
    case 0x1F00:  // Alt-S
      destroy = false;
      return true;
    // Other codes, such as the one for the next location, keep the page open; by then the fields
    // are stored in w, and the loop loads them again from there.
    default:
      return false;
  }
}

}  // namespace

// Runs the form until a code ends the page, and returns that code. Any nonzero code first stores
// the fields into w, even one that does not end the page, while 0 stores nothing. Writing w to the
// file is left to loc_edit.
int loc_domicile_page(LocDomicileState& p, LocationRecord& w) {
  if (!p.form) p.form.reset(loc_domicile_form(p));
  // 0 is also the code for leaving without saving, so loc_edit ends without writing when the form
  // cannot be built.
  if (!p.form) return 0;
  kit::Form& f = *p.form;
  f.field(0).var = w.id;  // the ID shown is the working record's
  p.store_error = false;
  for (;;) {
    // After a failed store the load is skipped, since it would replace the text the user has to
    // correct with the values in w.
    if (!p.store_error) loc_domicile_load(p, w);
    kit::form_load_all(f);
    if (!p.store_error)
      for (const YesNo& y : kYesNoFields) f.field(y.field).set_value(p.text.*y.value ? "Yes" : "No ");
    // Cleared before the form runs, so the skip covers one pass only and a later good store is
    // followed by a fresh load.
    p.store_error = false;
    const int x = loc_page_code(kit::form_run(f));
    kit::form_close(f);
    if (x != 0) {
      kit::form_store_all(f);
      for (const YesNo& y : kYesNoFields) p.text.*y.value = f.field(y.field).value()[0] == 'Y' ? 1 : 0;
      const LocDomicileState::Text copy = p.text;
      const Failure bad = loc_domicile_store(copy, p.numbers, w);
      if (bad.message != 0) {
        dlg_message_number(bad.message);
        f.current = kFirstTime + bad.time;
        p.store_error = true;
        continue;
      }
    }
    bool destroy = false;
    if (loc_domicile_page_ends(x, destroy)) {
      if (destroy) p.form.reset();
      return x;
    }
  }
}
