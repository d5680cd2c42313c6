// The Windows page of the location editor: one route-class section at a time, with the weekly
// time windows, the dispatch window and classes, the splitting parameters and the acceptable
// trailer types; Show Defaults shows the location type's template section read-only.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "locations/loc_record.h"
#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "locations/ui/ui_text.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"

namespace {

using loc_page::blank;
using loc_page::bytes;
using loc_page::fitted;

// Field numbers follow the order in which build() creates the fields: 0 is the ID, the trailers
// start at 5, and six windows of twelve fields each run from 15, so the dispatch window opens at
// 15 + 6 * 12 = 87. A field added, dropped or moved in build() shifts every later constant here,
// and with it the protection, the limits and the field a failure points to.
constexpr int kHelp = 90;
constexpr int kClass = 3, kShowDefaults = 4, kTrailer0 = 5;  // fields 1 priority, 2 balance: no check
constexpr int kWindow0 = 15, kDispOpen = 87, kDispClose = 88, kDispDay0 = 89, kDispClass0 = 96;
constexpr int kBase = 117, kDrop = 118, kSplitBy = 121;  // fields 119 drop store, 120 first/last: no check
constexpr int kMaxDeliveries = 122, kLtlLow = 123, kLtlHigh = 124, kLtlMin = 125, kSplitPct = 126;
constexpr std::int16_t kMsgTwice = 542, kMsgTimeMissing = 534, kMsgClosedDays = 535, kMsgCloseBefore = 533;
constexpr std::int16_t kMsgSoftNoTimes = 766, kMsgNotDomDay = 536, kMsgDomNotNumber = 537, kMsgPsNoTimes = 669;
constexpr std::int16_t kMsgLtlOneEnd = 545, kMsgLtlOrder = 543, kMsgRateNoClass = 534;
// A window's day byte holds a domicile's number from 0 to 250, or one of these two marks. That is
// why the store limits a typed number to 250.
constexpr std::uint8_t kClosed = 255, kOpen = 251;
constexpr char kListPrompt[] = "Press Any Key For A List";

// The switch lives in the editor's shared state and not in the page, so it outlasts the form and
// is still set when the page runs again.
std::int16_t& show_defaults() { return loc_state().show_defaults; }

// Show Defaults: Space or a click toggles it and ends the form, so the page reloads.
bool defaults_key(kit::Form& f, int n, std::uint16_t k) {
  // The flag is read back from the field after the toggle, so the text on screen and the shared
  // switch agree before the form ends and the page decides whether to store.
  if (k != key::Space) return false;
  kit::Field& fl = f.field(n);
  fl.set_value(fl.value()[0] == 'Y' ? "No " : "Yes");
  show_defaults() = fl.value()[0] == 'Y' ? 1 : 0;
  kit::form_paint_field(f, n);
  kit::form_end(f, kLocShowDefaults);
  return true;
}
// A click is handled as a Space key, which keeps the toggle in one place.
bool defaults_click(kit::Form& f, int n, bool) { return defaults_key(f, n, key::Space); }
const kit::FieldFuncs kDefaultsToggle = {nullptr, nullptr, defaults_key, kit::string_field.load,
                                         kit::string_field.store, 0, defaults_click, false};

// The route classes' pick list: the digit, a blank and the 20-character description.
std::string class_entry(int cls) {
  // The text is always 22 characters, the size of the route class field: for class index 2 it is
  // "3", a blank and 20 characters of description. The page reads the class back from that first
  // digit.
  RouteClassEntry e;
  std::memset(&e, ' ', sizeof e);
  e.digit = char('1' + cls);
  std::string text = std::string(1, e.digit) + " ";
  if (ctb_table('g', env_state().file, '4', &e, nullptr, nullptr) == 0) {
    std::string d = bytes(e.description, 20);
    // The pick list separates its entries by commas, so a comma inside a description would split
    // one class into two entries.
    std::replace(d.begin(), d.end(), ',', ' ');
    text += d;
  } else {
    // A class without an entry can still be chosen; the blanks keep its text as wide as the
    // others.
    text += std::string(20, ' ');
  }
  return text;
}

// Reads up to `most` three-character codes of a table into a comma-separated list for a pick
// field. With comma_after each code carries its own comma ("AAA,BBB,"), so a caller can append one
// more choice even when the table is empty; without it commas stand only between codes
// ("AAA,BBB").
std::string codes_of(char digit, int most, bool comma_after) {
  std::string list;
  std::vector<std::uint8_t> e(80, ' ');
  // The count starts at 0, so the list stays empty if the call leaves it alone.
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, digit, e.data(), &pos, &count);
  for (std::int16_t i = 0; i < count && i < most; ++i) {
    // The position goes in by pointer, so it is set afresh from the loop counter for each entry.
    pos = i;
    ctb_table('s', env_state().file, digit, e.data(), &pos, nullptr);
    if (!comma_after && !list.empty()) list += ",";
    list += bytes(e.data(), 3);
    if (comma_after) list += ",";
  }
  return list;
}

// The split-by letter of a class's entry in table '4': "VOL", "PAL", "WGT", blank for another
// letter, "PAL" for a class without an entry.
std::string split_by_text(int cls) {
  RouteClassEntry e;
  std::memset(&e, ' ', sizeof e);
  e.digit = char('1' + cls);
  // The answer also fixes the number format: "PAL" gives the LTL quantities one decimal, the other
  // texts none.
  if (ctb_table('g', env_state().file, '4', &e, nullptr, nullptr) != 0) return "PAL";
  switch (e.split_by) {
    case 'V': return "VOL";
    case 'P': return "PAL";
    case 'W': return "WGT";
    default: return "   ";
  }
}

// Formats into a string already sized to the field, so the result is exactly `width` characters
// and can go into a buffer without a terminator.
std::string fixed_text(std::int32_t v, int decimals, int width) {
  std::string t(std::size_t(width), ' ');
  fld_format_fixed(v, std::int16_t(decimals), t.data(), std::int16_t(width));
  return t;
}

void put(char* field, const std::string& t, int width) { loc_ui::put_fitted(field, t, width); }

// Fetches the template record of the location's type: the rest of the record is blanked, the
// template's ID is put in as the key, and the read fills the record. On false the record holds no
// template and must not be shown.
bool read_template(const LocationRecord& w, LocationRecord& t) {
  std::memset(&t, ' ', sizeof t);
  loc_template_id(w.type, t.id);
  return rec_access('l', 'r', env_state().file, &t, 9, 9) > 0;
}

// Locks the entry fields for the view about to be loaded. The split-by text is locked in both
// views because it comes from the class table. In the defaults view only the class and the Show
// Defaults field stay open, so the user can look at other classes and switch back. The ID field
// and the buttons lie outside the loop and keep their own setting.
void set_protection(kit::Form& f, bool defaults) {
  for (int n = 1; n <= kSplitPct && n < f.field_count(); ++n)
    f.field(n).protect = n == kSplitBy || (defaults && n != kClass && n != kShowDefaults);
}

// Fills the field variables from the current class's section, or from the same section of the
// template when defaults are shown, and then loads the form from them. The record is not const
// because trailer codes missing from the table are blanked in the section itself, not just on
// screen.
void loc_windows_load(kit::Form& f, LocWindowsState& p, LocationRecord& w) {
  auto& b = p.buf;
  const int cls = p.current_class;
  const bool defaults = show_defaults() != 0;
  set_protection(f, defaults);
  // The class text is not part of the section, so it is saved here and put back after the buffer
  // is blanked.
  const std::string route_class = b.route_class[0] ? bytes(b.route_class, 22) : "";
  std::memset(&b, ' ', sizeof b);
  // Blanking turns a 16-bit number into 0x2020, which is 8224 and far above the limits of 99 and
  // 100, so both number fields are set to 0. This also covers the early return below.
  b.max_deliveries = 0, b.min_primary = 0;
  std::memcpy(b.id, w.id, 8);
  loc_ui::put_fitted(b.route_class, route_class, 22);
  std::memcpy(b.show_defaults, defaults ? "Yes" : "No ", 3);
  // Priority and balance come from the location's own section in both views; what follows reads
  // through src, which may point into the template.
  RouteClassSection& own = w.route_class[cls];
  b.priority[0] = own.priority >= 'A' && own.priority <= 'E' ? own.priority : ' ';
  b.balance[0] = own.balance == 'Y' || own.balance == 'N' ? own.balance : ' ';
  LocationRecord tmpl;
  RouteClassSection* src = &own;
  if (defaults) {
    // Without a template the page still appears, with the fields from the trailers on left blank.
    if (!read_template(w, tmpl)) {
      kit::form_load_all(f);
      return;
    }
    src = &tmpl.route_class[cls];
  }
  // Trailer types gone from the table are blanked, but only when the table has entries: an
  // empty or unreadable table would otherwise wipe every location's list.
  std::int16_t trailers = 0, pos = 0;
  TrailerTypeEntry probe;
  ctb_table('a', env_state().file, '2', &probe, &pos, &trailers);
  for (int k = 0; k < 10; ++k) {
    // This points into src: a blanked code changes the working record in the normal view, but only
    // the local template copy in the defaults view.
    char* code = src->trailer_types[k];
    if (trailers > 0 && !blank(code, 3)) {
      std::memset(&probe, ' ', sizeof probe);
      std::memcpy(probe.code, code, 3);
      if (ctb_table('v', env_state().file, '2', &probe, &pos, nullptr) != 0) std::memset(code, ' ', 3);
    }
    std::memcpy(b.trailers[k], code, 3);
  }
  const bool dom = loc_is_domicile(w);
  for (int i = 0; i < 6; ++i) {
    const LocationWindow& lw = src->windows[i];
    auto& fw = b.windows[i];
    loc_page::hhmm_digits(lw.open, fw.open);
    loc_page::hhmm_digits(lw.close, fw.close);
    // The buffer is already blank, so a soft time of -1 shows as an empty field.
    if (lw.soft_before != -1) loc_page::signed_hm_digits(lw.soft_before, fw.before, 4);
    if (lw.soft_after != -1) loc_page::signed_hm_digits(lw.soft_after, fw.after, 4);
    for (int d = 0; d < 7; ++d) {
      const std::uint8_t v = lw.days[d];
      // A day of 12 shows as the number at a domicile and as X elsewhere; 251 shows as X at both
      // and 255 stays blank. Zero needs its own text because a blank cell means closed, and the
      // store would read it as 255.
      if (dom && v < kOpen) put(fw.days[d], fixed_text(v, 0, 3) == "   " ? "  0" : fixed_text(v, 0, 3), 3);
      else if (v != kClosed) put(fw.days[d], " X ", 3);
    }
    fw.ps[0] = lw.primary_secondary == 'P' || lw.primary_secondary == 'S' ? lw.primary_secondary : ' ';
  }
  loc_page::hhmm_digits(src->dispatch.open, b.dispatch_open);
  loc_page::hhmm_digits(src->dispatch.close, b.dispatch_close);
  for (int d = 0; d < 7; ++d)
    if (src->dispatch.days[d] != kClosed) put(b.dispatch_days[d], " X ", 3);
  // The position in this list is the stored kind, 0 to 3, and must match the numbers the store
  // assigns to the same texts.
  static const char* kKinds[] = {"WGT", "VOL", "PCS", "PAL"};
  for (int j = 0; j < 7; ++j) {
    // A kind above 3 is shown as weight. Only pallets, kind 3, have a rate with one decimal.
    const int kind = src->quantity_kind[j] <= 3 ? src->quantity_kind[j] : 0;
    put(b.quantity[j], kKinds[kind], 3);
    put(b.rate[j], fixed_text(src->rates[j], kind == 3 ? 1 : 0, 5), 5);
    std::memcpy(b.class_code[j], src->dispatch_class[j], 3);
  }
  loc_page::signed_hm_digits(src->base_time, b.base_time, 4);
  loc_page::signed_hm_digits(src->drop_time, b.drop_time, 4);
  b.drop_store[0] = src->drop_store == 'Y' ? 'Y' : 'N';
  b.first_last[0] = src->first_last == 'F' || src->first_last == 'L' ? src->first_last : ' ';
  // The text is taken from the class table each time, since it decides the decimals of the three
  // LTL quantities here and again in the store.
  const std::string split = split_by_text(p.current_class);
  put(b.split_by, split, 3);
  const int dec = split == "PAL" ? 1 : 0;
  put(b.ltl_low, fixed_text(src->ltl_low, dec, 5), 5);
  put(b.ltl_high, fixed_text(src->ltl_high, dec, 5), 5);
  put(b.ltl_min, fixed_text(src->ltl_min_split, dec, 5), 5);
  b.max_deliveries = src->max_deliveries;
  b.min_primary = src->min_primary_percent;
  kit::form_load_all(f);
}

// What a store reports: message 0 means success; otherwise the message to show and the number of
// the field that gets the cursor, -1 for none.
struct Failure {
  int message = 0;
  int field = -1;
};

// Parses a time of day in a field's digits: -1 for none.
int parse_time(const char* digits, std::int16_t* minutes) {
  // The field variable holds bare digits such as 0830, while the parser expects 08:30. The result
  // is 0 or the number of the message to show.
  std::string t = loc_page::with_colon(digits, 4);
  return fld_parse_hhmm(t.data(), minutes);
}
// A duration 0..max in a field's digits.
int parse_duration(const char* digits, std::int16_t* minutes, std::int16_t max) {
  std::string t = loc_page::with_colon(digits, 4);
  return fld_parse_time_or_quantity(t.data(), minutes, 0, max, std::int16_t(t.size()));
}
int parse_number(const char* text, int width, std::int32_t lo, std::int32_t hi, int decimals, std::int32_t* v) {
  // The field variables have no terminator, so the text is copied into a string of its own before
  // it is parsed.
  std::string t(text, std::size_t(width));
  return fld_parse_fixed(t.data(), std::int16_t(width), v, lo, hi, std::int16_t(decimals));
}

// A window's open and close rules; 0 or the failure.
Failure window_rules(const LocationWindow& w, int open_field, int close_field, int monday_field) {
  // A window is either wholly empty or has both times and at least one day that is not closed;
  // domicile day 0 counts as open. The two missing-time checks come first, so the last comparison
  // sees two real times. Equal times pass, but 22:00 to 06:00 is 1320 against 360 and fails, so a
  // window can't run past midnight.
  bool any_day = false;
  for (std::uint8_t d : w.days)
    if (d != kClosed) any_day = true;
  if (w.open == -1 && (w.close != -1 || any_day)) return {kMsgTimeMissing, open_field};
  if (w.close == -1 && (w.open != -1 || any_day)) return {kMsgTimeMissing, close_field};
  if (w.open != -1 && !any_day) return {kMsgClosedDays, monday_field};
  if (w.open != -1 && w.close < w.open) return {kMsgCloseBefore, open_field};
  return {};
}

// Checks the field variables and writes them into the current class's section, stopping at the
// first failure. Values are written as they are parsed, so after a failure the section holds the
// new values up to that point; the page then keeps the typing on screen and stores again on the
// next exit. The steps that reorder entries wait until the checks they could upset are done.
Failure loc_windows_store(LocWindowsState& p, LocationRecord& w) {
  auto& b = p.buf;
  RouteClassSection& s = w.route_class[p.current_class];
  s.priority = b.priority[0] == ' ' ? ' ' : b.priority[0];
  s.balance = b.balance[0] == ' ' ? ' ' : b.balance[0];
  for (int k = 0; k < 10; ++k) std::memcpy(s.trailer_types[k], b.trailers[k], 3);
  // The later of two equal codes is reported: the same code in slots 1 and 4 puts the cursor on
  // field 5 + 4 = 9. Blank slots are skipped, so several may stay empty.
  for (int k = 1; k < 10; ++k) {
    if (blank(s.trailer_types[k], 3)) continue;
    for (int e = 0; e < k; ++e)
      if (std::memcmp(s.trailer_types[e], s.trailer_types[k], 3) == 0) return {kMsgTwice, kTrailer0 + k};
  }
  // Closes the gaps: codes in slots 0, 3 and 7 move to 0, 1 and 2 and the rest become blank. It
  // runs after the duplicate check, whose field numbers refer to the slots as the user filled
  // them.
  char packed[30];
  std::memset(packed, ' ', sizeof packed);
  for (int k = 0, at = 0; k < 10; ++k)
    if (!blank(s.trailer_types[k], 3)) std::memcpy(packed + 3 * at++, s.trailer_types[k], 3);
  std::memcpy(s.trailer_types, packed, sizeof packed);

  const bool dom = loc_is_domicile(w);
  for (int i = 0; i < 6; ++i) {
    // Offsets from base follow build(): 0 open, 1 close, 2 to 8 the days, 9 before, 10 after, 11
    // P/S. Wednesday of the third window is 15 + 24 + 2 + 2 = 43.
    const int base = kWindow0 + 12 * i;
    auto& fw = b.windows[i];
    LocationWindow& lw = s.windows[i];
    int e = parse_time(fw.open, &lw.open);
    if (e != 0) return {e, base};
    if ((e = parse_time(fw.close, &lw.close)) != 0) return {e, base + 1};
    std::int16_t m = 0;
    if ((e = parse_duration(fw.before, &m, 2880)) != 0) return {e, base + 9};
    // A soft time may be up to 2880 minutes, or 48 hours. Zero is stored as -1, so 00:00 and an
    // empty field mean the same.
    lw.soft_before = m == 0 ? -1 : m;
    if ((e = parse_duration(fw.after, &m, 2880)) != 0) return {e, base + 10};
    lw.soft_after = m == 0 ? -1 : m;
    for (int d = 0; d < 7; ++d) {
      // Only an X in the middle of the cell marks an open day. Any other text that is not blank
      // must be a number, and only a domicile may have one.
      const std::string t = bytes(fw.days[d], 3);
      if (t == " X ") {
        lw.days[d] = kOpen;
      } else if (t == "   ") {
        lw.days[d] = kClosed;
      } else if (!dom) {
        return {kMsgNotDomDay, base + 2 + d};
      } else {
        // Letters are caught here so that they get the message about numbers; the parser below
        // then checks the range.
        if (!std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || std::isdigit(static_cast<unsigned char>(c)); }))
          return {kMsgDomNotNumber, base + 2 + d};
        std::int16_t v = 0;
        std::string n = t;
        if ((e = fld_parse_fixed16(n.data(), 3, &v, 0, 250, 0)) != 0) return {e, base + 2 + d};
        lw.days[d] = std::uint8_t(v);
      }
    }
    // The rules need the times and all seven days, so they run once the whole row is read. The
    // soft times and P/S come after them, as they are refused on a window that has no open time.
    const Failure rule = window_rules(lw, base, base + 1, base + 2);
    if (rule.message) return rule;
    if (lw.open == -1 && lw.soft_before != -1) return {kMsgSoftNoTimes, base + 9};
    if (lw.open == -1 && lw.soft_after != -1) return {kMsgSoftNoTimes, base + 10};
    // No choice is stored as 0xFF, the same byte that the clearing of unused windows leaves at the
    // end.
    lw.primary_secondary = fw.ps[0] == ' ' || fw.ps[0] == '\0' ? char(0xFF) : fw.ps[0];
    if (fw.ps[0] != ' ' && fw.ps[0] != '\0' && lw.open == -1) return {kMsgPsNoTimes, base + 11};
  }

  int e = parse_time(b.dispatch_open, &s.dispatch.open);
  if (e != 0) return {e, kDispOpen};
  if ((e = parse_time(b.dispatch_close, &s.dispatch.close)) != 0) return {e, kDispClose};
  for (int d = 0; d < 7; ++d) {
    const std::string t = bytes(b.dispatch_days[d], 3);
    if (t == " X ") s.dispatch.days[d] = kOpen;
    else if (t == "   ") s.dispatch.days[d] = kClosed;
    else if (!dom) return {kMsgNotDomDay, kDispDay0 + d};
  }
  // The dispatch window obeys the same rules as the weekly ones: empty, or both times in order
  // with a day.
  const Failure rule = window_rules(s.dispatch, kDispOpen, kDispClose, kDispDay0);
  if (rule.message) return rule;

  // Each row has three fields, class, quantity and rate, so row 2 starts at 96 + 6 = 102 and its
  // rate is field 104.
  for (int j = 0; j < 7; ++j) {
    const std::string kind = bytes(b.quantity[j], 3);
    if (kind == "WGT") s.quantity_kind[j] = 0;
    else if (kind == "VOL") s.quantity_kind[j] = 1;
    else if (kind == "PCS") s.quantity_kind[j] = 2;
    else if (kind == "PAL") s.quantity_kind[j] = 3;
    std::int32_t rate = 0;
    // The limit of 65000 fits the unsigned 16-bit rate, which could hold 65535. The kind decides
    // the decimals and so must be read first.
    if ((e = parse_number(b.rate[j], 5, 0, 65000, kind == "PAL" ? 1 : 0, &rate)) != 0) return {e, kDispClass0 + 3 * j + 2};
    s.rates[j] = std::uint16_t(rate);
    std::memcpy(s.dispatch_class[j], b.class_code[j], 3);
    if (rate != 0 && blank(b.class_code[j], 3)) return {kMsgRateNoClass, kDispClass0 + 3 * j};
  }
  std::int16_t m = 0;
  // Both times may be up to 1440 minutes, a full day.
  if ((e = parse_duration(b.base_time, &m, 1440)) != 0) return {e, kBase};
  s.base_time = m;
  if ((e = parse_duration(b.drop_time, &m, 1440)) != 0) return {e, kDrop};
  s.drop_time = m;
  s.drop_store = b.drop_store[0];
  s.first_last = b.first_last[0] == ' ' ? ' ' : b.first_last[0];

  // The split-by decides the quantities' limits; the fields are 16-bit, so whole units stop at
  // 32767, where a larger value would have turned negative.
  const std::string split = bytes(b.split_by, 3);
  const bool pallets = split == "PAL";
  const std::int32_t hi = pallets ? 9999 : 32767;
  const int dec = pallets ? 1 : 0;
  s.max_deliveries = b.max_deliveries;
  std::int32_t low = 0, high = 0, min_split = 0;
  if ((e = parse_number(b.ltl_low, 5, 0, hi, dec, &low)) != 0) return {e, kLtlLow};
  if ((e = parse_number(b.ltl_high, 5, 0, hi, dec, &high)) != 0) return {e, kLtlHigh};
  // The range needs both ends or neither, and the low end must be strictly below the high one: 0
  // and 0 pass as no range, 500 and 500 fail. The section gets the two values only after these
  // checks.
  if (high != 0 && low == 0) return {kMsgLtlOneEnd, kLtlLow};
  if (low != 0 && high == 0) return {kMsgLtlOneEnd, kLtlHigh};
  if (low != 0 && low >= high) return {kMsgLtlOrder, kLtlLow};
  s.ltl_low = std::int16_t(low), s.ltl_high = std::int16_t(high);
  if ((e = parse_number(b.ltl_min, 5, 0, hi, dec, &min_split)) != 0) return {e, kLtlMin};
  s.ltl_min_split = std::int16_t(min_split);
  s.min_primary_percent = b.min_primary;

  // Used windows first, in ascending order of their open time.
  std::vector<LocationWindow> used;
  for (const LocationWindow& lw : s.windows)
    if (lw.open != -1) used.push_back(lw);
  // Windows opening at 780 and 480 minutes are stored as 480, 780; equal open times keep the order
  // of the rows. Sorting comes after the last check because a failure's field number must still
  // match the row on screen.
  std::stable_sort(used.begin(), used.end(), [](const LocationWindow& a, const LocationWindow& c) { return a.open < c.open; });
  for (int i = 0; i < 6; ++i) {
    if (i < int(used.size())) s.windows[i] = used[std::size_t(i)];
    else std::memset(&s.windows[i], 0xFF, sizeof s.windows[i]);
  }
  return {};
}

// Builds the form once: captions first, then the fields in the order that the constants at the top
// count on. The fields are bound to the addresses of p.buf, and the notify handler keeps a
// reference to p, so p must stay in place for as long as the form exists. Returns null if a step
// fails.
FormRecord* build(LocWindowsState& p) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  auto& b = p.buf;
  bool ok = frm_printf(r, "\n Location ID@[19, ]Priority@[19, ]Balance\n@[71,_]\n@[15, ]") &&
            frm_printf(r, "Route Class@[25, ]Show Defaults\n\n Trailers Acceptable\n@[10, ]") &&
            frm_printf(r, "Open  Close  Mon Tue Wed Thu Fri Sat Sun Before After P/S\n") &&
            frm_printf(r, "\n\n\n\n\n\n Dispatch\n@[71,_]\n Class Qty    Rate@[26, ]Splitting Parameters") &&
            frm_printf(r, "\n@[10, ]/Hr@[8, ]Base Time@[14, ]Split By\n@[10, ]/Hr@[8, ]Drop ") &&
            frm_printf(r, "Time@[14, ]Max Deliveries\n@[10, ]/Hr@[8, ]Drop Store@[13, ]LTL Split ") &&
            frm_printf(r, "Range: Lo\n@[10, ]/Hr@[8, ]First or Last Stop@[22, ]Hi\n@[10, ]") &&
            frm_printf(r, "/Hr@[31, ]Min LTL Split Size\n@[10, ]/Hr@[31, ]Min Primary (%%)\n@[10, ]/Hr") &&
            frm_printf(r, "@p[1,13]@fd[@[8,#]]", b.id, &LocIdButton, "Click to Select a new ID") &&
            frm_printf(r, "@p[1,40]@fd2[#]", b.priority, &PickListField, kListPrompt, "A,B,C,D,E, ") &&
            frm_printf(r, "@p[1,66]@fd2[#]", b.balance, &kit::cycle_field, "Space bar toggles", "Y,N, ") &&
            frm_printf(r, "@p[3,27]@fd2[@[22,#]]", b.route_class, &PickListField, kListPrompt, "") &&
            frm_printf(r, "@p[3,66]@fd2[###]", b.show_defaults, &kDefaultsToggle, "Space bar toggles", "Yes,No");
  for (int k = 0; k < 10 && ok; ++k)
    ok = frm_printf(r, "@p[5,%d]@fd2[###]", std::int16_t(23 + 4 * k), b.trailers[k], &PickListField, kListPrompt, "   ");
  for (int i = 0; i < 6 && ok; ++i) {
    auto& fw = b.windows[i];
    const std::int16_t row = std::int16_t(7 + i);
    ok = frm_printf(r, "@p[%d,10]@f[##:##]", row, fw.open, &kit::digits_field) &&
         frm_printf(r, "@p[%d,16]@f[##:##]", row, fw.close, &kit::digits_field);
    for (int d = 0; d < 7 && ok; ++d)
      ok = frm_printf(r, "@p[%d,%d]@fd3[###]", row, std::int16_t(23 + 4 * d), fw.days[d], &kit::string_field,
                      "Enter X for a destination or 0 to 250 for a domicile", nullptr, "U_^");
    ok = ok && frm_printf(r, "@p[%d,51]@f[##:##]", row, fw.before, &kit::digits_field) &&
         frm_printf(r, "@p[%d,58]@f[##:##]", row, fw.after, &kit::digits_field) &&
         frm_printf(r, "@p[%d,65]@fd2[#]", row, fw.ps, &PickListField, kListPrompt, "Primary,Secondary,         ");
  }
  ok = ok && frm_printf(r, "@p[13,10]@f[##:##]", b.dispatch_open, &kit::digits_field) &&
       frm_printf(r, "@p[13,16]@f[##:##]", b.dispatch_close, &kit::digits_field);
  for (int d = 0; d < 7 && ok; ++d)
    ok = frm_printf(r, "@p[13,%d]@fd3[###]", std::int16_t(23 + 4 * d), b.dispatch_days[d], &kit::string_field,
                    "Enter X or leave blank", nullptr, "U_^");
  // The lists of the class codes are empty here; the page fills them from the table on each run.
  for (int j = 0; j < 7 && ok; ++j) {
    const std::int16_t row = std::int16_t(16 + j);
    ok = frm_printf(r, "@p[%d,2]@fd2[###]", row, b.class_code[j], &PickListField, kListPrompt, "") &&
         frm_printf(r, "@p[%d,7]@fd3[###]", row, b.quantity[j], &PickListField, kListPrompt, "WGT,VOL,PCS,PAL", "U<_") &&
         frm_printf(r, "@p[%d,14]@f[#####]", row, b.rate[j], &kit::string_field);
  }
  ok = ok && frm_printf(r, "@p[16,37]@f[##:##]", b.base_time, &kit::digits_field) &&
       frm_printf(r, "@p[17,37]@f[##:##]", b.drop_time, &kit::digits_field) &&
       frm_printf(r, "@p[18,41]@fd2[#]", b.drop_store, &kit::cycle_field, "Space bar toggles", "Y,N") &&
       frm_printf(r, "@p[19,41]@fd2[#]", b.first_last, &PickListField, kListPrompt, "First,Last,     ") &&
       frm_printf(r, "@p[16,67]@fp[###]", b.split_by, &kit::string_field) &&
       frm_printf(r, "@p[17,68]@fd[##]", &b.max_deliveries, &kit::number16_field, "Enter a number from 0 to 99") &&
       frm_printf(r, "@p[18,65]@f[#####]", b.ltl_low, &kit::string_field) &&
       frm_printf(r, "@p[19,65]@f[#####]", b.ltl_high, &kit::string_field) &&
       frm_printf(r, "@p[20,65]@f[#####]", b.ltl_min, &kit::string_field) &&
       frm_printf(r, "@p[21,67]@f{splitpct}d[###]", &b.min_primary, &kit::number16_field, "Enter a number from 0 to 100");
  using loc_page::button;
  // The buttons come after the last entry field, so they don't disturb the field numbers.
  ok = ok && button(r, 24, 5, "   Info   ", 5, "Display the Location Information", "10") &&
       button(r, 24, 21, " Increment ", 1, "Increment the Current ID", "208") &&
       button(r, 24, 38, " Parameters ", 1, "Display the Domicile Parameters window", "13") &&
       button(r, 24, 56, "   Zones   ", 3, "Display the Location Zones", "12") &&
       button(r, 26, 7, "   OK   ", -1, "Save Changes and Exit", "1") &&
       button(r, 26, 23, "  Next  ", 2, "Display the Next ID", "210") &&
       button(r, 26, 39, "  Prev  ", 5, "Display the Previous ID", "212") &&
       button(r, 26, 55, " Cancel ", -1, "Exit Without Saving", "0");
  if (!ok) {
    // A failed step skips the rest of the chain, and the half-built form is destroyed here.
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  r->field(kMaxDeliveries).lo = 0, r->field(kMaxDeliveries).hi = 99;
  r->field(kSplitPct).lo = 0, r->field(kSplitPct).hi = 100;
  dlg_setup_popup(*r, " Location Windows", 27, 71, kHelp);
  r->special_keys = dlg_common_keys;
  // The class switch: a choice of another class ends the form, so the old class is stored first.
  r->on_notify = [&p](kit::Form& f, int n, int code) {
    if (code != kit::notify::ChoiceMade || n != kClass) return;
    // The first character of the class text is the digit. Choosing the class already shown, or a
    // text that is no class, leaves the form running.
    const char digit = f.field(kClass).value()[0];
    if (loc_route_class_index(digit) >= 0 && loc_route_class_index(digit) != p.current_class)
      kit::form_end(f, kLocClassChanged);
  };
  return r;
}

}  // namespace

// Loops over load, run and store for one class at a time until an exit leaves the page. A class
// change or a toggle of Show Defaults only goes round again and reloads. A kept form is reused by
// the next call, and route_class carries the class in and the last chosen one out.
int loc_windows_page(LocWindowsState& p, LocationRecord& w, std::int16_t& route_class) {
  p.current_class = std::clamp<int>(route_class, 0, 8);
  if (!p.form) p.form.reset(build(p));
  // A form that can't be built returns 0, the code of Cancel.
  if (!p.form) return 0;
  kit::Form& f = *p.form;
  // The lists are made anew on every call, because a form kept from the last record would
  // otherwise show the tables as they were then.
  std::string classes;
  for (int c = 0; c < 9; ++c) classes += (c ? "," : "") + class_entry(c);
  f.field(kClass).data[1] = classes;
  // The trailing blanks add an empty choice: "AAA,BBB,   ", or just the blank when the table has
  // no entries.
  f.field(kTrailer0).data[1] = codes_of('2', 50, true) + "   ";
  for (int k = 1; k < 10; ++k) f.field(kTrailer0 + k).data[1] = f.field(kTrailer0).data[1];
  const std::string dispatch = codes_of('3', 65, false) + ",STD,   ";
  for (int j = 0; j < 7; ++j) f.field(kDispClass0 + 3 * j).data[1] = dispatch;
  // The load keeps whatever class text is in the buffer, so it has to be set before the first one.
  loc_ui::put_fitted(p.buf.route_class, class_entry(p.current_class), 22);
  p.store_error = false;
  int x = 0;
  for (;;) {
    // After a failed store the record is not loaded again, since that would replace what the user
    // typed; the form is refilled from the buffer.
    if (!p.store_error) loc_windows_load(f, p, w);
    else kit::form_load_all(f);
    p.store_error = false;
    x = loc_page_code(kit::form_run(f));
    kit::form_close(f);
    kit::form_store_all(f);
    // Read after the run, because the toggle may have changed the switch while the form was up.
    const bool defaults = show_defaults() != 0;
    // Cancel stores nothing. In the defaults view the buffer holds the template, so storing it
    // would overwrite the location's own section; the same goes for switching that view off.
    // Switching it on does store, as the reload is about to replace the user's entries with the
    // template.
    if ((x != 0 && x != kLocShowDefaults && !defaults) || (x == kLocShowDefaults && defaults)) {
      const Failure bad = loc_windows_store(p, w);
      if (bad.message != 0) {
        dlg_message_number(bad.message);
        // The toggle is undone, so the user's own values stay on screen and can be corrected.
        if (x == kLocShowDefaults) show_defaults() = 0, std::memcpy(p.buf.show_defaults, "No ", 3);
        // The fields still hold the old class, so the class text goes back to it as well.
        if (x == kLocClassChanged) loc_ui::put_fitted(p.buf.route_class, class_entry(p.current_class), 22);
        if (bad.field >= 0 && bad.field < f.field_count()) f.current = bad.field;
        p.store_error = true;
        continue;
      }
    }
    // The class moves on only after the store, which writes to p.current_class; changed earlier,
    // the old class's entries would land in the new section.
    const int chosen = loc_route_class_index(p.buf.route_class[0]);
    if (chosen >= 0) p.current_class = chosen;
    bool leave = false, keep = false;
    switch (x) {
      case kLocToDomicile:
        if (loc_is_domicile(w)) leave = true;
        else dlg_message_number(kLocNotDomicile);
        break;
      case 0:
      case 1:
      case kLocToInfo:
      case kLocToZones:
        leave = true;
        break;
      case kLocIncrement:
      case kLocNext:
      case kLocPrev:
      case kLocNewId:
        // These exits lead to another record, so the form is kept and reused.
        leave = keep = true;
        break;
      default:
        break;
    }
    if (leave) {
      // This destroys the form that f refers to; f must not be used after it.
      if (!keep) p.form.reset();
      break;
    }
    // Puts the full text of the current class back for the next load, whatever the field held.
    loc_ui::put_fitted(p.buf.route_class, class_entry(p.current_class), 22);
  }
  ctb_table('f', env_state().file, '4', nullptr, nullptr, nullptr);
  route_class = std::int16_t(p.current_class);
  return x;
}
