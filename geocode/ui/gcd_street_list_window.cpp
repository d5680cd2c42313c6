// The street " Address List ": the streets of the state's street index, narrowed by Find and
// Mark, from which the user takes a segment's midpoint or the city's point for a location.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "geocode/gcd_locate.h"
#include "geocode/gcd_street_list.h"
#include "geocode/ui/gcd_address_list.h"
#include "geocode/ui/gcd_geocode.h"
#include "geocode/ui/gcd_view.h"
#include "locations/loc_record.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"
#include "shell/lst_window.h"
#include "shell/mrk_list.h"

namespace {

constexpr int kHelp = 113, kFindHelp = 114, kMarkHelp = 115;
constexpr int kRows = kListRows;
// Rows are built 80 wide but shown 77 wide; the last text, the longitude, ends at column 71, so
// what is cut off is blank.
constexpr int kRowWidth = 77;
// These must agree with the number strings given to the buttons in gcd_street_address_list and
// mark_dialog ("1", "303", "205", "207", "209"), because form_run hands the number back and the
// switch compares it with these.
constexpr int kOk = 1, kCity = 303, kFind = 205, kGoto = 207, kMark = 209, kRowOpen = 304, kTab = 300;

struct StreetList : GcdListPage {
  LocationRecord* location = nullptr;
  StreetIndexCursor cursor;
  StreetRecord current;  // the next street to show
  StreetRecord top;      // the street on the page's first row
  StreetRecord first;    // the first street of the index
  bool at_end = false;   // the last page ran to the end of the index
  std::int32_t city_lat = 0, city_lon = 0;  // west negative, as the header shows it
  // The text on screen is also the source of a chosen position: take_row reads latitude and
  // longitude back from it.
  char rows[kRows][80];
};

// A null user pointer stays null through both casts, which page relies on when it tests the
// result.
StreetList* of(kit::Form& f) { return static_cast<StreetList*>(static_cast<GcdListPage*>(f.user)); }

// Copies without a terminator or a bounds check, so callers must keep at + n within the 80
// characters of the row.
void put(char* row, int at, const char* text, int n) { std::memcpy(row + at, text, static_cast<std::size_t>(n)); }

// The last six digits of a house number, right-aligned.
std::string last_six(const char* number10) {
  // The number is a fixed field without a terminator, so the length is given here. Trimming turns
  // an all-blank number into an empty string, which the row text takes as a missing end of the
  // range; "1234567" becomes "234567".
  std::string s(number10, kHouseNumberLength);
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.size() > 6 ? s.substr(s.size() - 6) : s;
}

}  // namespace

// Builds the fixed 80-column row: range in 0-12, name from 14, directions at 35 and 38, type at
// 41, zip at 46, latitude at 52, longitude at 62. The row has no terminator. take_row depends on
// the last two columns, so a change of layout must be made in both places.
void gcd_street_row_text(const StreetRecord& r, char* row80) {
  std::memset(row80, ' ', 80);
  char low[kHouseNumberLength], high[kHouseNumberLength];
  gcd_block_range(r, low, high);
  std::string range = last_six(low);
  const std::string hi = last_six(high);
  // Equal ends are shown once and a missing end leaves the other alone: 100 and 198 give
  // "100-198", 100 and blank give "100".
  if (hi != range) range = range.empty() ? hi : hi.empty() ? range : range + "-" + hi;
  if (range.size() > 13) range = range.substr(range.size() - 13);
  // Right-aligned to end at column 12: "100-198" is seven characters and starts at column 6. Two
  // six-digit ends and the dash take exactly the 13 columns.
  put(row80, 13 - static_cast<int>(range.size()), range.data(), static_cast<int>(range.size()));
  put(row80, 14, r.name_text, kStreetNameLength);
  char word[10];
  // Code 0 stands for no word, and a code the lookup cannot resolve is treated alike: the columns
  // keep their blanks.
  if (r.prefix_dir != 0 && gcd_street_word(r.prefix_dir, word, 2) != 0) put(row80, 35, word, 2);
  if (r.suffix_dir != 0 && gcd_street_word(r.suffix_dir, word, 2) != 0) put(row80, 38, word, 2);
  if (r.street_type != 0 && gcd_street_word(r.street_type, word, 4) != 0) put(row80, 41, word, 4);
  char zip[kZipTextLength];
  gcd_zip_text(r.zip_a, zip);
  put(row80, 46, zip, kZipTextLength);
  std::int32_t lat = 0, lon = 0;
  gcd_segment_midpoint(r, lat, lon);
  char lat10[11] = {}, lon10[11] = {};
  fld_format_latlong(lat, lon, lat10, lon10);
  put(row80, 52, lat10, 10);
  put(row80, 62, lon10, 10);
}

namespace {

// The list rows are the form's first fields, so the row number serves as the field index. Before
// the form has been painted only the field is changed, and the first paint shows it.
void show_row(kit::Form& f, int row, const char* text, bool enabled) {
  kit::Field& fl = f.field(row);
  fl.text.assign(text, kRowWidth);
  fl.protect = !enabled;
  if (f.painted) kit::form_paint_field(f, row);
}

void finish_page(kit::Form& f, StreetList& s, int filled) {
  // An empty page changes nothing: the rows and the shown count stay as they were, and keys typed
  // ahead are dropped so that a held key does not go on asking.
  if (filled == 0) {
    display::flush_keys();
    return;
  }
  char blank[80];
  std::memset(blank, ' ', sizeof blank);
  for (int r = 0; r < kRows; ++r) {
    if (r < filled) show_row(f, r, s.rows[r], true);
    else show_row(f, r, blank, false);
  }
  s.shown = filled;
  // If the cursor stood on a row that is now blank and protected, it moves to the last filled one.
  // The buttons have field numbers from kRows up and are left alone.
  if (f.current >= filled && f.current < kRows) kit::form_goto(f, filled - 1);
}

// Fills the page onward from the current street.
void gcd_street_list_next_page(kit::Form& f, StreetList& s) {
  MarkCriteria& m = gcd_street_list_state().criteria;
  // Once the end is reached this does nothing until at_end is cleared, so a caller that
  // repositions the list must clear the flag before calling.
  if (s.at_end) {
    display::flush_keys();
    return;
  }
  int filled = 0;
  if (m.name_count == 0) {
    s.top = s.current;
    // Here current is the next street not yet shown. It is written first and the following one
    // read afterwards, so after a full page it already holds the first street of the next page.
    while (filled < kRows) {
      gcd_street_row_text(s.current, s.rows[filled++]);
      if (gcd_street_cursor(s.cursor, kIndexNext, s.current) != kIndexDone) {
        s.at_end = true;
        break;
      }
    }
    finish_page(f, s, filled);
    return;
  }
  // Each marked page puts its first street on the page stack. With no room left the page is
  // refused before anything is read, and the message number waits in app_status for the window's
  // loop.
  if (m.page_top >= kPageStackMax - 1) {
    app_status() = kMsgPageStackFull;
    return;
  }
  char name[kStreetNameLength + 1] = {};
  std::int16_t found = 0;
  gcd_criteria_names(' ', name, found);
  // A merge of the criterion names with the index, both moving forward. With names ELM and OAK and
  // the index at MAIN, ELM lies behind and is passed, then OAK lies ahead and the index jumps
  // there without reading the streets between.
  while (found && filled < kRows) {
    const int cmp = gcd_wild_compare(name, s.current.name_key, kStreetNameLength);
    if (cmp < 0) {
      gcd_criteria_names('n', name, found);
      continue;
    }
    if (cmp > 0) {
      // On to the first street the name can agree with; a name no street reaches is passed.
      StreetRecord at;
      gcd_clear_street_record(at);
      std::memcpy(at.name_key, name, kStreetNameLength);
      if (gcd_street_cursor(s.cursor, kIndexFindFrom, at) != kIndexDone) {
        s.at_end = true;
        break;
      }
      // A lookup that lands on the street already current has made no progress, and one that lands
      // short of the name cannot match it. Without moving to the next name the loop would repeat
      // the same lookup endlessly.
      if (std::memcmp(&at, &s.current, sizeof at) == 0 ||
          gcd_wild_compare(name, at.name_key, kStreetNameLength) > 0) {
        gcd_criteria_names('n', name, found);
      }
      s.current = at;
      continue;
    }
    // Agreement with a name is not enough; the street must also pass the full criteria test before
    // it takes a row.
    if (gcd_meets_criteria(s.current)) {
      if (filled == 0) {
        s.top = s.current;
        gcd_page_stack_push(s.current, gcd_street_list_state().cursor.duplicates);
      }
      gcd_street_row_text(s.current, s.rows[filled++]);
    }
    if (gcd_street_cursor(s.cursor, kIndexNext, s.current) != kIndexDone) {
      s.at_end = true;
      break;
    }
  }
  finish_page(f, s, filled);
}

void gcd_street_list_prev_page(kit::Form& f, StreetList& s) {
  MarkCriteria& m = gcd_street_list_state().criteria;
  if (m.name_count == 0) {
    if (std::memcmp(&s.top, &s.first, sizeof s.top) == 0) {
      display::flush_keys();
      return;
    }
    s.current = s.top;
    // Steps from the index position to the start of the page before. After a full page the index
    // stands one past the last row; at the end it stands on the last row, one step less. With 10
    // rows to a page and 4 shown at the end, 9 + 4 = 13 steps back from the fourth street reach
    // the tenth before the top.
    const int back = (s.at_end ? kRows - 1 : kRows) + s.shown;
    s.at_end = false;
    gcd_street_cursor(s.cursor, -back, s.current);
    gcd_street_list_next_page(f, s);
    return;
  }
  // Entry 0 is the first marked page, so there is nothing before it to return to.
  if (m.page_top < 1) {
    display::flush_keys();
    return;
  }
  // The stack gives back the street that began the earlier page. The criterion names are then
  // moved to that street's name, since the next fill merges from wherever the names stand.
  gcd_page_stack_pop(s.cursor, s.current, 'p');
  char name[kStreetNameLength + 1] = {};
  std::memcpy(name, s.current.name_key, kStreetNameLength);
  std::int16_t found = 0;
  gcd_criteria_names('s', name, found);
  s.at_end = false;
  gcd_street_list_next_page(f, s);
}

void page(kit::Form& f, bool down) {
  StreetList* s = of(f);
  if (s == nullptr) return;
  if (down) {
    gcd_street_list_next_page(f, *s);
    if (f.current >= s->shown && f.current < kRows && s->shown > 0) kit::form_goto(f, s->shown - 1);
  } else {
    gcd_street_list_prev_page(f, *s);
  }
  kit::form_paint(f);
}

// The list restarts at the first street of the index.
void restart(kit::Form& f, StreetList& s) {
  // Sets both the index position and the current street. The page stack is not touched, so with
  // marks on the caller empties it first.
  gcd_street_first(s.cursor, s.current);
  s.at_end = false;
  gcd_street_list_next_page(f, s);
}

// The keys of the rows and scroll marks.
int gcd_street_list_keys(kit::Form& f, std::uint16_t k) { return gcd_list_row_keys(f, k); }

// The selected row's position read back into the location; false when no row is selected.
bool take_row(StreetList& s, LocationRecord& loc) {
  const int row = s.taken_row();
  if (row < 0) return false;
  char lat[11] = {}, lon[11] = {};
  std::memcpy(lat, s.rows[row] + 52, 10);
  std::memcpy(lon, s.rows[row] + 62, 10);
  std::int32_t la = 0, lo = 0;
  // Both values are parsed into locals first, so text that does not parse leaves the location
  // unchanged.
  if (fld_parse_latlong_pair(lat, lon, &la, &lo) != 0) return false;
  loc.latitude = la;
  loc.longitude = lo;
  return true;
}

void find_dialog(kit::Form& list, StreetList& s) {
  char typed[21];
  std::memset(typed, ' ', 20);
  typed[20] = '\0';
  FormPtr f(frm_menu_new());
  if (!f) return;
  if (!frm_printf(f.get(), "\n\n  Enter a street name") ||
      !frm_printf(f.get(), "@p[2,22]@fd3[@[20,#]]", typed, &kit::string_field, nullptr, nullptr, "U<_") ||
      !frm_printf(f.get(), "@p[5,5]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(f.get(), "@p[5,31]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, " Find ", 6, 44, kFindHelp);
  f->special_keys = dlg_common_keys;
  const int r = kit::form_run(*f);
  kit::form_close(*f);
  if (r != 1) return;
  std::int16_t error = 0;
  // The search works on a copy, so a name that is not found leaves the list's current street as it
  // was.
  StreetRecord current = s.current;
  gcd_street_find(typed, "                     ", s.cursor, current, error);
  if (error != 0) {
    app_status() = error;
    return;
  }
  s.current = current;
  s.at_end = false;
  gcd_street_list_next_page(list, s);
  if (s.shown > 0) kit::form_goto(list, 0);
}

void mark_dialog(kit::Form& list, StreetList& s) {
  char field[12], text[21];
  std::memset(field, ' ', 11);
  field[11] = '\0';
  std::memset(text, ' ', 20);
  text[20] = '\0';
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  if (!frm_printf(r, "@p[1,2]Mark Field@p[2,2]Mark Criteria") ||
      !frm_printf(r, "@p[1,16]@fd2[@[11,#]]", field, &PickListField, "Press Any Key For A List",
                  "Block Range,Street Name,Zip Code") ||
      !frm_printf(r, "@p[2,16]@fd3[@[20,#]]", text, &kit::string_field, nullptr, nullptr, "U<_") ||
      !frm_printf(r, "@p[5,3]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") ||
      !frm_printf(r, "@p[5,14]@fd2[ Mark Off ]", nullptr, &dlg_button_class, "Switch the marks off", "209") ||
      !frm_printf(r, "@p[5,27]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Mark ", 6, 38, kMarkHelp);
  r->special_keys = dlg_common_keys;
  const int code = kit::form_run(*r);
  kit::form_close(*r);
  if (code != 1 && code != kMark) return;
  char criterion[5] = "    ";
  if (code == kMark) {
    std::memcpy(criterion, "OFF ", 4);
  } else if (field[0] != ' ' && text[0] != ' ') {
    // The first letter of the picked field selects the criterion: "Street Name" gives "SN  ",
    // "Block Range" gives "BR  ", and what is left is the zip code, "ZI  ". If either field is
    // blank the criterion stays blank.
    criterion[0] = field[0] == 'B' ? 'B' : field[0] == 'S' ? 'S' : 'Z';
    criterion[1] = field[0] == 'B' ? 'R' : field[0] == 'S' ? 'N' : 'I';
  }
  std::int16_t error = 0;
  gcd_add_criterion(criterion, text, error);
  if (error != 0) return;
  MarkCriteria& m = gcd_street_list_state().criteria;
  // Read at once, because withdrawing the criterion later needs to know which one this dialog
  // added.
  const char added = m.last_added;
  std::int16_t found = 0;
  char name[kStreetNameLength + 1] = {};
  gcd_criteria_names('f', name, found);
  // The stacked pages belong to the list as it was marked before. -1 means empty, so the first
  // page of the new list becomes entry 0.
  m.page_top = -1;
  restart(list, s);
  if (m.name_count > 0 && s.shown == 0) {
    if (added != 0) gcd_withdraw_criterion(added);
    gcd_criteria_names('f', name, found);
    m.page_top = -1;
    restart(list, s);
    app_status() = kMsgStreetNotFound;
  }
}

}  // namespace

// Returns the error number when the state's index cannot be opened, otherwise 0, also after
// Cancel. Whether a position was taken shows in the location itself, as plot_status 'B' for a
// street or 'C' for the city.
int gcd_street_address_list(LocationRecord& loc) {
  gcd_clear_criteria();
  auto s = std::make_unique<StreetList>();
  s->page = page;
  s->location = &loc;
  std::int16_t error = 0;
  gcd_open_street_map(loc.state, s->cursor, error);
  if (error != 0) {
    app_status() = error;
    return error;
  }
  // Every way out closes the index, a dialog that could not be built too.
  struct IndexCloser {
    // The closer is declared after s and so destroyed before it; the reference still points to a
    // live cursor when the index is closed.
    StreetIndexCursor& cursor;
    ~IndexCloser() {
      StreetRecord closing;
      gcd_street_index(cursor, kIndexClose, closing, 'd');
    }
  } closer{s->cursor};
  StreetRecord work;
  gcd_tokenize_address(loc.address[1], 32, work);
  {
    char zip[6] = {};
    std::memcpy(zip, loc.zip, 5);
    std::int32_t z = 0;
    work.zip_a = fld_parse_fixed(zip, 5, &z, 0, 99999, 0) == 0 ? z : 0;
  }
  // The city is looked up by name in the same index, and the start point of the record found
  // serves as the city's point. If there is none both values stay 0, which the City button takes
  // as no coordinates.
  StreetRecord city;
  gcd_clear_street_record(city);
  std::memcpy(city.name_text, loc.city, sizeof loc.city);
  gcd_normalize_street(city);
  if (gcd_street_index(s->cursor, kIndexFindExact, city, 'b') == kIndexDone) {
    s->city_lat = city.start_lat;
    s->city_lon = -city.start_lon;
  }
  gcd_street_first(s->cursor, s->first);
  // A copy is searched for, as the lookup may overwrite its record. When the location's own
  // address is in the index, the list opens narrowed to that street name; otherwise it opens
  // unmarked.
  StreetRecord probe = work;
  if (gcd_street_cursor(s->cursor, kIndexFindExact, probe) == kIndexDone) {
    char name[kStreetNameLength + 1] = {};
    std::memcpy(name, work.name_text, kStreetNameLength);
    std::int16_t ignored = 0;
    gcd_add_criterion("SN  ", name, ignored);
  }

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = gcd_list_frame(r, loc, s->city_lat, s->city_lon,
                           "@p[4,2]Street Address@p[4,46]Zip@p[4,54]Latitude@p[4,63]Longitude");
  const struct {
    int col;
    const char* text;
    // Index of the highlighted letter in the text, or -1 for none: 2 in "  City  " is the C, the
    // letter that Alt reaches in the loop below.
    int hot;
    const char* prompt;
    const char* code;
  } buttons[] = {{4, "   OK   ", -1, "Save Changes and Exit", "1"},
                 {16, "  City  ", 2, "Select City Lat/Long", "303"},
                 {28, "  Find  ", 2, "Display the Find window", "205"},
                 {40, "  Goto  ", 2, "View the selected address on the map", "207"},
                 {52, "  Mark  ", 2, "Display the Mark window", "209"},
                 {64, " Cancel ", -1, "Exit Without Saving", "0"}};
  for (const auto& b : buttons) {
    const std::string at = "@p[25," + std::to_string(b.col) + "]";
    ok = ok && (b.hot >= 0 ? frm_printf(r, (at + "@fh%dd2[%s]").c_str(), nullptr, &dlg_button_class, std::int16_t(b.hot),
                                        b.prompt, b.code, b.text)
                           : frm_printf(r, (at + "@fd2[%s]").c_str(), nullptr, &dlg_button_class, b.prompt, b.code,
                                        b.text));
  }
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Address List ", 26, 78, kHelp);
  gcd_list_attach(*r, *s, gcd_street_list_keys);
  restart(*r, *s);
  // The six buttons were added last, so the first of them, OK, is six from the end. Adding or
  // removing a button changes this number.
  const int ok_button = r->field_count() - 6;
  for (bool done = false; !done;) {
    int code = kit::form_run(*r);
    if (code == key::Alt('C')) code = kCity;
    else if (code == key::Alt('F')) code = kFind;
    else if (code == key::Alt('G')) code = kGoto;
    else if (code == key::Alt('M')) code = kMark;
    switch (code) {
      case kOk:
      case kRowOpen:
        // With no row selected OK does nothing and the window stays open.
        if (take_row(*s, loc)) {
          loc.plot_status = 'B';
          loc_attach_node(loc, env_state().auto_attach);
          done = true;
        }
        break;
      case kCity:
        // The city's point only when it has one: the location is not moved to 0,0.
        if (s->city_lat == 0 || s->city_lon == 0) {
          app_status() = kMsgCityNoCoordinates;
          break;
        }
        loc.latitude = s->city_lat;
        // Undoes the sign change made when the city was looked up.
        loc.longitude = -s->city_lon;
        loc.plot_status = 'C';
        loc_attach_node(loc, env_state().auto_attach);
        done = true;
        break;
      case kFind: find_dialog(*r, *s); break;
      case kGoto:
        gcd_list_goto(*r, loc, [](kit::Form& f, LocationRecord& l) { return take_row(*of(f), l); });
        break;
      case kMark: mark_dialog(*r, *s); break;
      case kTab: r->current = ok_button; break;
      case 0:
      case -1: done = true; break;
      default:
        if (code == key::Esc) done = true;
        break;
    }
    // Paging and the dialogs leave their message numbers in app_status. They are shown here in one
    // place and cleared, or the same message would return after the next key.
    if (app_status() != 0) {
      dlg_message_number(app_status());
      app_status() = 0;
    }
    if (!done) gcd_list_back_to_row(*r, *s, code);
  }
  kit::form_close(*r);
  return 0;
}
