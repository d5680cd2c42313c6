/*
 * Turns clicks on the map into changes of location and node records: adding, moving, deleting,
 * attaching and editing them, and centring the view on one. Most handlers find the object or the
 * world point under the click, run a form or a question, write the record and keep the cache and
 * the markers in step. A move takes two clicks that share map_edit_state(): the pick stores the ID
 * and sets move_state to 1, and the move does nothing without it. Texts typed in a form reach the
 * record after OK.
 */
#include "mapview/map_edit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "geocode/gcd_address.h"
#include "locations/loc_record.h"
#include "mapview/map_cache.h"
#include "mapview/map_extents.h"
#include "mapview/map_focal.h"
#include "mapview/map_graphics.h"
#include "mapview/map_highlight.h"
#include "mapview/map_kart_pick.h"
#include "mapview/map_markers.h"
#include "mapview/map_objects.h"
#include "mapview/map_params.h"
#include "mapview/map_picks.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "network/net_label.h"
#include "network/net_node.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/net_invalidate.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/rec_state.h"
#include "records/rec_util.h"
#include "records/route_record.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

// One shared instance, made on first use. edit_location may stay null; map_edit_location_click
// then shows a message instead of calling it.
MapEditHooks& map_edit_hooks() {
  static MapEditHooks h;
  return h;
}

// One shared instance that carries a pick over to the next click. Locations and nodes use the same
// picked ID and move_state, so a new pick of either kind replaces the pending one.
MapEditState& map_edit_state() {
  static MapEditState s;
  return s;
}

namespace {

// The split variant of the node form has a help screen of its own: 13 is the Selective Labels
// pop-up's, and one screen cannot speak of both.
constexpr int kAddLocationHelp = 28, kAddNodeHelp = 29, kSplitNodeHelp = 11, kViewLocationHelp = 74;
constexpr int kMsgGotoMissing = 606, kMsgGotoReadError = 571;
constexpr std::int16_t kLabelId = 41;
constexpr int kNodeIdButton = 2;

KeyedFile* env() { return env_state().file; }
// Judges by the first byte alone, as IDs are left-justified; a zero byte counts as blank too.
bool blank8(const char* id) { return id[0] == ' ' || id[0] == '\0'; }

// The click as a world point and that point back on the screen, so a marker sits where the
// record will say it is.
void click_point(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                 std::int32_t& wx, std::int32_t& wy, std::int16_t& sx, std::int16_t& sy) {
  map_screen_to_world(x, y, wx, wy, view, w, h);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  map_world_to_screen(fx, fy, w, h, view, wx, wy, sx, sy);
}

// Reads a location by its ID; false when no environment file is open, the ID is missing or the
// read fails. The old contents of l are gone in each of these cases.
bool read_location(const char* id8, LocationRecord& l) {
  char id[8];
  std::memcpy(id, id8, 8);  // the ID may be the record's own
  std::memset(&l, ' ', sizeof l);
  // The key is the kind letter and the eight ID characters, hence the 9 in the access.
  l.kind = 'l';
  std::memcpy(l.id, id, 8);
  return env() != nullptr && rec_access('l', 'r', env(), &l, 9, 9) > 0;
}

// Writes a record from a scratch copy, so the caller can go on reading its own record unpacked.
// Returns 0 on success; callers show other results as a message number.
std::int16_t write(char kind, void* record) {
  std::vector<std::uint8_t> copy(kRecStoredMax, 0);  // the access leaves its buffer packed
  const RecordKind* k = rec_kind(kind);
  std::memcpy(copy.data(), record, std::size_t(k->size));
  return rec_access(kind, 'w', env(), copy.data(), 9, 0);
}

// Makes a string from a fixed-width field, which has no terminator; a field of blanks gives an
// empty string.
std::string trimmed(const char* p, std::size_t n) {
  std::string s(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Whether any route of the route file has the location as a stop.
bool stop_of_any_route(const char* id8) {
  KeyedFile* f = env_state().route_file;
  if (f == nullptr) return false;
  auto buffer = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
  std::memset(buffer->data(), 0, buffer->size());
  // Key length 0 starts at the first route and 'n' steps to the next; a result of 0 or below ends
  // the scan.
  for (std::int16_t rc = rec_access('r', 'r', f, buffer->data(), 0, 0); rc > 0;
       rc = rec_access('r', 'n', f, buffer->data(), 0, 0)) {
    const auto* r = reinterpret_cast<const RouteRecord*>(buffer->data());
    // The count comes from the file, so it is held within the size of the stop table before it is
    // used as a bound.
    const int count = std::clamp<int>(r->stop_count, 0, kRouteStops);
    for (int p = 0; p < count; ++p) {
      // The sequence holds slot numbers into stops, not the stops themselves; a slot beyond the
      // table is passed over.
      const int slot = r->sequence[p];
      if (slot < kRouteStops && std::memcmp(r->stops[slot].location, id8, 8) == 0) return true;
    }
  }
  return false;
}

void field_prompt(kit::Form& f, const char* text) { kit::form_prompt(f, text); }

// ---- Add Location ---------------------------------------------------------------------------

struct LocationValues {
  // Fixed-width texts without terminators, as wide as the record's fields and the form's pictures,
  // which is why both directions are plain copies.
  char id[8], tz[3], type[3], name[32], addr1[32], addr2[32], city[16], state[2], zip[10];
};

// The record has no name field of its own: the first address line serves as the name.
void values_from(const LocationRecord& l, LocationValues& v) {
  std::memcpy(v.id, l.id, 8);
  std::memcpy(v.tz, l.time_zone, 3);
  std::memcpy(v.type, l.type, 3);
  std::memcpy(v.name, l.address[0], 32);
  std::memcpy(v.addr1, l.address[1], 32);
  std::memcpy(v.addr2, l.address[2], 32);
  std::memcpy(v.city, l.city, 16);
  std::memcpy(v.state, l.state, 2);
  std::memcpy(v.zip, l.zip, 10);
}

// Writes back just what the form shows. The node, the coordinates and the other fields of a loaded
// location stay as they were read.
void values_to(const LocationValues& v, LocationRecord& l) {
  std::memcpy(l.id, v.id, 8);
  std::memcpy(l.time_zone, v.tz, 3);
  std::memcpy(l.type, v.type, 3);
  std::memcpy(l.address[0], v.name, 32);
  std::memcpy(l.address[1], v.addr1, 32);
  std::memcpy(l.address[2], v.addr2, 32);
  std::memcpy(l.city, v.city, 16);
  std::memcpy(l.state, v.state, 2);
  std::memcpy(l.zip, v.zip, 10);
}

// 1 OK with the record filled (existing: the location of that ID, to be moved), 0 Cancel.
// Leaving the ID field of " Add Location ": a blank or bad ID keeps the cursor there; the ID of
// an existing location loads it into the form, which then edits it.
int map_location_id_check(kit::Form& form, int n, LocationRecord& l, LocationValues& v, bool& existing) {
  std::string t = form.field(n).value();
  // Padding to eight gives the ID its full width for the check, the copy and the look-up. A result
  // of 1 holds the cursor in the field, 0 lets it go on.
  t.resize(8, ' ');
  rec_normalize_id(t.data(), 8);
  if (t[0] == ' ') return 1;  // an ID is needed
  if (fld_check_id(t.data(), 8) != 0) {
    field_prompt(form, "Invalid Location ID format");
    return 1;
  }
  std::memcpy(v.id, t.data(), 8);
  auto found = std::make_unique<LocationRecord>();
  if (!read_location(v.id, *found)) {
    if (existing) {
      // Another ID after an existing location was loaded: a new location, not a copy of
      // that one under the new ID.
      std::memset(&l, ' ', sizeof l);
      loc_init_record(l);
      std::memcpy(l.id, v.id, 8);
      values_from(l, v);
      existing = false;
      kit::win_set_title(form.win, " Add Location ");
      kit::form_load_all(form);
      kit::form_paint(form);
    }
    return 0;
  }
  // The location exists: the form goes on over it, and saving moves it.
  l = *found;
  values_from(l, v);
  existing = true;
  kit::tone(1500, 1);
  kit::win_set_title(form.win, " Edit Existing Location ");
  // The values changed behind the form's back: they have to be loaded into the fields and painted
  // to be seen.
  kit::form_load_all(form);
  kit::form_paint(form);
  return 0;
}

// Leaving the TZ field: a code that is not blank must be in the time-zone table.
int map_location_tz_check(kit::Form& form, int n) {
  char tz[3];
  std::memcpy(tz, form.field(n).value().c_str(), 3);
  std::int16_t minutes = 0;
  const bool blank_tz = tz[0] == ' ' && tz[1] == ' ' && tz[2] == ' ';
  const TimeZoneLookup find = rec_state().time_zone_lookup;
  // A blank code passes without a look-up. Without a look-up function, a code that is not blank is
  // refused.
  if (!blank_tz && (find == nullptr || !find(tz, &minutes))) {
    field_prompt(form, "Undefined time zone");
    return 1;
  }
  return 0;
}

// Runs the form over a copy of the texts: 1 after OK, 0 after Cancel or when the form cannot be
// built. An existing ID loads its record into l while the form runs, so after 0 the caller must
// not use l.
int map_add_location_form(LocationRecord& l, bool& existing) {
  existing = false;
  // Declared before the form, whose fields point into it, so that it outlives the form.
  LocationValues v;
  values_from(l, v);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const bool ok =
      frm_printf(r, "ID:@p[0,23]TZ:@p[0,39]Type:\nName:\nAddress:\n\nCity:@p[4,39]State:\nZip:") &&
      frm_printf(r, "@p[0,10]@f{id}d3[@[8,#]]", v.id, &kit::string_field, "Enter a valid Location ID", nullptr, "U<") &&
      frm_printf(r, "@p[0,27]@f{tz}d3[###]", v.tz, &kit::string_field, "Enter a valid time zone", nullptr, "U<") &&
      frm_printf(r, "@p[0,45]@fd3[###]", v.type, &kit::string_field, nullptr, nullptr, "U<") &&
      frm_printf(r, "@p[1,10]@fd3[@[32,#]]", v.name, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[2,10]@fd3[@[32,#]]", v.addr1, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[3,10]@fd3[@[32,#]]", v.addr2, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[4,10]@fd3[@[16,#]]", v.city, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[4,45]@fd3[##]", v.state, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[5,10]@fd3[##########]", v.zip, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[7,2]@fd2[  OK  ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
      frm_printf(r, "@p[7,41]@fd2[Cancel]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Add Location ", 9, 50, kAddLocationHelp);
  r->special_keys = dlg_common_keys;
  const int id_field = r->find("id"), tz_field = r->find("tz");
  // The handler holds references to locals of this function, which is sound because it runs inside
  // form_run below.
  r->before_field_leave = [&](kit::Form& form, int n) -> int {
    if (n == id_field) return map_location_id_check(form, n, l, v, existing);
    if (n == tz_field) return map_location_tz_check(form, n);
    return 0;
  };
  kit::form_load_all(*r);
  const int code = kit::form_run(*r);
  // The fields are stored just after OK and before the form is closed.
  if (code == 1) kit::form_store_all(*r);
  kit::form_close(*r);
  if (code != 1) return 0;
  values_to(v, l);
  return 1;
}

// ---- Add Node -------------------------------------------------------------------------------

struct NodeValues {
  char id[8], name[22], city[16], state[2], trip[20];
};

// What " Add Node " edits and starts from (defaults and the proposed name), for an ID that is not
// an existing node's after one was loaded.
struct AddNodeEdit {
  // References to the caller's data: what the ID check loads or resets is what the form and its
  // caller see.
  NodeRecord& node;
  NodeValues& values;
  bool& existing;
  bool split;
  // Copies, not references: node and values change while IDs are tried, and these are what a fresh
  // start goes back to.
  const NodeRecord start;
  const NodeValues proposed;
  const char* title;
};

// Leaving the ID field of " Add Node ": a bad ID keeps the cursor there; an existing node's ID
// loads it (Split Link refuses it), any other starts the node afresh.
int map_node_id_check(kit::Form& form, int fn, AddNodeEdit& e) {
  std::string t = form.field(fn).value();
  t.resize(8, ' ');
  rec_normalize_id(t.data(), 8);
  // Leaving the ID starts the node afresh: what an existing node loaded goes again.
  auto afresh = [&] {
    // With no existing node loaded there is nothing to take back, so the name or city typed for a
    // new node survives a change of ID.
    if (!e.existing) return;
    e.existing = false;
    e.node = e.start;
    e.values = e.proposed;
    // The proposed values bring the original ID with them, so the ID just typed is put back before
    // the fields are loaded.
    std::memcpy(e.values.id, t.data(), 8);
    kit::win_set_title(form.win, e.title);
    kit::form_load_all(form);
    kit::form_paint(form);
  };
  // A blank ID may be left, so that the Node ID button can be reached; OK refuses it later.
  if (t[0] == ' ') {
    afresh();
    return 0;
  }
  if (fld_check_id(t.data(), 8) != 0) {
    field_prompt(form, "Invalid node ID");
    return 1;
  }
  NodeRecord found;
  if (!net_read_node(env(), t.data(), found)) {
    afresh();
    std::memcpy(e.values.id, t.data(), 8);
    return 0;
  }
  // Cleared before the split check, so a refused ID in Split Link does not count as a loaded node.
  e.existing = false;
  std::memcpy(e.values.id, t.data(), 8);
  kit::tone(1500, 1);
  if (e.split) {
    field_prompt(form, "ID already exists");
    return 1;
  }
  // An existing node: it keeps its links and is moved to the click.
  e.node = found;
  e.existing = true;
  std::memcpy(e.values.name, e.node.name, 22);
  std::memcpy(e.values.city, e.node.city, 16);
  std::memcpy(e.values.state, e.node.state, 2);
  std::memcpy(e.values.trip, e.node.directions, 20);
  kit::win_set_title(form.win, " Edit Existing Node ");
  kit::form_load_all(form);
  kit::form_paint(form);
  return 0;
}

// Runs the form until OK with an ID, or until it is left: 1 with n filled, 0 otherwise. With
// split, existing stays false, since an ID in use is refused there.
int map_add_node_form(NodeRecord& n, bool split, bool& existing) {
  existing = false;
  NodeValues v;
  std::memcpy(v.id, n.id, 8);
  std::memcpy(v.name, n.name, 22);
  std::memcpy(v.city, n.city, 16);
  std::memcpy(v.state, n.state, 2);
  std::memcpy(v.trip, n.directions, 20);
  const char* title = split ? " Split Link - Add Node " : " Add Node ";
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const bool ok =
      frm_printf(r, "\nID:\nName:\nCity:\nState:\n\nTrip Info Detail:") &&
      frm_printf(r, "@p[1,8]@f{id}d3[@[8,#]]", v.id, &kit::string_field, "Enter a node ID", nullptr, "U<") &&
      frm_printf(r, "@p[2,8]@fd3[@[22,#]]", v.name, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[3,8]@fd3[@[16,#]]", v.city, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[4,8]@fd3[##]", v.state, &kit::string_field, nullptr, nullptr, "U<") &&
      frm_printf(r, "@p[7,8]@fd3[@[20,#]]", v.trip, &kit::string_field, nullptr, nullptr, "U") &&
      frm_printf(r, "@p[9,2]@fd2[   OK   ]", nullptr, &dlg_button_class, "Save Changes and Exit", "1") &&
      frm_printf(r, "@p[9,13]@fh1d2[ Node ID ]", nullptr, &dlg_button_class, "Propose a free node ID", "2") &&
      frm_printf(r, "@p[9,25]@fd2[ Cancel ]", nullptr, &dlg_button_class, "Exit Without Saving", "0");
  if (!ok) return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, title, 10, 36, split ? kSplitNodeHelp : kAddNodeHelp);
  r->special_keys = dlg_common_keys;
  const int id_field = r->find("id");
  // The last copies are made here, before the first key, so they hold the defaults and the
  // proposed name.
  AddNodeEdit edit{n, v, existing, split, n, v, title};  // n and v as the form starts
  r->before_field_leave = [&](kit::Form& form, int fn) -> int {
    return fn == id_field ? map_node_id_check(form, fn, edit) : 0;
  };
  int code = 0;
  for (;;) {
    // Loaded again on each pass, which is how a proposed ID gets from v into its field.
    kit::form_load_all(*r);
    code = kit::form_run(*r);
    if (code == key::Alt('N')) code = kNodeIdButton;  // the button's hot key ends the form with its key
    if (code != 1 && code != kNodeIdButton) break;
    // Stored before the code is looked at: the proposal needs the state just typed, and the texts
    // must survive the next load.
    kit::form_store_all(*r);
    if (code == kNodeIdButton) {
      if (v.state[0] == ' ') {
        dlg_message("Fill in state field first\n");
      } else {
        std::memset(v.id, ' ', 8);
        // The ID is proposed for the state, which must therefore be filled in. On failure a
        // message is shown and the form goes on.
        if (gcd_new_node_id(v.id, v.state, env()) != 0) dlg_message_number(kListNoFreeId);
      }
      continue;
    }
    // The ID check lets a blank through, so it is caught here and the form runs again with the
    // other texts kept.
    if (blank8(v.id)) {
      dlg_message("Fill in node id field\n");
      continue;
    }
    break;
  }
  kit::form_close(*r);
  if (code != 1) return 0;
  // The defaults go in before the texts below, so they cannot overwrite them. An existing node
  // skips them and keeps the links it was loaded with.
  if (!existing) {
    std::memcpy(n.id, v.id, 8);
    net_node_defaults(n);
  }
  std::memcpy(n.name, v.name, 22);
  std::memcpy(n.city, v.city, 16);
  std::memcpy(n.state, v.state, 2);
  std::memcpy(n.directions, v.trip, 20);
  return 1;
}

}  // namespace

// Adds a location at the click, or moves an existing one there when its ID is entered. Returns 1
// when the record was written, and 0 after Cancel, a No or a failed write; a kind other than 2
// does nothing.
int map_add_location(std::int16_t kind, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                     std::int16_t h, std::int16_t label_kind, bool locations_shown) {
  if (kind != 2 || env() == nullptr) return 0;
  std::int32_t wx = 0, wy = 0;
  std::int16_t sx = 0, sy = 0;
  click_point(x, y, view, w, h, wx, wy, sx, sy);
  // Drawn before the form opens, so the user sees which point is being filled in.
  map_draw_location_marker(sx, sy, false, "", kNoLabel);
  app_status() = 0;
  auto l = std::make_unique<LocationRecord>();
  std::memset(l.get(), ' ', sizeof *l);
  loc_init_record(*l);
  bool existing = false;
  int result = 0;
  if (map_add_location_form(*l, existing) == 1) {
    bool go = true;
    if (existing) {
      // Saving an existing ID moves that location: the user is told first.
      const std::string q = "Location " + trimmed(l->id, 8) + " exists. Move it to this point?";
      go = dlg_yes_no(q.c_str()) == 1;
    }
    if (go) {
      l->plot_status = 'M';
      l->longitude = wx;
      l->latitude = wy;
      // Attached after the coordinates are set, so that the record already stands at its new
      // point.
      loc_attach_node(*l, env_state().auto_attach);
      char label[25] = {};
      loc_map_label(*l, label_kind, label);
      // The cache is built again with the next full redraw.
      if (map_cache_active() && locations_shown) map_cache_reset(0);
      // The label was made beforehand from the same record, and write() works on a copy, so the
      // record is still whole here.
      const std::int16_t rc = write('l', l.get());
      if (rc != 0) dlg_message_number(rc);
      map_draw_location_marker(sx, sy, false, label, label_kind);
      result = rc == 0 ? 1 : 0;
    }
  }
  app_status() = 0;
  return result;
}

// First click of a move: marks the location found and stores its ID. Returns 0 when there is none,
// which leaves move_state as it was.
int map_move_location_pick(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                           std::int16_t h) {
  MapEditState& st = map_edit_state();
  MapState& m = map_state();
  std::int16_t stop = -1, route = -1, px = 0, py = 0;
  map_stop_at(2, m.routes, x, y, view, w, h, px, py, stop, route);
  // Remembered so that the second click can redraw the route this location is a stop of; without a
  // route it stays below 1.
  st.picked_route = route;
  char id[8];
  std::int16_t sx = 0, sy = 0;
  if (map_location_at(x, y, view, w, h, id, sx, sy) == 0) return 0;
  std::memcpy(st.picked, id, 8);
  // The pointer is hidden while the marker is drawn, so that the two do not spoil each other's
  // pixels.
  display::mouse_hide();
  map_draw_location_marker(sx, sy, true, nullptr, kNoLabel);
  display::mouse_show();
  st.move_state = 1;
  return 1;
}

// Second click of a move: puts the picked location at the new point, writes it and has the routes
// drawn again.
int map_move_location(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                      std::int16_t h) {
  MapEditState& st = map_edit_state();
  MapState& m = map_state();
  auto l = std::make_unique<LocationRecord>();
  // Without a pick, or when the record can no longer be read, the comma expression clears
  // move_state and returns 0, so a new pick is needed.
  if (st.move_state != 1 || !read_location(st.picked, *l)) return st.move_state = 0, 0;
  std::int32_t wx = 0, wy = 0;
  std::int16_t sx = 0, sy = 0;
  click_point(x, y, view, w, h, wx, wy, sx, sy);
  l->longitude = wx;
  l->latitude = wy;
  l->plot_status = 'M';
  loc_attach_node(*l, env_state().auto_attach);
  if (map_cache_active()) {
    // The attachment may have given the record another node, so the cache gets the node as well as
    // the new screen position.
    if (!blank8(l->node)) map_cache_attach_location(l->id, l->node);
    map_cache_move('l', l->id, sx, sy);
  }
  const std::int16_t rc = write('l', l.get());
  if (rc != 0) dlg_message_number(rc);
  // A stop of a shown route: that route is drawn through the new point.
  if (st.picked_route >= 1 && map_read_listed_route(st.picked_route)) {
    // The build takes a view it could change, so it gets a copy of the caller's const one.
    ViewExtent copy = view;
    map_route_list_build(*m.route_list, m.routes, '3', copy, st.picked_route - 1);
  }
  m.routes_changed = true;
  st.move_state = 0;
  st.picked_route = -1;
  return 1;
}

// Deletes the location under the click after a question. Returns 1 only when the record was
// erased; 0 covers a miss, a stop of a route, a No and a failed erase.
int map_delete_location(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                        std::int16_t h) {
  MapState& m = map_state();
  char id[8];
  std::int16_t sx = 0, sy = 0;
  if (map_location_at(x, y, view, w, h, id, sx, sy) == 0) return 0;
  std::int16_t stop = -1, route = -1, px = 0, py = 0;
  map_stop_at(2, m.routes, x, y, view, w, h, px, py, stop, route);
  // A stop of any route of the route file, shown or not, would be left dangling.
  if (route >= 1 || stop_of_any_route(id)) {
    dlg_message_number(kMsgStopNotDeleted);
    app_status() = 0;
    return 0;
  }
  auto l = std::make_unique<LocationRecord>();
  int result = 0;
  if (read_location(id, *l)) {
    // Highlighted while the question is open, and drawn plain again after a No.
    map_draw_location_marker(sx, sy, true, nullptr, kNoLabel);
    const std::string q = "Are you sure you want to delete location [" + trimmed(id, 8) + "] ?";
    if (dlg_yes_no(q.c_str()) == 1) {
      const std::int16_t rc = rec_access('l', 'e', env(), l.get(), 9, 0);
      if (rc == 0) {
        // The cache entry and the label entry go after the erase has succeeded, so a failed erase
        // leaves them in place.
        map_cache_remove('l', id);
        char key[20];
        // The label list takes a 20-byte key, blank after the eight ID characters.
        std::memset(key, ' ', sizeof key);
        std::memcpy(key, id, 8);
        map_label_list('d', 'l', key, nullptr);
        result = 1;
      } else {
        dlg_message_number(rc);
      }
    } else {
      map_draw_location_marker(sx, sy, false, nullptr, kNoLabel);
    }
  }
  app_status() = 0;
  return result;
}

// Collects locations click by click, then attaches them to the node clicked last. Three clicks on
// locations and one on a node write three records. The calls that collect return 0; the one that
// attaches returns 1.
int map_attach_locations(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                         std::int16_t h) {
  MapEditState& st = map_edit_state();
  char id[8];
  std::int16_t sx = 0, sy = 0;
  // A click that hits no location goes on to the node pick, and so does each click once the list
  // is full. The same location clicked twice takes two entries and is written twice with the same
  // node.
  if (st.attach_count < kAttachMax && map_location_at(x, y, view, w, h, id, sx, sy) != 0) {
    std::memcpy(st.attach[st.attach_count++], id, 8);
    map_draw_location_marker(sx, sy, true, nullptr, kNoLabel);
    return 0;
  }
  if (st.attach_count == 0) return 0;
  char node[8];
  // A click that finds no node keeps the list, so the user can try again.
  if (net_pick_node(2, x, y, view, w, h, sx, sy, node, 'l') == 0) return 0;
  auto l = std::make_unique<LocationRecord>();
  for (int i = 0; i < st.attach_count; ++i) {
    if (map_cache_active()) map_cache_attach_location(st.attach[i], node);
    // A location that can no longer be read is passed over, and the rest are still attached.
    if (!read_location(st.attach[i], *l)) continue;
    std::memcpy(l->node, node, 8);
    const std::int16_t rc = write('l', l.get());
    if (rc != 0) dlg_message_number(rc);
  }
  st.attach_count = 0;
  // Done once after the loop, when the records hold their new node.
  net_invalidate_derived_files();
  return 1;
}

// Opens the location under the click for editing. If none is found there, a stop of a shown route
// is tried and its location taken from the route record.
int map_edit_location_click(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                            std::int16_t h) {
  MapState& m = map_state();
  char id[8];
  std::int16_t sx = 0, sy = 0;
  bool found = map_location_at(x, y, view, w, h, id, sx, sy) != 0;
  if (!found) {
    std::int16_t stop = -1, route = -1, px = 0, py = 0;
    map_stop_at(2, m.routes, x, y, view, w, h, px, py, stop, route);
    if (route >= 1 && map_read_listed_route(route)) {
      // The list holds the route as raw bytes, so it is copied into a typed record before its
      // fields are read.
      RouteRecord r;
      std::memcpy(&r, m.route_list->record, sizeof r);
      found = map_route_stop_location(r, stop, id);
    }
  }
  auto l = std::make_unique<LocationRecord>();
  // id is filled only when something was found, so found has to be tested before the read.
  if (!found || !read_location(id, *l)) return 0;
  const MapEditHooks& hk = map_edit_hooks();
  if (hk.edit_location == nullptr) {
    dlg_message_number(8590);
    return 0;
  }
  return hk.edit_location(id) != 0 ? 1 : 0;
}

// Adds a node at the click, or moves an existing one there; a mode other than 2 opens the Split
// Link variant. Returns 1 when the record was written. The ID and screen position go out before
// the write, so callers should use them only after 1.
int map_add_node(std::int16_t mode, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                 std::int16_t h, std::int16_t label_kind, char* out_id8, std::int16_t& out_x, std::int16_t& out_y) {
  if (env() == nullptr) return 0;
  NodeRecord n;
  std::memset(n.id, ' ', 8);
  net_node_defaults(n);
  // The streets at the point propose the name.
  char first[20], second[20];
  std::memset(first, ' ', 20);
  std::memset(second, ' ', 20);
  // The two map sources keep their streets apart, so the data source decides where the names are
  // looked up.
  const bool own_maps = grenv::word(env_state().grenv, grenv::kDataSource) == 0;
  const int named = own_maps ? map_streets_at(x, y, view, w, h, first, second) : map_kart_streets_at(x, y, first, second);
  // Without a street at the point the name stays as the defaults left it.
  if (named != 0) gcd_join_streets(n.name, first, second);
  std::int32_t wx = 0, wy = 0;
  std::int16_t sx = 0, sy = 0;
  click_point(x, y, view, w, h, wx, wy, sx, sy);
  map_draw_node_marker(sx, sy, false, "", kNoLabel);
  bool existing = false;
  const int result = map_add_node_form(n, mode != 2, existing);
  if (result != 1) return result;
  std::memcpy(out_id8, n.id, 8);
  out_x = sx, out_y = sy;
  n.longitude = wx;
  n.latitude = wy;
  char label[23];
  net_node_label_text(n, label_kind, label);
  // When the cache cannot take the node it is reset, to be built again instead of lacking the
  // node.
  if (map_cache_active() && map_cache_add_node(n.id, sx, sy, label) == 0) map_cache_reset(0);
  map_draw_node_marker(sx, sy, false, label, label_kind);
  const std::int16_t rc = write('n', &n);
  if (rc != 0) {
    dlg_message_number(rc);
    return 0;
  }
  return result;
}

// First click of a node move: the ID goes straight into the shared pick, and the marker is
// highlighted until the second click.
int map_move_node_pick(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                       std::int16_t h) {
  MapEditState& st = map_edit_state();
  std::int16_t sx = 0, sy = 0;
  if (net_pick_node(2, x, y, view, w, h, sx, sy, st.picked, 'l') == 0) return 0;
  map_draw_node_marker(sx, sy, true, nullptr, kNoLabel);
  st.move_state = 1;
  return 1;
}

int map_move_node(std::int16_t, std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w,
                  std::int16_t h) {
  MapEditState& st = map_edit_state();
  NodeRecord n;
  // As for locations, a missing pick or an unreadable node ends the move and clears move_state.
  if (st.move_state != 1 || !net_read_node(env(), st.picked, n)) return st.move_state = 0, 0;
  std::int32_t wx = 0, wy = 0;
  std::int16_t sx = 0, sy = 0;
  click_point(x, y, view, w, h, wx, wy, sx, sy);
  n.longitude = wx;
  n.latitude = wy;
  // The node was read whole and just its coordinates changed, so its links are written back as
  // they were.
  const std::int16_t rc = write('n', &n);
  if (rc != 0) dlg_message_number(rc);
  if (map_cache_active()) map_cache_move('n', n.id, sx, sy);
  st.move_state = 0;
  return 1;
}

// Centres the map on the record chosen in the list and makes it the focal point. The outcome is
// left in app_status(): 1000 when the view was set, otherwise the number of a message.
void map_goto_record(RecordList& list) {
  app_status() = 0;
  MapState& m = map_state();
  std::vector<std::uint8_t> record(kRecStoredMax, ' ');
  std::memcpy(record.data(), list.key, std::size_t(list.key_len));
  // A list without a file gives 0, the same as a record that is not found.
  const std::int16_t rc = list.file ? rec_access(list.kind, 'r', list.file, record.data(), list.key_len, list.key_len) : 0;
  if (rc == 0) {
    app_status() = kMsgGotoMissing;
    return;
  }
  if (rc < 0) {
    app_status() = kMsgGotoReadError;
    return;
  }
  // The first byte is the kind letter, and the eight ID characters follow it.
  const char* id = reinterpret_cast<const char*>(record.data()) + 1;
  char key[20];
  std::memset(key, ' ', sizeof key);
  std::memcpy(key, id, 8);
  std::int16_t value = kLabelId;
  // Deleted before it is added, so that going to the same record twice leaves one label entry, by
  // ID.
  map_label_list('d', list.kind, key, nullptr);
  map_label_list('a', list.kind, key, &value);
  std::uint8_t* g = env_state().grenv;
  // Blanks the focal fields up to the scale, so the old focal location or node does not remain
  // beside the new one.
  std::memset(g + grenv::kFocalLocation, ' ', grenv::kScale - grenv::kFocalLocation);
  if (list.kind == 'l') {
    LocationRecord l;
    std::memcpy(&l, record.data(), sizeof l);
    // The two view calls report in opposite ways: this one fails with a non-zero result, the one
    // for nodes with 0.
    if (map_view_around_location(m.view, l, '0', nullptr) != 0) {
      app_status() = kMsgNoCoordinates;
      return;
    }
    std::memcpy(g + grenv::kFocalLocation, l.id, 8);
    // The node the location is attached to is labelled by ID as well.
    if (!blank8(l.node)) {
      std::memset(key, ' ', sizeof key);
      std::memcpy(key, l.node, 8);
      map_label_list('d', 'n', key, nullptr);
      map_label_list('a', 'n', key, &value);
    }
  } else {
    NodeRecord n;
    std::memcpy(&n, record.data(), sizeof n);
    if (map_view_around_node(m.view, n, '0', nullptr) == 0) {
      app_status() = kMsgGotoNodeNoCoordinates;
      return;
    }
    std::memcpy(g + grenv::kFocalNode, n.id, 8);
  }
  // The view has changed, so its parameters are refreshed first, the layer flags follow from them,
  // and the cached positions are dropped. The scale is copied afterwards, so the stored one
  // belongs to the new view.
  rec_refresh_map_params(m.view);
  map_apply_visibility();
  map_cache_reset(0);
  const std::int32_t scale = m.view_scale;
  // The environment record is a plain byte buffer, so the scale is copied bytewise and needs no
  // alignment.
  std::memcpy(g + grenv::kScale, &scale, 4);
  grenv::set_word(g, grenv::kFocalSaved, 1);
  if (env_state().grenv_file != nullptr) map_write_graphics_env();
  app_status() = 1000;
}

namespace {

// Places the marker from the current view and device size, so it has to be called again after each
// redraw.
void mark_shown_point(const MapShownPoint& point) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int16_t sx = 0, sy = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, point.longitude, point.latitude, sx, sy);
  map_draw_location_marker(sx, sy, true, "", kNoLabel);
}

}  // namespace

// Shows a point in the middle of the map with a small window for zooming. The view is left where
// the last zoom put it; the code here does not restore the earlier one.
void map_view_location(const MapShownPoint& point) {
  MapState& m = map_state();
  display::mouse_hide();
  map_focal_set_view(point.latitude, point.longitude, point.range);
  display::mouse_move_to(m.device_w / 2, m.device_h / 2);
  map_redraw(1, 1, 1, 1);
  mark_shown_point(point);
  // Taken before the first zoom, so the reset view is the one this window opened with.
  m.reset_view = m.view;
  display::mouse_show();
  FormPtr f(frm_menu_new());
  if (!f) return;
  FormRecord* r = f.get();
  if (!frm_printf(r, "@p[0,0]@fd2[Zoom In ]", nullptr, &dlg_button_class, "Zoom in about the centre", "1") ||
      !frm_printf(r, "@p[0,10]@fd2[Zoom Out]", nullptr, &dlg_button_class, "Zoom out about the centre", "2") ||
      !frm_printf(r, "@p[0,20]@fd2[Return  ]", nullptr, &dlg_button_class, "Back to the map", "3"))
    return;
  frm_menu_end(r);
  dlg_setup_popup(*r, " View Location ", 1, 32, kViewLocationHelp);
  dlg_place_popup_at(*r, 0, 0);
  r->special_keys = [](kit::Form& form, std::uint16_t k) -> int {
    if (k == 0x011B) return 1;  // Esc does not leave this window: Return does
    return dlg_common_keys(form, k);
  };
  display::mouse_show();
  for (;;) {
    if (m.hooks.status_refresh) m.hooks.status_refresh();
    // Return gives 3, and a negative code also ends the loop; codes other than the two zoom
    // buttons just run the form again.
    const int code = kit::form_run(*r);
    if (code == 3 || code < 0) break;
    if (code != 1 && code != 2) continue;
    const std::int16_t cx = m.device_w / 2, cy = m.device_h / 2;
    // Zoom In passes 2 and Zoom Out 4, both about the centre of the device. A result of 0 skips
    // the redraw.
    if (map_zoom(code == 1 ? 2 : 4, cx, cy, m.view, m.device_w, m.device_h) != 0) {
      rec_refresh_map_params(m.view);
      map_apply_visibility();
      display::mouse_hide();
      map_redraw(1, 1, 1, 1);
      // The redraw paints over the marker, so it is placed again for the new scale.
      mark_shown_point(point);
      display::mouse_show();
    }
  }
  kit::form_close(*r);
}
