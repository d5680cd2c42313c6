// The Information page of the location editor: name, address, contacts, time zone, the
// neighbourhood node and the coordinates, with geocoding and plotting by a click on the map.
#include <cctype>
#include <cstring>
#include <string>

#include "locations/ctb_table.h"
#include "locations/loc_record.h"
#include "locations/loc_state.h"
#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "locations/ui/ui_text.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/net_invalidate.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"
#include "shell/msg_library.h"

namespace {

using loc_page::blank;
using loc_page::bytes;

// Runs the page as a loop: the working record is loaded into the form's buffer, the form runs, and
// unless it ended with code 0 its values go back into the record before the exit code is acted on.
// Geocoding, plotting and a refused move to the domicile page go round the loop again, while the
// page changes return to the caller. While the form runs, field checks keep the node, its
// description and the coordinates in step through LocInfoState, whose held values are the last
// ones accepted. The form counts longitude positive to the east, the record positive to the west.
constexpr int kHelp = 87;
constexpr int kId = 0, kTimeZone = 2, kNode = 13, kNodeName = 14, kNodeCity = 15, kNodeState = 16;
constexpr int kPlot = 17, kLatitude = 18, kLongitude = 19, kLastText = 25;
constexpr std::int16_t kMsgExists = 570, kMsgReadFailed = 571, kMsgNoNode = 544, kMsgBadPlot = 715;
constexpr std::int16_t kMsgNoState = 534;

// The codes of code table '1' (at most 50), each followed by a comma, then three blanks.
std::string time_zone_list() {
  std::string list;
  TimeZoneEntry e;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '1', &e, &pos, &count);
  for (std::int16_t i = 0; i < count && i < 50; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '1', &e, &pos, nullptr);
    // Two codes EST and CST give "EST,CST,   ": the blanks added at the end are an entry of their
    // own, so a blank zone can be picked and an empty table still yields one entry.
    list += bytes(e.code, 3) + ",";
  }
  return list + "   ";
}

// Copies the 16-bit word out of the bytes instead of casting the pointer, so its alignment does
// not matter. The answer decides which bottom row of buttons build() lays out.
bool kart_in_use() {
  std::int16_t w;
  std::memcpy(&w, env_state().grenv + 186, 2);
  return w == 1;
}

// Field n's text, as the form shows it.
std::string text_of(kit::Form& f, int n) { return f.field(n).value(); }
void set_text(kit::Form& f, int n, const std::string& t) {
  f.field(n).set_value(t);
  kit::form_paint_field(f, n);
}

// Only a positive result counts, so a node that does not exist and a read that failed both come
// back as false.
bool read_node(const char* id, NodeRecord& n) {
  std::memset(&n, ' ', sizeof n);
  std::memcpy(n.id, id, 8);
  return rec_access('n', 'r', env_state().file, &n, 9, 9) > 0;
}

// The node fields of the form from a node ID (empty when there is no such node).
void show_node(kit::Form& f, LocInfoState& p, const char* id) {
  NodeRecord n;
  // A blank ID skips the read and leaves n unset, which is why n is used only under `have`.
  const bool have = !blank(id, 8) && read_node(id, n);
  std::memcpy(p.buf.node, id, 8);
  std::memset(p.buf.node_name, ' ', 22);
  std::memset(p.buf.node_city, ' ', 16);
  std::memset(p.buf.node_state, ' ', 2);
  if (have) {
    std::memcpy(p.buf.node_name, n.name, 22);
    std::memcpy(p.buf.node_city, n.city, 16);
    std::memcpy(p.buf.node_state, n.state, 2);
  }
  for (int k : {kNode, kNodeName, kNodeCity, kNodeState}) {
    // Reloads just the four node fields from the buffer, so text typed elsewhere on the page and
    // not yet stored is left alone.
    if (k < f.field_count() && f.field(k).funcs && f.field(k).funcs->load) f.field(k).funcs->load(f, k);
    kit::form_paint_field(f, k);
  }
}

// The ID field's shape follows the record shown: a new location's ID can be typed, an existing
// one's cannot (a click on it asks for another ID).
void shape_id(kit::Form& f, bool editable) {
  f.retype(kId, editable ? &kit::string_field : &LocIdButton);
  // The name doubles as the flag loc_info_field_check tests: the ID is checked for being free only
  // while the field is called "write".
  f.rename(kId, editable ? "write" : "nowrite");
  f.field(kId).data[0] = editable ? "" : "Click to Select a new ID";
}

void loc_info_load(kit::Form& f, LocInfoState& p, const LocationRecord& w) {
  auto& b = p.buf;
  std::memset(&b, ' ', sizeof b);
  std::memcpy(b.id, w.id, 8);
  std::memcpy(b.type, w.type, 3);
  std::memcpy(b.tz, w.time_zone, 3);
  std::memcpy(b.identifier, w.identifier, 24);
  std::memcpy(b.address, w.address, sizeof b.address);
  std::memcpy(b.city, w.city, 16);
  std::memcpy(b.state, w.state, 2);
  std::memcpy(b.zip, w.zip, 10);
  std::memcpy(b.comment[0], w.comment1, 32);
  std::memcpy(b.comment[1], w.comment2, 32);
  std::memcpy(b.comment[2], w.comment3, 32);
  b.plot[0] = w.plot_status;
  b.latitude = w.latitude;
  // Turns the record's sign round for display: a stored -15141 is shown as 1.5141. INT32_MIN has
  // no positive counterpart, so it becomes INT32_MAX instead of overflowing.
  b.longitude = w.longitude == INT32_MIN ? INT32_MAX : -w.longitude;
  std::memcpy(b.directions, w.directions, sizeof b.directions);
  // The held values are the baseline for the field checks: leaving the node or a coordinate
  // unchanged must not attach a node again or invalidate the network files.
  std::memcpy(p.held_node, w.node, 8);
  p.held_lat = w.latitude, p.held_lon = w.longitude;
  kit::form_load_all(f);
  // Has to follow the load above: the buffer's node fields are still blank there, and this call
  // fills and paints them.
  show_node(f, p, w.node);
}

// The form's values into the record: true when the coordinates or the node changed.
bool loc_info_store(const LocInfoState& p, LocationRecord& w) {
  // The ID is not copied here; loc_info_page does that itself, and only when the buffer's ID is
  // not blank.
  const auto& b = p.buf;
  std::memcpy(w.type, b.type, 3);
  std::memcpy(w.time_zone, b.tz, 3);
  std::memcpy(w.identifier, b.identifier, 24);
  std::memcpy(w.address, b.address, sizeof b.address);
  std::memcpy(w.city, b.city, 16);
  std::memcpy(w.state, b.state, 2);
  std::memcpy(w.zip, b.zip, 10);
  std::memcpy(w.comment1, b.comment[0], 32);
  std::memcpy(w.comment2, b.comment[1], 32);
  std::memcpy(w.comment3, b.comment[2], 32);
  std::memcpy(w.directions, b.directions, sizeof b.directions);
  const std::int32_t lat = b.latitude, lon = b.longitude == INT32_MIN ? INT32_MAX : -b.longitude;
  // Must be worked out before the record is overwritten below. Edits to the name, address or plot
  // type do not count here.
  const bool changed = lat != w.latitude || lon != w.longitude || std::memcmp(b.node, w.node, 8) != 0;
  w.latitude = lat, w.longitude = lon;
  // Latitude and longitude both 0 stand for no position, so the record then loses its plot type
  // and node whatever the form shows.
  if (lat != 0 || lon != 0) {
    w.plot_status = b.plot[0];
    std::memcpy(w.node, b.node, 8);
  } else {
    w.plot_status = ' ';
    std::memset(w.node, ' ', 8);
  }
  return changed;
}

// The neighbourhood node a record with these coordinates and node gets by auto-attach.
void attached_node(std::int32_t lat, std::int32_t lon_east, const char* node, char out[8]) {
  // Works on a blank scratch record so that trying out a node leaves the working record untouched.
  // If the attach changes nothing, the caller gets back the node it passed in.
  LocationRecord scratch;
  std::memset(&scratch, ' ', sizeof scratch);
  scratch.latitude = lat;
  scratch.longitude = lon_east == INT32_MIN ? INT32_MAX : -lon_east;
  std::memcpy(scratch.node, node, 8);
  loc_attach_node(scratch, env_state().auto_attach);
  std::memcpy(out, scratch.node, 8);
}

// The result 1 is what the field checks hand on to keep the cursor in the refused field.
int refuse(kit::Form& f, int number) {
  kit::tone(1500, 1);
  dlg_field_message(f, number);
  return 1;
}

// The check of a field being left (not when the form is left with Esc or Cancel).
int loc_info_field_check(kit::Form& f, LocInfoState& p, int n) {
  // Every text on the page ends up left-justified and in upper case.
  if (n != kLatitude && n != kLongitude && f.field(n).has_editable()) {
    std::string t = text_of(f, n);
    const std::size_t a = t.find_first_not_of(' ');
    // Leading blanks move to the end, so the length stays the same: "  ab " becomes "ab   ". The
    // all-blank case is separate because substr would throw on npos.
    t = a == std::string::npos ? std::string(t.size(), ' ') : t.substr(a) + std::string(a, ' ');
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    set_text(f, n, t);
  }
  if (n == kId && f.name_of(kId) == "write") {
    char id[8];
    loc_ui::put_fitted(id, text_of(f, kId), 8);
    const int bad = fld_check_id(id, 8);
    if (bad != 0) return refuse(f, bad);
    LocationRecord other;
    std::memset(&other, ' ', sizeof other);
    std::memcpy(other.id, id, 8);
    const std::int16_t got = rec_access('l', 'r', env_state().file, &other, 9, 9);
    // Positive means the ID is taken and negative that the read failed; 0 is the one result that
    // lets a new ID through.
    if (got > 0) return refuse(f, kMsgExists);
    if (got < 0) return refuse(f, kMsgReadFailed);
    std::memcpy(p.buf.id, id, 8);
    set_text(f, kId, bytes(id, 8));
    // Closes the field once the ID is accepted, so later passes through this check no longer take
    // the record for a new one.
    shape_id(f, false);
    return 0;
  }
  if (n == kNode) {
    const std::string typed = loc_page::fitted(text_of(f, kNode), 8);
    if (std::memcmp(typed.data(), p.held_node, 8) == 0) return 0;
    char node[8];
    // Clearing the node asks for the one auto-attach would choose for the buffer's coordinates,
    // starting from no node at all.
    if (blank(typed.data(), 8)) {
      char none[8];
      std::memset(none, ' ', 8);
      attached_node(p.buf.latitude, p.buf.longitude, none, node);
    } else {
      std::memcpy(node, typed.data(), 8);
    }
    NodeRecord nr;
    // A blank outcome is accepted as no node, but any other ID has to be readable.
    if (!blank(node, 8) && !read_node(node, nr)) return refuse(f, kMsgNoNode);
    std::memcpy(p.held_node, node, 8);
    show_node(f, p, node);
    if (!blank(node, 8)) net_invalidate_derived_files();
    return 0;
  }
  if (n == kPlot) {
    const char c = text_of(f, kPlot)[0];
    if (c != ' ' && !std::isalnum(static_cast<unsigned char>(c))) return refuse(f, kMsgBadPlot);
    return 0;
  }
  if (n == kLatitude || n == kLongitude) {
    // The number fields held their values to the ranges on leaving: read them as they stand.
    kit::form_store_all(f);
    const std::int32_t lat = p.buf.latitude, lon = p.buf.longitude;
    // With either value still 0 the pair counts as unfinished: typing the latitude of an unplotted
    // location attaches nothing until the longitude is in too.
    if (lat == 0 || lon == 0) return 0;
    const std::int32_t lon_west = lon == INT32_MIN ? INT32_MAX : -lon;
    // Compared in the record's sign, since held_lon was taken from the record.
    if (lat == p.held_lat && lon_west == p.held_lon) return 0;
    p.buf.plot[0] = 'M';
    set_text(f, kPlot, "M");
    p.held_lat = lat, p.held_lon = lon_west;
    char node[8];
    // Passes the form's longitude, not lon_west, because attached_node turns the sign itself;
    // negating twice would mirror the position.
    attached_node(lat, lon, p.held_node, node);
    NodeRecord nr;
    // Unlike a typed node, one that cannot be found here is no error: the previous node simply
    // stays.
    if (!blank(node, 8) && read_node(node, nr)) {
      std::memcpy(p.held_node, node, 8);
      show_node(f, p, node);
      net_invalidate_derived_files();
    }
    return 0;
  }
  return 0;
}

// Returns the finished form, or null if any step failed. The `ok` chain stops at the first
// failure, so a single test near the end can destroy a half-built form.
FormRecord* build(LocInfoState& p) {
  FormRecord* r = frm_menu_new();
  if (!r) return nullptr;
  auto& b = p.buf;
  const char* upper = "U<_";
  bool ok = frm_printf(r, "\n Location@[10, ]Type     TZ       Identifier\n") &&
            frm_printf(r, "\n Name And Address@[20, ]Contact And Comments") &&
            frm_printf(r, "\n\n\n\n City\n State      Zip") && frm_printf(r, "\n\n Nbhd Node@[27, ]Plot Type") &&
            frm_printf(r, "\n@[37, ]Latitude\n@[37, ]Longitude\n\n Directions\n") &&
            frm_printf(r, "@p[1,10]@f{write}d3[@[8,#]]", b.id, &kit::string_field, "", nullptr, upper) &&
            frm_printf(r, "@p[1,24]@fd3[###]", b.type, &kit::string_field, nullptr, nullptr, upper) &&
            frm_printf(r, "@p[1,31]@fd2[###]", b.tz, &PickListField, "Press Any Key For A List", "   ") &&
            frm_printf(r, "@p[1,48]@fd3[@[24,#]]", b.identifier, &kit::string_field, nullptr, nullptr, upper);
  for (int i = 0; i < 3 && ok; ++i)
    ok = frm_printf(r, "@p[%d,1]@fd3[@[32,#]]", std::int16_t(4 + i), b.address[i], &kit::string_field, nullptr, nullptr, upper);
  // The name "state" lets loc_info_page find this field and put the cursor on it when geocoding
  // reports 534.
  ok = ok && frm_printf(r, "@p[7,7]@fd3[@[16,#]]", b.city, &kit::string_field, nullptr, nullptr, upper) &&
       frm_printf(r, "@p[8,7]@f{state}d3[##]", b.state, &kit::string_field, nullptr, nullptr, upper) &&
       frm_printf(r, "@p[8,16]@fd3[@[10,#]]", b.zip, &kit::string_field, nullptr, nullptr, upper);
  for (int i = 0; i < 3 && ok; ++i)
    ok = frm_printf(r, "@p[%d,37]@fd3[@[32,#]]", std::int16_t(4 + i), b.comment[i], &kit::string_field, nullptr, nullptr, upper);
  ok = ok && frm_printf(r, "@p[10,11]@f{nodeid}d3[@[8,#]]", b.node, &kit::string_field, nullptr, nullptr, upper) &&
       frm_printf(r, "@p[11,11]@fp[@[22,#]]", b.node_name, &kit::string_field) &&
       frm_printf(r, "@p[12,11]@fp[@[16,#]]", b.node_city, &kit::string_field) &&
       frm_printf(r, "@p[12,31]@fp[##]", b.node_state, &kit::string_field) &&
       frm_printf(r, "@p[10,47]@fd3[#]", b.plot, &kit::string_field, nullptr, nullptr, upper) &&
       frm_printf(r, "@p[11,47]@fd[@[9,#]]", &b.latitude, &kit::number_field, nullptr) &&
       frm_printf(r, "@p[12,47]@fd[@[9,#]]", &b.longitude, &kit::number_field, nullptr);
  for (int i = 0; i < 6 && ok; ++i)
    ok = frm_printf(r, "@p[%d,1]@fd3[@[72,#]]", std::int16_t(15 + i), b.directions[i], &kit::string_field, nullptr, nullptr, upper);
  using loc_page::button;
  // The number before the help text is the zero-based position of the Alt letter: 2 in " Geocode "
  // lights the e, 3 in "  Plot  " the l. The digits after it are the exit code, "206" being
  // kLocGeocode, and must agree with the switch in loc_info_page.
  ok = ok && button(r, 22, 3, " Geocode ", 2, "Geocode a Location", "206", "geocmd") &&
       button(r, 22, 14, " Increment ", 1, "Increment the Current ID", "208") &&
       button(r, 22, 27, " Parameters ", 1, "Display the Domicile Parameters window", "13") &&
       button(r, 22, 41, "  Plot  ", 3, "Manually plot a location", "211", "plotcmd") &&
       button(r, 22, 51, " Windows ", 1, "Display the Location Windows", "11") &&
       button(r, 22, 62, " Zones  ", 1, "Display the Location Zones", "12");
  if (kart_in_use()) {
    ok = ok && button(r, 24, 8, "   OK   ", -1, "Save Changes and Exit", "1") &&
         button(r, 24, 20, "  Kart  ", 2, "Change Geocoding Parameters", "248") &&
         button(r, 24, 32, "  Next  ", 2, "Display the Next ID", "210") &&
         button(r, 24, 44, "  Prev  ", 5, "Display the Previous ID", "212") &&
         button(r, 24, 56, " Cancel ", -1, "Exit Without Saving", "0");
  } else {
    ok = ok && button(r, 24, 8, "   OK   ", -1, "Save Changes and Exit", "1") &&
         button(r, 24, 24, "  Next  ", 2, "Display the Next ID", "210") &&
         button(r, 24, 40, "  Prev  ", 5, "Display the Previous ID", "212") &&
         button(r, 24, 56, " Cancel ", -1, "Exit Without Saving", "0");
  }
  if (!ok) {
    frm_menu_destroy(r);
    return nullptr;
  }
  frm_menu_end(r);
  // Values are whole numbers with four implied decimals, so 900000 is 90.0000 degrees and 1800000
  // is 180.0000.
  for (int n : {kLatitude, kLongitude}) {
    kit::Field& fl = r->field(n);
    fl.decimals = 4;
    fl.lo = n == kLatitude ? -900000 : -1800000;
    fl.hi = n == kLatitude ? 900000 : 1800000;
  }
  dlg_setup_popup(*r, " Location Information ", 25, 74, kHelp);
  r->special_keys = dlg_common_keys;
  // Both checks hold p by reference, so the state must stay where it is for as long as its form
  // lives.
  r->before_field_leave = [&p](kit::Form& f, int n) { return loc_info_field_check(f, p, n); };
  // A form left by a key or button other than Esc and Cancel checks the field it leaves.
  r->leave_check = [&p](kit::Form& f, int code) {
    // Positions past kLastText are buttons and have nothing to check; 0 lets the exit go ahead.
    if (code == 0 || f.current < 0 || f.current > kLastText) return 0;
    return loc_info_field_check(f, p, f.current);
  };
  return r;
}

}  // namespace

// Returns the exit code the editor acts on; a form that cannot be built gives 0, the same as
// Cancel. The form stays in p.form across Next, Prev, Increment and a new ID, and is dropped when
// the page is left for good or for another page.
int loc_info_page(LocInfoState& p, LocationRecord& w, bool is_new, int& changed) {
  changed = 0;
  if (!p.form) p.form.reset(build(p));
  if (!p.form) return 0;
  kit::Form& f = *p.form;
  // Set on each call rather than in build(), because a kept form would go on showing an older
  // list.
  f.field(kTimeZone).data[1] = time_zone_list();
  for (;;) {
    // Only a new location whose ID is still to be typed has its ID field open.
    const bool open_id = is_new && blank(w.id, 8);
    shape_id(f, open_id);
    if (open_id) f.current = kId;
    loc_info_load(f, p, w);
    const int x = loc_page_code(kit::form_run(f));
    kit::form_close(f);
    if (x != 0) {
      kit::form_store_all(f);
      // A blank buffer ID is not copied, so it cannot wipe out an ID the record already has.
      if (!blank(p.buf.id, 8)) std::memcpy(w.id, p.buf.id, 8);
      if (loc_info_store(p, w)) changed = 1;
    }
    switch (x) {
      case 0:
      case 1:
      case kLocToWindows:
      case kLocToZones:
        p.form.reset();
        return x;
      case kLocIncrement:
      case kLocNext:
      case kLocPrev:
      case kLocNewId:
        return x;
      case kLocToDomicile:
        if (loc_is_domicile(w)) {
          p.form.reset();
          return x;
        }
        // Breaking out reruns the page without losing anything typed, as the values were stored in
        // the record above.
        dlg_message_number(kLocNotDomicile);
        break;
      case kLocGeocode:
        if (!loc_state().hooks.geocode_location) {
          dlg_message_number(kLocNotAvailable);
          break;
        }
        {
          const LocationRecord before = w;
          loc_state().hooks.geocode_location(w);
          // A position found is a change to save, as a plotted one is.
          if (std::memcmp(&before, &w, sizeof w) != 0) changed = 1;
        }
        if (app_status() != 0) {
          // The cursor is placed before the message, so the page comes back on the state field.
          if (app_status() == kMsgNoState) f.current = f.find("state");
          dlg_message_number(app_status());
          // Cleared once shown, or the next test of the status would report the same failure
          // again.
          app_status() = 0;
        }
        break;
      case kLocPlot:
        // The form is taken off the screen so the map can be clicked; the next pass of the loop
        // shows it again with the new position.
        kit::form_hide(f);
        if (loc_plot_location_by_click(w)) changed = 1;
        break;
      case kLocKart:
        if (loc_state().hooks.geocode_parameters) loc_state().hooks.geocode_parameters();
        else dlg_message_number(kLocNotAvailable);
        break;
      default:
        break;
    }
  }
}
