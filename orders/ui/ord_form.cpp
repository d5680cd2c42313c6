/*
 * Shows one order in a popup form, lets the user edit it and turns the result back into an
 * OrderRecord. ord_order_form drives the loop: ord_record_to_form fills the buffer Values, the kit
 * runs the form over it, and ord_form_to_record parses and checks it. The form's fields point into
 * Values, so form_store_all must run before the buffer is read and form_load_all after it is
 * changed. Single fields are checked by hooks set in ord_order_form_build; rules spanning several
 * fields wait until a run ends with a code other than 0.
 */
#include "orders/ui/ord_form.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "locations/loc_record.h"
#include "locations/ui/loc_pages.h"
#include "orders/ui/ord_classes.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "records/rec_util.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

namespace {

// The numbers are the fields' positions in the form, so they must follow the order in which
// ord_order_form_build adds them. Fields numbered kFieldCount and up are not checked.
enum Field {
  kId, kStatus, kOrigin, kOriginName, kDest, kDestName, kClass, kWeight, kVolume, kPieces, kPallets,
  kReference, kComments, kPuStartDate, kPuStartTime, kPuEndDate, kPuEndTime, kDlStartDate, kDlStartTime,
  kDlEndDate, kDlEndTime, kFrequency, kSpacing, kDomicile, kFieldCount
};

// In minutes: 168 hours * 60 = 10080, the 168:00 of the field's prompt.
constexpr std::int16_t kMaxSpacing = 10080;

// The form's text buffer: each field's text as wide as the field, numbers as numbers. Dates
// are their six digits and times their four: the pictures show the separators.
struct Values {
  // The character arrays carry no terminator; code that reads them has to pass the width.
  char id[10], status[1], origin[8], origin_name[32], dest[8], dest_name[32], cls[3];
  std::int32_t weight, volume, pieces;
  std::int16_t pallets;
  char reference[10], comments[32];
  char date[4][6], time[4][4];  // pick-up start, pick-up end, delivery start, delivery end
  std::int16_t frequency;
  // Three digits of hours and two of minutes, to match the picture ###:##.
  char spacing[5];
  char domicile[8];
};

// The window points in the form's order and their fields.
constexpr int kPuStart = 0, kPuEnd = 1, kDlStart = 2, kDlEnd = 3;
// Indexed by window point, like Values::date and Values::time, so one loop over p can serve the
// buffer, the form and the record.
constexpr int kDateField[4] = {kPuStartDate, kPuEndDate, kDlStartDate, kDlEndDate};
constexpr int kTimeField[4] = {kPuStartTime, kPuEndTime, kDlStartTime, kDlEndTime};

// NUL counts as blank too, so a cleared field and a space-filled one are treated alike.
bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

// "010526" becomes "01/05/26". A blank date stays blank at full width instead of turning into bare
// slashes.
std::string with_slashes(const char* digits6) {
  if (blank(digits6, 6)) return std::string(8, ' ');
  std::string t(digits6, 6);
  // The later slash goes in first; inserting at 2 first would shift the digits and put this one in
  // the wrong place.
  t.insert(4, 1, '/');
  t.insert(2, 1, '/');
  return t;
}

void date_digits(std::int16_t day, char* out6) {
  char t[8];
  fld_format_date(day, t);
  // Positions 2 and 5 hold the separators and are skipped: "01/05/26" gives "010526".
  const char d[6] = {t[0], t[1], t[3], t[4], t[6], t[7]};
  std::memcpy(out6, d, 6);
}

// The window point of a record: 0 pick-up start ... 3 delivery end.
std::int16_t& point_date(OrderRecord& o, int p) {
  // A reference is returned so that the parsers can write straight into the record; any p outside
  // 0 to 2 means the delivery end.
  switch (p) {
    case kPuStart: return o.pickup_start_date;
    case kPuEnd: return o.pickup_end_date;
    case kDlStart: return o.delivery_start_date;
    case kDlEnd:
    default: return o.delivery_end_date;
  }
}
std::int16_t& point_time(OrderRecord& o, int p) {
  switch (p) {
    case kPuStart: return o.pickup_start_time;
    case kPuEnd: return o.pickup_end_time;
    case kDlStart: return o.delivery_start_time;
    case kDlEnd:
    default: return o.delivery_end_time;
  }
}

// The location's 32-character name (the first address line), blank when it does not exist.
void location_name(const char* id8, char* out32) {
  std::memset(out32, ' ', 32);
  char id[8];
  // The lookup gets its own copy, so the caller's ID stays as it was whatever loc_find does with
  // its argument.
  std::memcpy(id, id8, 8);
  LocationRecord l;
  if (loc_find(id, l) == 0) std::memcpy(out32, l.address[0], 32);
}

// 0, 621 blank, 540 not found; with `dom` the location must also be a domicile (601).
std::int16_t check_location(const char* id8, bool dom) {
  char id[8];
  std::memcpy(id, id8, 8);
  LocationRecord l;
  const std::int16_t st = loc_find(id, l);
  // The status of the lookup doubles as the message number, so it is passed on unchanged.
  if (st != 0) return st;
  if (dom && std::memcmp(l.type, "DOM", 3) != 0) return kOrdNotDomicile;
  return 0;
}

}  // namespace

// The fields hold pointers into v and class_list, and the hooks hold a pointer to the whole
// object. It must therefore keep its address, which is why it lives on the heap and only its
// owning pointer moves.
struct OrdForm {
  FormPtr form;
  Values v{};
  bool route_mode = false;
  char class_list[kOrdClassListSize + 1] = {};
};

// Defined here because OrdForm is incomplete in the header; callers can destroy a form without
// knowing its layout.
void OrdFormDeleter::operator()(OrdForm* f) const { delete f; }

namespace {

// True means the key has been used up; for anything but Enter the answer is false.
bool id_key(kit::Form& f, int, std::uint16_t k) {
  if (k != key::Enter) return false;
  kit::form_end(f, kOrdSelectId);
  return true;
}
bool id_click(kit::Form& f, int, bool) {
  kit::form_end(f, kOrdSelectId);
  return true;
}
// Meant for the two place fields alone: whatever is not the origin gets the destination's code.
int place_code(int field) { return field == kOrigin ? kOrdViewOrigin : kOrdViewDestination; }
bool place_key(kit::Form& f, int n, std::uint16_t k) {
  if (k != key::Enter) return false;
  kit::form_end(f, place_code(n));
  return true;
}
// Enter is tried first, so that it views the location; other keys go to the ordinary text handler,
// when there is one.
bool place_typed_key(kit::Form& f, int n, std::uint16_t k) {
  if (place_key(f, n, k)) return true;
  return kit::string_field.key != nullptr && kit::string_field.key(f, n, k);
}
bool place_click(kit::Form& f, int n, bool double_click) {
  if (double_click) kit::form_end(f, place_code(n));
  return true;
}
bool place_typed_click(kit::Form& f, int n, bool double_click) {
  // A single click only places the cursor.
  return double_click && place_click(f, n, true);
}

// A kept order's ID: shown only; Enter or a click asks for another ID.
const kit::FieldFuncs& id_select_field() {
  // Of the ordinary text field only the load function is reused, and id_key acts on Enter alone,
  // so the ID is displayed but typing does not edit it.
  static const kit::FieldFuncs f = {nullptr, nullptr, id_key, kit::string_field.load, nullptr, 0, id_click, false};
  return f;
}
// Origin and destination: typed in, and Enter or a double click views the location; in route
// mode shown only.
const kit::FieldFuncs& place_field() {
  // Copied from string_field on the first call, not at program start, so it does not depend on the
  // order in which globals are initialised. The object is static because the forms keep a pointer
  // to it.
  static kit::FieldFuncs f = [] {
    kit::FieldFuncs x = kit::string_field;
    x.key = place_typed_key;
    x.click = place_typed_click;
    return x;
  }();
  return f;
}
const kit::FieldFuncs& place_select_field() {
  static const kit::FieldFuncs f = {nullptr, nullptr, place_key, kit::string_field.load, nullptr, 0, place_click, false};
  return f;
}

// Gives the buffer and width of a text field. The numbers and the two location names give null and
// width 0, which callers must expect if they pass such a field.
char* text_of(Values& v, int field, int& width) {
  switch (field) {
    case kId: width = 10; return v.id;
    case kStatus: width = 1; return v.status;
    case kOrigin: width = 8; return v.origin;
    case kDest: width = 8; return v.dest;
    case kClass: width = 3; return v.cls;
    case kReference: width = 10; return v.reference;
    case kComments: width = 32; return v.comments;
    case kSpacing: width = 5; return v.spacing;
    case kDomicile: width = 8; return v.domicile;
    default: break;
  }
  for (int p = 0; p < 4; ++p) {
    // The comma operator sets the width and then returns the buffer.
    if (field == kDateField[p]) return width = 6, v.date[p];
    if (field == kTimeField[p]) return width = 4, v.time[p];
  }
  width = 0;
  return nullptr;
}

// Left-justified, upper case, blank-padded.
void normalise(char* p, int n) {
  // NULs become blanks before the search for the first character, otherwise they would count as
  // text. With n = 10, "  o1" ends up as "O1" and eight blanks.
  std::string t(p, std::size_t(n));
  for (char& c : t)
    if (c == '\0') c = ' ';
  const std::size_t a = t.find_first_not_of(' ');
  // A field with nothing in it has no first character; it becomes empty here and is padded back to
  // blanks below.
  t = a == std::string::npos ? std::string() : t.substr(a);
  // The cast matters for characters above 127: toupper is undefined for negative values other than
  // EOF.
  for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
  t.resize(std::size_t(n), ' ');
  std::memcpy(p, t.data(), std::size_t(n));
}

// Returns 0 or a message number. A blank date is accepted and comes out as kFldNoDate, which the
// order checks test for.
int parse_date(const char* digits6, std::int16_t* day) {
  std::string t = with_slashes(digits6);
  return fld_parse_date(t.data(), day);
}
// Minutes since midnight: "0900" gives 540. A blank time is accepted as kFldNoTime.
int parse_time(const char* digits4, std::int16_t* minutes) {
  std::string t = loc_page::with_colon(digits4, 4);
  return fld_parse_hhmm(t.data(), minutes);
}
int parse_spacing(const char* digits5, std::int16_t* minutes) {
  std::string t = loc_page::with_colon(digits5, 5);
  return fld_parse_time_or_quantity(t.data(), minutes, 0, kMaxSpacing, std::int16_t(t.size()));
}

// The check of one field as the cursor leaves it: 0, or the message.
int ord_order_form_field_check(OrdForm& of, kit::Form& form, int n) {
  Values& v = of.v;
  // Brings the text on the screen into Values first; the checks below read the buffer, not the
  // form.
  kit::form_store_all(form);
  // Every listed field is tidied, not just the one being left, so that comparisons such as origin
  // against destination work on text of the same shape.
  for (int f : {kId, kStatus, kOrigin, kDest, kReference, kComments, kDomicile}) {
    int w = 0;
    char* p = text_of(v, f, w);
    normalise(p, w);
  }
  int msg = 0;
  // The field name carries the state: "write" is a new order whose ID can still be typed. A kept
  // ID matches no branch below and passes with 0.
  if (n == kId && form.name_of(kId) == "write") {
    OrderRecord probe;
    std::memset(&probe, ' ', sizeof probe);
    std::memcpy(probe.id, v.id, 10);
    // Positive means the ID is already taken, negative a read error and 0 not found. Without an
    // open order file the lookup counts as not found, and only the form of the ID is checked.
    const std::int16_t got = env_state().order_file ? rec_access('o', 'r', env_state().order_file, &probe, 10, 10) : 0;
    if (got > 0) msg = kOrdExists;
    else if (got < 0) msg = kOrdReadError;
    else msg = fld_check_id(v.id, 10);
    // Once accepted, the ID is frozen: the new field type stops typing and the new name stops this
    // check from running again.
    if (msg == 0) {
      form.retype(kId, &id_select_field());
      form.rename(kId, "nowrite");
    }
  } else if (n == kStatus) {
    // A blank status is allowed. The unsigned value keeps isalnum defined for characters above
    // 127.
    const unsigned char c = static_cast<unsigned char>(v.status[0]);
    if (c != ' ' && !std::isalnum(c)) msg = kOrdBadStatus;
  } else if (n == kOrigin || n == kDest) {
    const char* self = n == kOrigin ? v.origin : v.dest;
    const char* other = n == kOrigin ? v.dest : v.origin;
    msg = check_location(self, false);
    if (msg == 0 && std::memcmp(self, other, 8) == 0) msg = kOrdSamePlaces;
    if (msg == 0) location_name(self, n == kOrigin ? v.origin_name : v.dest_name);
  } else if (n == kSpacing) {
    std::int16_t m = 0;
    msg = parse_spacing(v.spacing, &m);
  } else if (n == kDomicile) {
    // The domicile is optional, so a blank one is not looked up.
    if (!blank(v.domicile, 8)) msg = check_location(v.domicile, true);
  } else {
    for (int p = 0; p < 4; ++p) {
      std::int16_t x = 0;
      if (n == kDateField[p]) msg = parse_date(v.date[p], &x);
      if (n == kTimeField[p]) msg = parse_time(v.time[p], &x);
    }
  }
  // Runs on failure as well, so the user sees the tidied text together with the message.
  kit::form_load_all(form);
  if (msg != 0) {
    kit::tone(1500, 1);
    dlg_field_message(form, msg);
  }
  return msg;
}

// Whether a run of the form ends on `code`, and whether the form goes with it; the others keep
// it for the caller to show again.
bool ord_order_form_done(int code, bool& destroy) {
  // Codes 0 and 1 end the run for good. For a code not listed below the answer is false, and
  // ord_order_form runs the form again.
  destroy = code == 0 || code == 1;
  if (destroy) return true;
  switch (code) {
    case kOrdIncrement: case kOrdNext: case kOrdPrev: case kOrdSelectId: case kOrdViewOrigin:
    case kOrdViewDestination: case kOrdAltIncrement: case kOrdAltNext: case kOrdAltPrev:
      return true;
    default:
      return false;
  }
}

// The origin and destination fields for the mode of this run.
void set_mode(OrdForm& of, bool route_mode) {
  of.route_mode = route_mode;
  kit::Form& f = *of.form;
  const kit::FieldFuncs* funcs = route_mode ? &place_select_field() : &place_field();
  f.retype(kOrigin, funcs);
  f.retype(kDest, funcs);
  // The prompts are set here because the build gives both fields an empty one.
  f.field(kOrigin).data[0] = "Double Click to View the Origin";
  f.field(kDest).data[0] = "Double Click to View the Destination";
}

bool button(FormRecord* r, int col, const char* text, int hot, const char* prompt, int code) {
  // The buttons share row 16. The exit code travels as text, so kOrdNext is passed as "210".
  return loc_page::button(r, 16, col, text, hot, prompt, std::to_string(code).c_str(), nullptr);
}

}  // namespace

// Returns null when the form cannot be created or a field cannot be added; the owning pointer then
// frees what was built. Only the ID is taken from the order, so ord_record_to_form has to follow
// before the form is shown or read.
OrdFormPtr ord_order_form_build(const OrderRecord& order, bool route_mode) {
  OrdFormPtr of(new OrdForm);
  Values& v = of->v;
  // Fills the numeric members with blank bytes too, so they hold no meaningful value until
  // ord_record_to_form sets them.
  std::memset(&v, ' ', sizeof v);
  std::memcpy(v.id, order.id, 10);
  ord_order_class_list(of->class_list);
  of->form.reset(frm_menu_new());
  FormRecord* r = of->form.get();
  if (!r) return nullptr;
  // A blank ID marks a new order, which gets an ID field that can be typed in and is named
  // "write".
  const bool fresh = blank(order.id, 10);
  const char* dates = "Enter a valid date";
  const char* times = "Enter a valid time";
  // The chain stops at the first failure. Fields are numbered as they are added, so a field
  // inserted or moved here needs the same change in Field.
  bool ok = frm_printf(r, "\n  Order ID:@[14, ]Order Status:\n\n  Origin:\n  Destination:\n @[62,\304]\n") &&
            frm_printf(r, "  Class:@[17, ]Pick-up Window   Delivery Window\n  Weight:\n  Volume:\n  Pieces:\n") &&
            frm_printf(r, "  Pallets:@[16, ]Frequency:\n@[27, ]Minimum Spacing:\n  Reference:@[14, ]Assigned Domicile:\n") &&
            frm_printf(r, " @[61,\304]\n  Comments:") &&
            (fresh ? frm_printf(r, "@p[1,11]@f{write}d3[@[10,#]]", v.id, &kit::string_field, "", nullptr, "U<")
                   : frm_printf(r, "@p[1,14]@f{nowrite}d3[@[10,#]]", v.id, &id_select_field(), "Click to Select a new ID",
                                nullptr, "U<")) &&
            frm_printf(r, "@p[1,42]@fd3[#]", v.status, &kit::string_field, "Enter a number or letter", nullptr, "U") &&
            frm_printf(r, "@p[3,16]@f{origin}d3[@[8,#]]", v.origin, &place_field(), "", nullptr, "U<") &&
            frm_printf(r, "@p[3,27]@fd[@[32,#]]", v.origin_name, &kit::string_field, "") &&
            frm_printf(r, "@p[4,16]@f{dest}d3[@[8,#]]", v.dest, &place_field(), "", nullptr, "U<") &&
            frm_printf(r, "@p[4,27]@fd[@[32,#]]", v.dest_name, &kit::string_field, "") &&
            frm_printf(r, "@p[6,21]@fd2[###]", v.cls, &PickListField, "Press Any Key For A List", of->class_list) &&
            frm_printf(r, "@p[7,17]@fd[#######]", &v.weight, &kit::number_field, "Enter a number from 0 to 999999") &&
            frm_printf(r, "@p[8,18]@fd[######]", &v.volume, &kit::number_field, "Enter a number from 0 to 65000") &&
            frm_printf(r, "@p[9,18]@fd[######]", &v.pieces, &kit::number_field, "Enter a number from 0 to 65000") &&
            frm_printf(r, "@p[10,19]@fd[#####]", &v.pallets, &kit::number16_field, "Enter a number from 0 to 999.9") &&
            frm_printf(r, "@p[12,14]@fd3[@[10,#]]", v.reference, &kit::string_field, "", nullptr, "<") &&
            frm_printf(r, "@p[14,14]@fd3[@[32,#]]", v.comments, &kit::string_field, "", nullptr, "<");
  // Row and column by window point: starts on row 7, ends on row 8, pick-up at column 27, delivery
  // at 45. The time stands 9 columns further right, past the 8-character date and a gap.
  const int date_at[4][2] = {{7, 27}, {8, 27}, {7, 45}, {8, 45}};
  for (int p = 0; p < 4 && ok; ++p)
    ok = frm_printf(r, "@p[%d,%d]@fd[##/##/##]", std::int16_t(date_at[p][0]), std::int16_t(date_at[p][1]), v.date[p],
                    &kit::digits_field, dates) &&
         frm_printf(r, "@p[%d,%d]@fd[##:##]", std::int16_t(date_at[p][0]), std::int16_t(date_at[p][1] + 9), v.time[p],
                    &kit::digits_field, times);
  // These three come after the dates because Field numbers them last.
  ok = ok && frm_printf(r, "@p[10,57]@fd[##]", &v.frequency, &kit::number16_field, "Enter a number from 0 to 99") &&
       frm_printf(r, "@p[11,53]@fd[###:##]", v.spacing, &kit::digits_field, "Enter a time from 00:00 to 168:00") &&
       frm_printf(r, "@p[12,51]@fd3[@[8,#]]", v.domicile, &kit::string_field, "", nullptr, "U<") &&
       button(r, 3, "   OK   ", -1, "Save Changes and Exit", 1) &&
       button(r, 14, " Increment ", 1, "Increment the Current ID", kOrdIncrement) &&
       button(r, 28, "  Next  ", 2, "Display the Next ID", kOrdNext) &&
       button(r, 39, "  Prev  ", 5, "Display the Previous ID", kOrdPrev) &&
       button(r, 50, " Cancel ", -1, "Exit Without Saving", 0);
  if (!ok) return nullptr;
  frm_menu_end(r);
  // The names are filled from the location file, so the user must not type in them.
  r->field(kOriginName).protect = r->field(kDestName).protect = true;
  r->field(kWeight).lo = 0, r->field(kWeight).hi = 999999;
  r->field(kVolume).lo = 0, r->field(kVolume).hi = 65000;
  r->field(kPieces).lo = 0, r->field(kPieces).hi = 65000;
  // Pallets are kept in tenths: 125 is shown as 12.5, and the limit of 9999 is 999.9.
  r->field(kPallets).lo = 0, r->field(kPallets).hi = 9999, r->field(kPallets).decimals = 1;
  r->field(kFrequency).lo = 0, r->field(kFrequency).hi = 99;
  dlg_setup_popup(*r, " Order Information ", 17, 60, kOrdHelp);
  r->special_keys = dlg_common_keys;
  // The hooks capture the plain pointer, not the local owner, which is gone after the return. It
  // stays valid because the object owns the form that holds the hooks.
  OrdForm* self = of.get();
  r->before_field_leave = [self](kit::Form& form, int n) -> int {
    // The buttons are numbered after the data fields and have nothing to check.
    if (n < 0 || n >= kFieldCount) return 0;
    return ord_order_form_field_check(*self, form, n);
  };
  // A key that ends the form (Alt letters, F2) leaves a new ID without the check above.
  r->leave_check = [self](kit::Form& form, int code) -> int {
    // Cancel and Esc must work with an unfinished or duplicate ID, so code 0 skips the check.
    if (code == 0 || form.current != kId || form.name_of(kId) != "write") return 0;
    return ord_order_form_field_check(*self, form, kId);
  };
  set_mode(*of, route_mode);
  return of;
}

void ord_record_to_form(OrdForm& of, OrderRecord& o) {
  Values& v = of.v;
  std::memcpy(v.id, o.id, 10);
  std::memcpy(v.origin, o.origin, 8);
  std::memcpy(v.dest, o.destination, 8);
  std::memcpy(v.cls, o.order_class, 3);
  v.status[0] = o.status;
  std::memcpy(v.reference, o.reference, 10);
  std::memcpy(v.comments, o.comments, 32);
  std::memcpy(v.domicile, o.assigned_domicile, 8);
  location_name(o.origin, v.origin_name);
  location_name(o.destination, v.dest_name);
  v.weight = o.weight;
  v.volume = o.volume;
  v.pieces = o.pieces;
  v.pallets = o.pallets;
  // Corrects the caller's record as well as the display, so a frequency of 0 or less becomes 1
  // even if the user changes nothing.
  if (o.frequency <= 0) o.frequency = 1;
  v.frequency = o.frequency;
  for (int p = 0; p < 4; ++p) {
    date_digits(point_date(o, p), v.date[p]);
    loc_page::hhmm_digits(point_time(o, p), v.time[p]);
  }
  loc_page::signed_hm_digits(o.min_spacing, v.spacing, 5);
}

// Writes to the buffer without any field check. Text for a numeric field must start with a number,
// or std::stoi throws; pallets are given in tenths. Other text is cut or blank-padded to the
// width, and a field without a buffer is ignored.
void ord_form_set_text(OrdForm& of, int field, const char* text) {
  Values& v = of.v;
  const std::string t(text);
  switch (field) {
    case kWeight: v.weight = std::stoi(t); return;
    case kVolume: v.volume = std::stoi(t); return;
    case kPieces: v.pieces = std::stoi(t); return;
    case kPallets: v.pallets = std::int16_t(std::stoi(t)); return;
    case kFrequency: v.frequency = std::int16_t(std::stoi(t)); return;
    default: break;
  }
  int w = 0;
  char* p = text_of(v, field, w);
  if (!p) return;
  std::memset(p, ' ', std::size_t(w));
  std::memcpy(p, t.data(), std::min(t.size(), std::size_t(w)));
}

std::int16_t ord_form_to_record(OrdForm& of, OrderRecord& order, int& field) {
  Values& v = of.v;
  // All work is done on a copy. A refusal leaves the caller's order alone, and members the form
  // does not show keep their values.
  OrderRecord o = order;
  std::memcpy(o.id, v.id, 10);
  std::memcpy(o.origin, v.origin, 8);
  std::memcpy(o.destination, v.dest, 8);
  std::memcpy(o.order_class, v.cls, 3);
  o.status = v.status[0] == '\0' ? ' ' : v.status[0];
  field = -1;
  // What the field checks allowed is parsed again; a text the cursor never left can still be
  // refused here.
  for (int p = 0; p < 4; ++p) {
    // The parser writes through the reference into the copy. A bad date or time returns at once,
    // ahead of all the order-level checks below.
    if (const int e = parse_date(v.date[p], &point_date(o, p)); e != 0) return field = kDateField[p], std::int16_t(e);
    if (const int e = parse_time(v.time[p], &point_time(o, p)); e != 0) return field = kTimeField[p], std::int16_t(e);
  }
  std::memcpy(o.reference, v.reference, 10);
  std::memcpy(o.comments, v.comments, 32);
  if (const int e = parse_spacing(v.spacing, &o.min_spacing); e != 0) return field = kSpacing, std::int16_t(e);
  std::memcpy(o.assigned_domicile, v.domicile, 8);
  o.frequency = v.frequency;
  o.weight = v.weight;
  // Clamped before narrowing: 70000 would otherwise wrap to 4464 in 16 bits, while here it becomes
  // 65000.
  o.volume = std::uint16_t(std::clamp<std::int32_t>(v.volume, 0, 65000));
  o.pieces = std::uint16_t(std::clamp<std::int32_t>(v.pieces, 0, 65000));
  o.pallets = v.pallets;

  LocationRecord buf;
  char from_zone[3], to_zone[3];
  // Pick-up times are local to the origin and delivery times to the destination. An unknown
  // location leaves blanks, but the location checks below refuse the order then.
  ord_location_time_zone(from_zone, o.origin, buf);
  ord_location_time_zone(to_zone, o.destination, buf);
  // Points into the copy, so a date filled in below becomes part of the resulting order and is
  // seen by the checks after it.
  struct Moment {
    std::int16_t* day;
    std::int16_t* minute;
    const char* zone;
    bool has_date() const { return *day != kFldNoDate; }
    bool has_time() const { return *minute != kFldNoTime; }
    bool complete() const { return has_date() && has_time(); }
  };
  Moment ps{&o.pickup_start_date, &o.pickup_start_time, from_zone};
  Moment pe{&o.pickup_end_date, &o.pickup_end_time, from_zone};
  Moment ds{&o.delivery_start_date, &o.delivery_start_time, to_zone};
  Moment de{&o.delivery_end_date, &o.delivery_end_time, to_zone};
  // Strictly later, so two equal moments count as in order.
  auto later = [](const Moment& a, const Moment& b) {
    return rec_time_compare_tz(*a.day, *a.minute, a.zone, *b.day, *b.minute, b.zone) > 0;
  };
  std::int16_t fail = 0;
  // The last call wins: it replaces the message and field of an earlier one. Checks that must not
  // do so test fail == 0 first.
  auto set = [&](std::int16_t m, int f) {
    fail = m;
    field = f;
  };

  // The first rule that fails decides the message. Blank places are tested before the lookup so
  // that they give kOrdNoLocation, not the lookup's own status. Pieces alone do not count as a
  // quantity.
  if (blank(o.origin, 8)) set(kOrdNoLocation, kOrigin);
  else if (blank(o.destination, 8)) set(kOrdNoLocation, kDest);
  else if (const std::int16_t e = check_location(o.origin, false); e != 0) set(e, kOrigin);
  else if (const std::int16_t e2 = check_location(o.destination, false); e2 != 0) set(e2, kDest);
  else if (std::memcmp(o.origin, o.destination, 8) == 0) set(kOrdSamePlaces, kDest);
  else if (o.weight == 0 && o.volume == 0 && o.pallets == 0) set(kOrdNoQuantity, kWeight);
  else if (const std::int16_t e3 = blank(o.assigned_domicile, 8) ? 0 : check_location(o.assigned_domicile, true); e3 != 0)
    set(e3, kDomicile);
  else if (ps.has_date() != ps.has_time()) set(kOrdNoDate, kPuStartDate);
  else if (ds.has_date() && !ds.has_time()) set(kOrdNoDate, kDlStartTime);
  else if (ds.has_time() && !ds.has_date()) {
    // A delivery start time without a date takes the pick-up start's day: pick-up 01/05/26 08:00
    // and delivery 09:00 gives 01/05/26 09:00.
    if (ps.has_date()) *ds.day = *ps.day;
    else set(kOrdNoDate, kDlStartDate);
  }
  // Comes after the date was filled in, so a borrowed day is checked too: in one time zone,
  // pick-up at 10:00 and a lone delivery time of 09:00 is refused.
  if (fail == 0 && ps.complete() && ds.complete() && later(ps, ds)) set(kOrdOutOfOrder, kDlStartDate);
  if (fail == 0 && pe.has_date() && !pe.has_time()) {
    set(kOrdNoDate, kPuEndTime);
  } else if (pe.has_time() && !pe.has_date()) {
    // May run after a failure; that does no harm, because the copy is dropped then.
    if (ps.has_date()) *pe.day = *ps.day;
    else if (fail == 0) set(kOrdNoDate, kPuEndDate);
  }
  // Set when the pick-up ends before it starts. The delivery end is then left alone, so that its
  // own messages cannot replace this one.
  bool step8 = false;
  if (fail == 0 && ps.complete() && pe.complete() && later(ps, pe)) set(kOrdOutOfOrder, kPuEndDate), step8 = true;
  if (!step8) {
    if (de.has_date() && !de.has_time()) {
      set(kOrdNoDate, kDlEndTime);
    } else if (de.has_time() && !de.has_date()) {
      // The later day of the delivery start and the pick-up end (a missing date is the
      // earliest), else the pick-up start's.
      auto day_of = [](std::int16_t d) { return d == kFldNoDate ? INT32_MIN : std::int32_t(d); };
      // A missing date ranks below every real day. With a delivery start on January 5 and a
      // pick-up end on January 7 the result is January 7; with both missing it stays kFldNoDate
      // and the next line tries the pick-up start.
      std::int16_t day = std::int16_t(day_of(*ds.day) >= day_of(*pe.day) ? *ds.day : *pe.day);
      if (day == kFldNoDate) day = *ps.day;
      if (day == kFldNoDate) set(kOrdNoQuantity, kDlEndDate);
      else *de.day = day;
    }
  }
  // The delivery end must not lie before any other complete point; incomplete ones are skipped,
  // and one violation is enough.
  if (fail == 0 && de.complete()) {
    for (const Moment* m : {&ps, &pe, &ds})
      if (m->complete() && later(*m, de)) {
        set(kOrdOutOfOrder, kDlEndDate);
        break;
      }
  }
  if (fail != 0) return fail;
  // The single place where the caller's order changes, reached when no check has failed.
  order = o;
  return 0;
}

void ord_location_time_zone(char zone[3], const char* id8, LocationRecord& buffer) {
  // Blanked first, so a failed lookup needs no further handling. The zone has no terminator.
  std::memset(zone, ' ', 3);
  char id[8];
  std::memcpy(id, id8, 8);
  if (loc_find(id, buffer) == 0) std::memcpy(zone, buffer.time_zone, 3);
}

OrdFormPtr ord_order_form(OrdFormPtr of, OrderRecord& order, int& exit_code, int& changed, bool route_mode) {
  changed = 0;
  if (!of) of = ord_order_form_build(order, route_mode);
  if (!of) {
    // A form that cannot be built looks like Cancel to the caller: code 0, null and an untouched
    // order.
    exit_code = 0;
    return nullptr;
  }
  // Repeated on every call because a kept form can be run in a different mode from the last one.
  set_mode(*of, route_mode);
  // Rebuilt for each run, so a kept form does not go on offering an old list.
  ord_order_class_list(of->class_list);
  kit::Form& f = *of->form;
  f.field(kClass).data[1] = of->class_list;
  bool failed = false, destroy = false;
  int code = 0;
  for (;;) {
    // After a refusal the reload is skipped; it would overwrite the user's text with the record's
    // values.
    if (!failed) {
      ord_record_to_form(*of, order);
      kit::form_load_all(f);
    }
    failed = false;
    code = kit::form_run(f);
    if (code != 0) {
      kit::form_store_all(f);
      // Must be compared before ord_form_to_record, which overwrites the order's destination on
      // success.
      const bool dest_changed = std::memcmp(of->v.dest, order.destination, 8) != 0;
      int field = -1;
      const std::int16_t msg = ord_form_to_record(*of, order, field);
      if (msg != 0) {
        dlg_message_number(msg);
        // Puts the cursor on the field to correct when the form runs again.
        if (field >= 0) f.current = field;
        failed = true;
        continue;
      }
      // Set only once the order is accepted, and never cleared again within this call, even if the
      // loop goes round once more.
      if (dest_changed) changed = 1;
    }
    // With a code that does not end the run, the next round reloads the form from the order just
    // accepted.
    if (ord_order_form_done(code, destroy)) break;
  }
  exit_code = code;
  // The form is closed here and freed when the owning pointer goes out of scope; otherwise it is
  // just hidden and handed back for the next call.
  if (destroy) {
    kit::form_close(f);
    return nullptr;
  }
  kit::form_hide(f);
  return of;
}
