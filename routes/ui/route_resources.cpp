/*
 * Edits a route's tractor, drivers, comment and trailers as plain texts in a form.
 * rte_resources_load turns the route into texts and rte_resources_store turns them back, using the
 * texts as last shown to tell which stop numbers were altered. rte_resources repeats load and run,
 * and its leave check stores the rows before the form may end. A stop is known by its slot in the
 * route, its position in visiting order, or its number among the "S " stops, and the helpers
 * convert between these. The page object belongs to the editor and outlives a call that ends with
 * Next, Prev or a new ID.
 */
#include "routes/ui/route_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kit/fields.h"
#include "platform/display/keys.h"
#include "platform/kit/form.h"
#include "platform/kit/screen.h"
#include "routes/route_services.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"

namespace {

constexpr int kHelp = 107;

// The clamp keeps every loop over positions within the sequence even when the stored count is out
// of range.
int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// A NUL counts as blank as well as a space.
bool blank(const char* text, int n) {
  return std::all_of(text, text + n, [](char c) { return c == ' ' || c == '\0'; });
}

// Place of a slot in the regular-stop list, -1 when it is not there.
int place_of(const RteRegularStops& regular, std::uint8_t slot) {
  for (int i = 0; i < regular.count; ++i)
    if (regular.slot[i] == slot) return i;
  return -1;
}

// Position among all stops, pseudo-stops included: on a route D, A, layover, B, D the slot of B
// gives 3 here but 2 in place_of. A slot outside the sequence gives -1.
int position_of(const RouteRecord& r, std::uint8_t slot) {
  const int n = stops_of(r);
  for (int p = 0; p < n; ++p)
    if (rte_slot_at(r, p) == slot) return p;
  return -1;
}

// Writes exactly two characters and no terminator. The clamp keeps the number to two digits: 7
// becomes "07", 120 becomes "99".
void two_digits(int n, char* out2) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", std::clamp(n, 0, 99));
  out2[0] = buf[0];
  out2[1] = buf[1];
}

void location_of(const RouteRecord& r, std::uint8_t slot, char* out8) {
  // The range is tested first, so a slot number past the end never indexes the stops; such a slot,
  // or one not in use, shows eight blanks.
  if (slot < kRouteStops && rte_slot_in_use(static_cast<std::uint8_t>(r.stops[slot].location[0])))
    std::memcpy(out8, r.stops[slot].location, 8);
  else
    std::memset(out8, ' ', 8);
}

std::uint8_t first_slot(const RouteRecord& r) { return rte_slot_at(r, 0); }
std::uint8_t last_slot(const RouteRecord& r) { return rte_slot_at(r, stops_of(r) - 1); }

// A blank number, one beginning with `letter`, or a lone "0" names the route's end.
bool names_end(const char* text2, char letter) {
  if (blank(text2, 2) || text2[0] == letter) return true;
  // A zero followed by another digit is a number and not an end: "00" goes on to parse_stop and
  // names regular stop 0.
  return text2[0] == '0' && (text2[1] == ' ' || text2[1] == '\0');
}

// The slot a typed stop number names: 0, or the parser's message.
int parse_stop(const char* text2, const RteRegularStops& regular, std::uint8_t& slot) {
  // The copy has no terminator; the length 2 is passed along with it.
  char buf[2] = {text2[0], text2[1]};
  std::int16_t n = 0;
  if (const int st = fld_parse_fixed16(buf, 2, &n, 0, regular.count - 1, 0); st != 0) return st;
  // Guards the index whatever the parser let through; with no regular stops even 0 is refused.
  if (n < 0 || n >= regular.count) return kFldErrAboveMaximum;
  slot = regular.slot[n];
  return 0;
}

}  // namespace

void rte_regular_stops(const RouteRecord& route, RteRegularStops& out) {
  std::memset(out.slot, 0xFF, sizeof out.slot);
  out.count = 0;
  const int n = stops_of(route);
  for (int p = 0; p < n; ++p) {
    const std::uint8_t s = rte_slot_at(route, p);
    // The free marker is tested first so that it is never used as an index into the stops.
    if (s == kRteFree || !rte_stop_is(route.stops[s], "S ")) continue;
    out.slot[out.count++] = s;
  }
}

void rte_resources_load(const RouteRecord& r, RteResourcesRows& rows) {
  // Everything starts blank, which is what an unused trailer's row keeps when the loop below skips
  // it.
  std::memset(&rows, ' ', sizeof rows);
  rte_display_id(r, rows.id);
  rte_page_date_time(r, rows.date, rows.time);
  std::memcpy(rows.tractor, r.tractor, 6);
  std::memcpy(rows.driver1, r.driver1, 10);
  std::memcpy(rows.driver2, r.driver2, 10);
  std::memcpy(rows.comment, r.comment, 32);
  RteRegularStops regular;
  rte_regular_stops(r, regular);
  const std::uint8_t last = last_slot(r);
  for (int i = 0; i < kRouteTrailers; ++i) {
    const RouteTrailerSlot& t = r.trailers[i];
    RteResourcesRows::Trailer& row = rows.trailers[i];
    if (static_cast<std::uint8_t>(t.trailer_id[0]) == 0xFF) continue;
    std::memcpy(row.id, t.trailer_id, 6);
    const int hook = place_of(regular, t.hook_slot);
    // DI stands for the first regular stop and also for a hook slot that is no regular stop (-1).
    // The stored slot is not lost by this, because the store keeps it while the text is unchanged.
    if (hook <= 0) std::memcpy(row.hook, "DI", 2);
    else two_digits(hook, row.hook);
    location_of(r, t.hook_slot, row.hook_location);
    // Tested before the numbers, so the last stop of a four-stop route reads RE and not 03. The
    // free test keeps an unset drop slot from matching a route without a last stop.
    if (t.drop_slot == last && last != kRteFree) {
      std::memcpy(row.drop, "RE", 2);
    } else if (const int drop = place_of(regular, t.drop_slot); drop >= 0) {
      two_digits(drop, row.drop);
    } else {
      // Dropped at no regular stop (a pseudo-stop, or a slot left out of the sequence): shown as
      // such, and kept as it is unless the dispatcher types a stop.
      std::memcpy(row.drop, "--", 2);
    }
    location_of(r, t.drop_slot, row.drop_location);
  }
}

RteResourcesError rte_resources_store(const RteResourcesRows& rows, const RteResourcesRows& loaded, RouteRecord& r) {
  // These four fields are stored before any trailer row is checked, so they stay stored when a row
  // is refused.
  std::memcpy(r.tractor, rows.tractor, 6);
  std::memcpy(r.driver1, rows.driver1, 10);
  std::memcpy(r.driver2, rows.driver2, 10);
  std::memcpy(r.comment, rows.comment, 32);
  RteRegularStops regular;
  rte_regular_stops(r, regular);
  RteResourcesError e;
  for (int i = 0; i < kRouteTrailers; ++i) {
    const RteResourcesRows::Trailer& row = rows.trailers[i];
    const RteResourcesRows::Trailer& was = loaded.trailers[i];
    RouteTrailerSlot& t = r.trailers[i];
    e.row = i;
    if (blank(row.id, 6)) {
      // Removing a trailer takes clearing all three texts: with the ID gone but DI or RE still
      // standing in the row, the store is refused.
      if (!blank(row.hook, 2)) {
        e.message = kRteMsgTrailerNoId;
        e.column = RteResourcesColumn::Id;
        return e;
      }
      if (!blank(row.drop, 2)) {
        e.message = kRteMsgTrailerNoId;
        e.column = RteResourcesColumn::Id;
        return e;
      }
      // All bytes 0xFF is the free form; the load and the in-use test below recognise it by the
      // first byte of the ID.
      std::memset(&t, 0xFF, sizeof t);
      continue;
    }
    const bool in_use = static_cast<std::uint8_t>(t.trailer_id[0]) != 0xFF;
    std::uint8_t hook = t.hook_slot, drop = t.drop_slot;
    // A number left as it was shown keeps the slot it stands for.
    if (!in_use || std::memcmp(row.hook, was.hook, 2) != 0) {
      if (names_end(row.hook, 'D')) {
        hook = first_slot(r);
      } else if (const int st = parse_stop(row.hook, regular, hook); st != 0) {
        e.message = std::int16_t(st);
        e.column = RteResourcesColumn::Hook;
        return e;
      }
    }
    if (!in_use || std::memcmp(row.drop, was.drop, 2) != 0) {
      if (names_end(row.drop, 'R')) {
        drop = last_slot(r);
      } else if (const int st = parse_stop(row.drop, regular, drop); st != 0) {
        e.message = std::int16_t(st);
        e.column = RteResourcesColumn::Drop;
        return e;
      }
    }
    // A trailer cannot leave the route before it joins it.
    const int hook_at = position_of(r, hook), drop_at = position_of(r, drop);
    // Positions are compared, not slot numbers, since slots need not lie in visiting order.
    // Hooking at 02 and dropping at 01 in the D, A, layover, B, D route means positions 3 and 1,
    // which is refused. Equal positions pass, and a slot outside the sequence (-1) skips the test.
    if (hook_at >= 0 && drop_at >= 0 && hook_at > drop_at) {
      e.message = kRteMsgDropBeforeHook;
      e.column = RteResourcesColumn::Drop;
      return e;
    }
    // Reached only after every check on the row, so a refused row leaves its trailer as it was.
    std::memcpy(t.trailer_id, row.id, 6);
    t.hook_slot = hook;
    t.drop_slot = drop;
  }
  return RteResourcesError{};
}

namespace {

// Maps the Alt keys to page exit codes and passes any other code through unchanged.
int page_code(int x) {
  switch (x) {
    case 0x1F00: return kRteToStops;   // Alt-S
    case 0x1800: return kRteToOrders;  // Alt-O
    case 0x2E00: return kRteToActual;  // Alt-C
    case 0x3100: return kRteNext;      // Alt-N
    case 0x2F00: return kRtePrev;      // Alt-V
    default: return x;
  }
}

// The fields are bound to addresses inside p.rows, so the page must stay where it is for as long
// as its form exists. The order in which fields are added also matters, because the trailer fields
// are found by number further down.
bool build(RteResourcesPage& p) {
  p.form.reset(frm_menu_new());
  FormRecord* r = p.form.get();
  if (!r) return false;
  RteResourcesRows& v = p.rows;
  bool ok = frm_printf(r, "@p[1,1]Route ID@p[1,42]Tractor@p[2,1]Dispatch Date/Time@p[2,42]Driver 1") &&
            frm_printf(r, "@p[3,42]Driver 2@p[4,0] Comment ") &&
            frm_printf(r, "@p[6,0]@[22,\304]Hook Location@[4,\304]Drop Location@[12,\304]") &&
            frm_printf(r, "@p[7,0]      Trailer ID      Stop#   ID       Stop#   ID") &&
            frm_printf(r, "@p[1,21]@f{nowrite}d2[######]", v.id, &kit::select_field, "Click to Select a new ID", "302") &&
            frm_printf(r, "@p[1,52]@fd3[######]", v.tractor, &kit::string_field, "", nullptr, "U") &&
            frm_printf(r, "@p[2,21]@fp[##/##/##]", v.date, &kit::digits_field) &&
            frm_printf(r, "@p[2,30]@fp[##:##]", v.time, &kit::digits_field) &&
            frm_printf(r, "@p[2,52]@fd3[##########]", v.driver1, &kit::string_field, "", nullptr, "U") &&
            frm_printf(r, "@p[3,52]@fd3[##########]", v.driver2, &kit::string_field, "", nullptr, "U") &&
            frm_printf(r, "@p[4,9]@fd3[################################]", v.comment, &kit::string_field, "", nullptr,
                       "U");
  for (int i = 0; ok && i < kRouteTrailers; ++i) {
    RteResourcesRows::Trailer& t = v.trailers[i];
    const std::int16_t row = std::int16_t(8 + i);
    ok = frm_printf(r, "@p[%d,8]@fd3[######]", row, t.id, &kit::string_field, "", nullptr, "U") &&
         frm_printf(r, "@p[%d,23]@fd3[##]", row, t.hook, &kit::string_field, "", nullptr, "U") &&
         frm_printf(r, "@p[%d,27]@fp[########]", row, t.hook_location, &kit::string_field) &&
         frm_printf(r, "@p[%d,40]@fd3[##]", row, t.drop, &kit::string_field, "", nullptr, "U") &&
         frm_printf(r, "@p[%d,44]@fp[########]", row, t.drop_location, &kit::string_field);
  }
  ok = ok && rte_page_button(r, 15, 1, "   OK   ", -1, "Save Changes and Exit", "1") &&
       rte_page_button(r, 15, 10, "  Next  ", 2, "Display the Next ID", "210") &&
       rte_page_button(r, 15, 19, "  Prev  ", 5, "Display the Previous ID", "212") &&
       rte_page_button(r, 15, 28, "  Stops ", 2, "Access Route Stop Summary", "40") &&
       rte_page_button(r, 15, 37, " Orders ", 1, "Access Route Order Summary", "41") &&
       rte_page_button(r, 15, 46, " Actual ", 2, "Access Actual Trip Info", "42") &&
       rte_page_button(r, 15, 55, " Cancel ", -1, "Exit Without Saving", "0");
  // The half-built form is dropped so that the next call finds none and builds again.
  if (!ok) {
    p.form.reset();
    return false;
  }
  frm_menu_end(r);
  dlg_setup_popup(*r, " Resources ", 16, 64, kHelp);
  p.id_field = r->find("nowrite");
  // The fields in description order: ID, tractor, date, time, drivers, comment, then five per
  // trailer row.
  constexpr int kFirstTrailerField = 7;
  const std::uint8_t window = r->c_window;
  for (int i = 0; i < kRouteTrailers; ++i) {
    // Five fields per row: row 0 has ID 7, hook 8, hook location 9, drop 10 and drop location 11,
    // and row 1 starts at 12. The three numbers kept follow the order of RteResourcesColumn, which
    // indexes them when a store is refused. A field added ahead of the trailers shifts them all.
    const int base = kFirstTrailerField + 5 * i;
    p.trailer_fields[std::size_t(i)] = {base, base + 1, base + 3};
    // The location IDs read as labels.
    for (int f : {base + 2, base + 4}) {
      kit::Field& fl = r->field(f);
      fl.own_colours = true;
      fl.colour = fl.colour_current = window;
    }
  }
  r->special_keys = [id = p.id_field](kit::Form& form, std::uint16_t k) -> int {
    // Enter on the route ID ends the page with kRteNewId; every other key goes to the common
    // handler.
    if (k == key::Enter && form.current == id) {
      kit::form_end(form, kRteNewId);
      return 1;
    }
    return dlg_common_keys(form, k);
  };
  return true;
}

}  // namespace

int rte_resources(RteEditor& ed) {
  if (!ed.resources_page) ed.resources_page = std::make_unique<RteResourcesPage>();
  RteResourcesPage& p = *ed.resources_page;
  if (!p.form && !build(p)) return kRteExitCancel;
  // Every exit but Esc and Cancel stores the rows first; a refusal keeps the form running with
  // the typed texts, the cursor on the row that failed and the message in the border.
  RouteRecord* route = &ed.work;
  // Set on each call and cleared after the loop, as it refers to this page and the editor's
  // working copy. Returning 0 lets the form end, 1 keeps it running.
  p.form->leave_check = [&p, route](kit::Form& form, int code) -> int {
    if (code == kRteExitCancel) return 0;
    // Brings the typed texts into p.rows, which the store reads next.
    kit::form_store_all(form);
    const RteResourcesError e = rte_resources_store(p.rows, p.loaded, *route);
    if (e.message == 0) return 0;
    const auto& f = p.trailer_fields[std::size_t(std::clamp(e.row, 0, kRouteTrailers - 1))];
    kit::form_goto(form, f[std::size_t(e.column)]);
    kit::tone(800, 100);
    dlg_field_message(form, e.message);
    return 1;
  };
  int x = 0;
  bool first = true;
  for (bool done = false; !done;) {
    // Each round reloads from the working copy, which the leave check has just updated. A code
    // that does not end the page therefore shows the texts in standard form, such as a blank hook
    // coming back as DI.
    rte_resources_load(ed.work, p.rows);
    p.loaded = p.rows;
    kit::form_load_all(*p.form);
    p.form->field(p.id_field).set_value(std::string(p.rows.id, 6));
    // Only the first round moves the cursor to the ID; later rounds leave it where it was.
    if (first) p.form->current = p.id_field;
    first = false;
    x = page_code(kit::form_run(*p.form));
    switch (x) {
      case kRteExitCancel:
      case kRteExitOk:
      case kRteToStops:
      case kRteToOrders:
      case kRteToActual:
      case kRteNext:
      case kRtePrev:
      case kRteNewId:
        done = true;
        break;
      default:
        break;
    }
  }
  // Cleared before the page can be destroyed below, because the check holds a reference to it.
  p.form->leave_check = nullptr;
  // The codes not listed are Next, Prev and the new ID: their form is only hidden, and the next
  // call reuses it.
  if (x == kRteExitCancel || x == kRteExitOk || x == kRteToStops || x == kRteToOrders || x == kRteToActual) {
    rte_resources_close(ed);
  } else {
    kit::form_hide(*p.form);
  }
  return x;
}

// Does nothing when the page is already gone, so a second call is harmless. The form is closed
// before the page that holds its field texts is freed.
void rte_resources_close(RteEditor& ed) {
  if (!ed.resources_page) return;
  if (ed.resources_page->form) kit::form_close(*ed.resources_page->form);
  ed.resources_page.reset();
}
