// The Zones page of the location editor: the five zone-class sections and the two rush-hour
// windows with their directions; and the zone picker of the zone tools.
#include <cstring>
#include <string>

#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"

namespace {

using loc_page::blank;
using loc_page::bytes;

constexpr int kHelp = 91, kPickerHelp = 37;
// The five zone rows of seven fields follow the ID field, so the rush-hour fields start at 1 + 5 *
// 7 = 36.
constexpr int kRush0 = 36;
constexpr std::int16_t kMsgStreet = 711, kMsgMall = 110, kMsgRushEnd = 785, kMsgToBefore = 533;
constexpr std::int16_t kMsgDirection = 784, kMsgRushDays = 786;
// Marks an empty text or sequence number in the record. Sequence numbers stop at 250, so a real
// one can't be mistaken for it.
constexpr std::uint8_t kUnset = 0xFF;

// Row 2's street is 1 + 14 + 3 = 18. The offsets must follow the order in which build() creates
// the fields.
int zone_field(int i, int k) { return 1 + 7 * i + k; }  // k: 0 zone, 1 origin, 2 dest, 3 street, 4 seq, 5 mall, 6 seq
// The direction of the second window is 36 + 12 + 9 = 57.
int rush_field(int w, int k) { return kRush0 + 12 * w + k; }  // k: 0 from, 1 to, 2..8 days, 9 dir, 10 penalty, 11 cut-over

// The first byte decides for the whole text. The cast matters where char is signed, as 0xFF would
// otherwise compare as -1.
bool unset(const char* p) { return static_cast<unsigned char>(p[0]) == kUnset; }

// Turns the record's empty marks into what the form shows: blanks for texts and 0 for sequence
// numbers. The store reverses this. The blanking would leave 0x2020 in the 16-bit numbers, so each
// of them must be set in the loops.
void loc_zones_load(kit::Form& f, LocZonesState& p, const LocationRecord& w) {
  auto& b = p.buf;
  std::memset(&b, ' ', sizeof b);
  std::memcpy(b.id, w.id, 8);
  for (int i = 0; i < 5; ++i) {
    const ZoneClassSection& z = w.zone_class[i];
    auto& row = b.zones[i];
    if (!unset(z.zone)) std::memcpy(row.zone, z.zone, 3);
    if (!unset(z.alt_origin)) std::memcpy(row.origin, z.alt_origin, 8);
    if (!unset(z.alt_destination)) std::memcpy(row.destination, z.alt_destination, 8);
    if (!unset(z.street)) std::memcpy(row.street, z.street, 8);
    if (!unset(z.mall_town)) std::memcpy(row.mall, z.mall_town, 8);
    row.street_seq = z.street_seq == kUnset ? 0 : z.street_seq;
    row.mall_seq = z.mall_town_seq == kUnset ? 0 : z.mall_town_seq;
  }
  for (int r = 0; r < 2; ++r) {
    const RushHourWindow& rw = w.rush_hour[r];
    auto& row = b.rush[r];
    loc_page::hhmm_digits(rw.from, row.from);
    loc_page::hhmm_digits(rw.to, row.to);
    loc_page::hhmm_digits(rw.cutover, row.cutover);
    for (int d = 0; d < 7; ++d) row.days[d][0] = rw.days[d];
    row.penalty = rw.penalty;
    // The directions are kept in the domicile part of the record and not in the rush-hour window,
    // so they have to be copied separately, here and in the store.
    std::memcpy(row.direction, w.domicile.rush_direction[r], 4);
  }
  kit::form_load_all(f);
}

// Message 0 means the store succeeded; otherwise the page shows the message and moves the cursor
// to the field.
struct Failure {
  int message = 0;
  int field = -1;
};

int parse_time(const char* digits, std::int16_t* minutes) {
  std::string t = loc_page::with_colon(digits, 4);
  return fld_parse_hhmm(t.data(), minutes);
}

// Checks row by row and writes to the working record as it goes, returning at the first failure.
// The record then holds the rows up to that point, while the page keeps the typing on screen for
// the next attempt.
Failure loc_zones_store(LocZonesState& p, LocationRecord& w) {
  auto& b = p.buf;
  for (int i = 0; i < 5; ++i) {
    ZoneClassSection& z = w.zone_class[i];
    auto& row = b.zones[i];
    // A zone whose first character is blank counts as empty, whatever follows it.
    if (row.zone[0] == ' ') std::memset(z.zone, kUnset, 3);
    else std::memcpy(z.zone, row.zone, 3);
    // k picks the origin or the destination and is also its offset in zone_field(), so a bad ID
    // puts the cursor on the right one. An ID is checked before it is copied.
    for (int k : {1, 2}) {
      char* from = k == 1 ? row.origin : row.destination;
      char* to = k == 1 ? z.alt_origin : z.alt_destination;
      if (blank(from, 8)) {
        std::memset(to, kUnset, 8);
        continue;
      }
      const int e = fld_check_id(from, 8);
      if (e != 0) return {e, zone_field(i, k)};
      std::memcpy(to, from, 8);
    }
    // Street and mall/town follow the same rule, so both are described here and checked by one
    // loop.
    struct Pair {
      char* text;
      std::int16_t seq;
      char* to;
      std::uint8_t* to_seq;
      int message, text_field, seq_field;
    } pairs[] = {{row.street, row.street_seq, z.street, &z.street_seq, kMsgStreet, zone_field(i, 3), zone_field(i, 4)},
                 {row.mall, row.mall_seq, z.mall_town, &z.mall_town_seq, kMsgMall, zone_field(i, 5), zone_field(i, 6)}};
    for (const Pair& pr : pairs) {
      const bool has_text = !blank(pr.text, 8), has_seq = pr.seq != 0;
      // A text and its sequence number come together or not at all, and the cursor goes to the one
      // that is missing: a street without a number in row 0 gives field 5. A sequence of 0
      // therefore means none.
      if (has_text != has_seq) return {pr.message, has_text ? pr.seq_field : pr.text_field};
      if (has_text) std::memcpy(pr.to, pr.text, 8);
      else std::memset(pr.to, kUnset, 8);
      *pr.to_seq = has_seq ? std::uint8_t(pr.seq) : kUnset;
    }
  }
  for (int r = 0; r < 2; ++r) {
    RushHourWindow& rw = w.rush_hour[r];
    auto& row = b.rush[r];
    int e = parse_time(row.from, &rw.from);
    if (e != 0) return {e, rush_field(r, 0)};
    if ((e = parse_time(row.to, &rw.to)) != 0) return {e, rush_field(r, 1)};
    // A window has both times or neither. Equal times pass; 22:00 to 02:00 is 1320 against 120 and
    // is refused, so a window can't cross midnight.
    if (rw.from == -1 && rw.to != -1) return {kMsgRushEnd, rush_field(r, 0)};
    if (rw.to == -1 && rw.from != -1) return {kMsgRushEnd, rush_field(r, 1)};
    if (rw.from != -1 && rw.to < rw.from) return {kMsgToBefore, rush_field(r, 0)};
    bool any_day = false;
    for (int d = 0; d < 7; ++d) {
      // Anything but X becomes a blank, so the record holds just these two values.
      rw.days[d] = row.days[d][0] == 'X' ? 'X' : ' ';
      any_day = any_day || rw.days[d] == 'X';
    }
    // Each of the four characters may be a compass letter or a blank, in any combination.
    for (char c : bytes(row.direction, 4))
      if (c != 'N' && c != 'S' && c != 'E' && c != 'W' && c != ' ') return {kMsgDirection, rush_field(r, 9)};
    std::memcpy(w.domicile.rush_direction[r], row.direction, 4);
    rw.penalty = row.penalty;
    if ((e = parse_time(row.cutover, &rw.cutover)) != 0) return {e, rush_field(r, 11)};
    // A window with times needs at least one day and a penalty other than 1, the value an emptied
    // window gets below. A window without times is not held to this.
    if (rw.from != -1 && (!any_day || rw.penalty == 1)) return {kMsgRushDays, rush_field(r, 11)};
  }
  // Window 1 is used before window 2: a second window alone moves up, and its direction with it.
  RushHourWindow& first = w.rush_hour[0];
  RushHourWindow& second = w.rush_hour[1];
  // This waits until both windows have passed, because a failure's field number must match the row
  // the user sees. The copy comes before the second window's times are cleared.
  if (first.from == -1 && second.from != -1) {
    first = second;
    second.from = second.to = -1;
    second.penalty = 1;
    std::memset(second.days, ' ', 7);
    second.reserved15 = ' ';
    std::memcpy(w.domicile.rush_direction[0], w.domicile.rush_direction[1], 4);
    std::memset(w.domicile.rush_direction[1], ' ', 4);
  }
  return {};
}

// Creates the fields in the order that zone_field() and rush_field() count on and binds them to
// p.buf, so p must stay in place while the form exists. Returns null if a step fails.
FormRecord* build(LocZonesState& p) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  auto& b = p.buf;
  const char* upper = "U<_";
  bool ok = frm_printf(r, "\n Location ID") &&
            frm_printf(r, "\n\n  Zone      Alternate@[8, ]One-Way\n  Class  Origin    ") &&
            frm_printf(r, "Dest      Street   Seq  Mall/Town Seq\n 1\n 2\n 3\n 4\n 5\n@[59,_]") &&
            frm_printf(r, "\n Rush Hour  From  To    M T W T F S S Dir Penalty Cut-Over\n") &&
            frm_printf(r, "\n Window 1@[55, ]\n Window 2") &&
            frm_printf(r, "@p[1,13]@fd[@[8,#]]", b.id, &LocIdButton, "Click to Select a new ID");
  const char* seq_prompt = "Enter a number from 0 to 250";
  for (int i = 0; i < 5 && ok; ++i) {
    auto& z = b.zones[i];
    const std::int16_t row = std::int16_t(5 + i);
    ok = frm_printf(r, "@p[%d,3]@fd3[###]", row, z.zone, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,8]@fd3[@[8,#]]", row, z.origin, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,18]@fd3[@[8,#]]", row, z.destination, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,28]@fd3[@[8,#]]", row, z.street, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,38]@fd[###]", row, &z.street_seq, &kit::number16_field, seq_prompt) &&
         frm_printf(r, "@p[%d,43]@fd3[@[8,#]]", row, z.mall, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,53]@fd[###]", row, &z.mall_seq, &kit::number16_field, seq_prompt);
  }
  for (int w = 0; w < 2 && ok; ++w) {
    auto& rr = b.rush[w];
    const std::int16_t row = std::int16_t(13 + w);
    ok = frm_printf(r, "@p[%d,12]@f[##:##]", row, rr.from, &kit::digits_field) &&
         frm_printf(r, "@p[%d,18]@f[##:##]", row, rr.to, &kit::digits_field);
    for (int d = 0; d < 7 && ok; ++d)
      ok = frm_printf(r, "@p[%d,%d]@fd2[#]", row, std::int16_t(24 + 2 * d), rr.days[d], &kit::cycle_field, "Space bar toggles", "X, ");
    ok = ok && frm_printf(r, "@p[%d,38]@fd3[####]", row, rr.direction, &kit::string_field, nullptr, nullptr, upper) &&
         frm_printf(r, "@p[%d,43]@fd[###]", row, &rr.penalty, &kit::number16_field, "Enter a number from 1 to 999") &&
         frm_printf(r, "@p[%d,50]@f[##:##]", row, rr.cutover, &kit::digits_field);
  }
  using loc_page::button;
  // The buttons follow the last entry field and leave the field numbers alone.
  ok = ok && button(r, 17, 3, "   Info   ", 5, "Display the Location Information", "10") &&
       button(r, 17, 17, " Increment ", 1, "Increment the Current ID", "208") &&
       button(r, 17, 32, " Parameters ", 1, "Display the Domicile Parameters window", "13") &&
       button(r, 17, 48, " Windows ", 1, "Display the Location Windows", "11") &&
       button(r, 19, 6, "   OK   ", -1, "Save Changes and Exit", "1") &&
       button(r, 19, 19, "  Next  ", 2, "Display the Next ID", "210") &&
       button(r, 19, 32, "  Prev  ", 5, "Display the Previous ID", "212") &&
       button(r, 19, 45, " Cancel ", -1, "Exit Without Saving", "0");
  if (!ok) {
    // The first failed step skips the others, and the unfinished form is destroyed.
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  // The limit of 250 keeps a sequence number within one byte and below the empty mark of 255.
  for (int i = 0; i < 5; ++i)
    for (int k : {4, 6}) r->field(zone_field(i, k)).lo = 0, r->field(zone_field(i, k)).hi = 250;
  for (int w = 0; w < 2; ++w) r->field(rush_field(w, 10)).lo = 1, r->field(rush_field(w, 10)).hi = 999;
  dlg_setup_popup(*r, " Location Zones ", 20, 59, kHelp);
  r->special_keys = dlg_common_keys;
  return r;
}

}  // namespace

// Repeats load, run and store until an exit code leaves the page. Unlike Cancel, the other exits
// store first, and a failed store brings the form back with the typing intact. Returns 0, the code
// of Cancel, if the form can't be built.
int loc_zones_page(LocZonesState& p, LocationRecord& w) {
  if (!p.form) p.form.reset(build(p));
  if (!p.form) return 0;
  kit::Form& f = *p.form;
  p.store_error = false;
  for (;;) {
    // A reload after a failed store would replace the user's typing with the record, so the form
    // is refilled from the buffer instead.
    if (!p.store_error) loc_zones_load(f, p, w);
    else kit::form_load_all(f);
    p.store_error = false;
    const int x = loc_page_code(kit::form_run(f));
    kit::form_close(f);
    if (x != 0) {
      kit::form_store_all(f);
      const Failure bad = loc_zones_store(p, w);
      if (bad.message != 0) {
        dlg_message_number(bad.message);
        if (bad.field >= 0 && bad.field < f.field_count()) f.current = bad.field;
        p.store_error = true;
        continue;
      }
    }
    switch (x) {
      case kLocToDomicile:
        if (loc_is_domicile(w)) {
          p.form.reset();
          return x;
        }
        // The entries are already in the record at this point, so the reload that follows shows
        // them again.
        dlg_message_number(kLocNotDomicile);
        break;
      case 0:
      case 1:
      case kLocToInfo:
      case kLocToWindows:
        // The form goes with the page here, and f must not be used afterwards.
        p.form.reset();
        return x;
      case kLocIncrement:
      case kLocNext:
      case kLocPrev:
      case kLocNewId:
        // The form stays for the next record; the next call loads that record into it.
        return x;
      default:
        break;
    }
  }
}

// Asks for a zone in a small form of its own. It returns 1 with the choice in code after OK, and 0
// with code untouched after any other exit or if the form can't be built. The code is three
// characters without a terminator.
int zon_pick_zone(const char* prompt, char code[3], const char* list) {
  char shown[30];
  std::memset(shown, ' ', sizeof shown);
  // A prompt longer than 30 characters is cut, a shorter one keeps its trailing blanks, and a null
  // one leaves the line blank.
  if (prompt) std::memcpy(shown, prompt, std::min<std::size_t>(std::strlen(prompt), sizeof shown));
  char value[3];
  // The form edits this copy, so leaving without OK can't change the caller's code.
  std::memcpy(value, code, 3);
  // The pointer owns the form, so each early return also releases it.
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  if (!frm_printf(f.get(), "@p[1,2]@fpd3[@[30,#]]", shown, &kit::string_field, nullptr, nullptr, nullptr) ||
      !frm_printf(f.get(), "@p[1,34]@fd2[ ### ]", value, &PickListField, "Select a Location Zone from the List",
                  list ? list : "") ||
      !loc_page::button(f.get(), 3, 3, "   OK   ", -1, "Use the selected Location Zone", "1") ||
      !loc_page::button(f.get(), 3, 29, " Cancel ", -1, "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, "Input Request", 4, 40, kPickerHelp);
  f->special_keys = dlg_common_keys;
  const int r = kit::form_run(*f);
  // The choice reaches value only through this store, so it has to come before the copy to the
  // caller.
  kit::form_store_all(*f);
  kit::form_close(*f);
  if (r != 1) return 0;
  std::memcpy(code, value, 3);
  return 1;
}
