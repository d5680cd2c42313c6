/*
 * Carries out the map's edits and traces of the road network. An edit picks its nodes or link by a
 * click or takes an ID, changes copies of the node records in memory, and writes the nodes of a
 * link change as one group. The map cache and the label list are separate stores, so the edits
 * bring them in step with the records or drop them for a rebuild. A trace turns two ends into
 * matrix indexes, has the path computed and draws its legs, leaving its outcome in app_status for
 * the callers to show. Most actions return 0 when they were left or refused early.
 */
#include "network/ui/net_map_actions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_edit.h"
#include "mapview/map_markers.h"
#include "mapview/map_params.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "mapview/map_state.h"
#include "mapview/map_trace_path.h"
#include "mapview/view.h"
#include "network/mtx_path.h"
#include "network/net_formulas.h"
#include "network/net_label.h"
#include "network/net_node.h"
#include "network/net_settings.h"
#include "network/net_state.h"
#include "network/ui/net_node_form.h"
#include "platform/display/display.h"
#include "platform/kit/fields.h"
#include "process/app_process.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/dlg_dialogs.h"
#include "shell/dlg_mouse.h"
#include "shell/field_parse.h"
#include "shell/frm_language.h"

namespace {

// Message numbers double as result codes: trace_end and write_together return a number that can go
// straight to dlg_message_number, with 0 for success.
constexpr int kMsgPickedMissing = 635;
constexpr int kMsgMoreThanTwo = 7707, kMsgFewerThanTwo = 7708, kMsgOneWay = 7709;
constexpr int kMsgNodeFull = 585;
constexpr int kMsgZeroDistance = 7606;
constexpr int kMsgEraseFailed = 573;
constexpr int kMsgBlankId = 7704, kMsgFromBad = 7616, kMsgToBad = 7617, kMsgFromNeither = 7519,
              kMsgToNeither = 7520, kMsgSameIds = 7703;
constexpr int kMsgNoMatrix = 701, kMsgNotInMatrix = 637;
constexpr int kAddLinkHelp = 30, kEditLinkHelp = 32, kTraceIdHelp = 31;
constexpr char kSave[] = "Save Changes and Exit";
constexpr char kCancel[] = "Exit Without Saving";

KeyedFile* env() { return env_state().file; }
bool used(const LinkSlot& s) { return s.to_node[0] != ' ' && s.to_node[0] != '\0'; }
bool blank(const char* id8) { return id8 == nullptr || id8[0] == ' ' || id8[0] == '\0'; }

// The ID is copied out before the record is blanked, so id8 may point into l itself. A false
// result leaves l without a usable record.
bool read_location(const char* id8, LocationRecord& l) {
  char id[8];
  std::memcpy(id, id8, 8);
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id, 8);
  return env() != nullptr && rec_access('l', 'r', env(), &l, 9, 9) > 0;
}

void prompt(const char* text) {
  if (map_state().hooks.status_prompt) map_state().hooks.status_prompt(text);
}
void status_refresh() {
  if (map_state().hooks.status_refresh) map_state().hooks.status_refresh();
}

// Writes the nodes together: every one of them, or none. 0 or 572.
int write_together(std::initializer_list<const NodeRecord*> nodes) {
  // 'h' opens the group, 'r' completes it and 'd' drops it. merge_node calls this while its own
  // group is still open, so the pair here can be an inner one.
  if (kf_update(env(), 'h') != 0) return kNetWriteFailed;
  for (const NodeRecord* n : nodes) {
    NodeRecord copy = *n;  // the access leaves its buffer packed
    if (rec_access('n', 'w', env(), &copy, 9, 0) != 0) {
      kf_update(env(), 'd');
      return kNetWriteFailed;
    }
  }
  return kf_update(env(), 'r') == 0 ? 0 : kNetWriteFailed;
}

// Fills a 20-byte key without a terminator: the link key when b8 is given, otherwise the node ID
// padded with blanks.
void label_key(char* key, const char* a8, const char* b8) {
  std::memset(key, ' ', 20);
  if (b8) net_link_label_key(a8, b8, key);
  else std::memcpy(key, a8, 8);
}

// A cached link with its label; a cache without room is released, the next redraw rebuilds it.
void cache_link(const NodeRecord& from, const char* to8, std::int16_t label_kind) {
  if (!map_cache_active()) return;
  const NetSlotFind f = net_find_link_slot(from, to8);
  if (!f.found) return;
  char label[21];
  net_link_label_text(from, f.index, label_kind, label);
  const LinkSlot& s = from.links[f.index];
  if (map_cache_add_link(from.id, to8, label, s.link_type, s.road_type) == 0) map_cache_reset(0);
}

std::int16_t link_label_kind() { return map_state().label_kinds[0]; }

// ---- The link form of Add Link and Edit Link ----------------------------------------------

struct LinkValues {
  // The form edits this copy, and the slot takes the values only after an accepted OK, so Cancel
  // leaves the record as it was. Distance is held in tenths and toll in hundredths: 100 is 10.0
  // and 150 is 1.50.
  std::int16_t distance, speed, toll;
  char type[1], dir[2], road[1], name[20];
};

// 1 after OK with the slot stored and the reverse in step, else the form's code (0 Cancel, or
// 0 when the far node could not take the reverse link).
int link_form(NodeRecord& from, NodeRecord& to, bool add, char old_road) {
  const NetSlotFind f = net_find_link_slot(from, to.id);
  if (!f.found) return 0;
  LinkSlot& s = from.links[f.index];
  LinkValues v;
  v.distance = s.distance;
  v.speed = s.speed;
  v.toll = s.toll;
  v.type[0] = s.link_type;
  std::memcpy(v.dir, s.direction, 2);
  // The form cycles through O, D and blank only, so any other stored value is shown, and saved on
  // OK, as blank.
  v.road[0] = s.road_type == 'O' || s.road_type == 'D' ? s.road_type : ' ';
  std::memcpy(v.name, s.name, 20);
  char from_id[8], from_name[22], to_id[8], to_name[22];
  std::memcpy(from_id, from.id, 8);
  std::memcpy(from_name, from.name, 22);
  std::memcpy(to_id, to.id, 8);
  std::memcpy(to_name, to.name, 22);

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  // The chain stops at the first part that cannot be added, and the form is then given up before
  // anything is run.
  bool ok = frm_printf(r, " FROM                           TO\n ID:                            ID:\n") &&
            frm_printf(r, " Name:                          Name:\n\n") &&
            frm_printf(r, " Dist    Typ  Spd  Dir  RdTyp Toll    Link Name \n\n\n\n") &&
            frm_printf(r, "@p[1,8]@fp[@[8,#]]", from_id, &kit::string_field) &&
            frm_printf(r, "@p[2,8]@fp[@[22,#]]", from_name, &kit::string_field) &&
            frm_printf(r, "@p[1,39]@fp[@[8,#]]", to_id, &kit::string_field) &&
            frm_printf(r, "@p[2,39]@fp[@[22,#]]", to_name, &kit::string_field) &&
            frm_printf(r, "@p[5,1]@f{dist}d2[#####]", &v.distance, &kit::number16_field, "Enter a number from 0.1 to 999.9",
                       nullptr) &&
            frm_printf(r, "@p[5,10]@fd2[#]", v.type, &kit::cycle_field, "Space bar toggles", " ,1,2,3,4,5,6,7,8,9,B") &&
            frm_printf(r, "@p[5,14]@f{speed}d2[###]", &v.speed, &kit::number16_field, "Enter a number from 0 to 999",
                       nullptr) &&
            frm_printf(r, "@p[5,20]@fd3[##]", v.dir, &kit::cycle_field, "Enter N,W,S,E,NW,NE,SW or SE",
                       "  ,E ,W ,N ,S ,NW,NE,SW,SE", "U<_") &&
            frm_printf(r, "@p[5,26]@fd2[#]", v.road, &kit::cycle_field, "Space bar toggles", "O,D, ") &&
            frm_printf(r, "@p[5,30]@f{toll}d2[######]", &v.toll, &kit::number16_field,
                       "Enter a number between 0 and 300.00", nullptr) &&
            frm_printf(r, "@p[5,38]@fd3[@[20,#]]", v.name, &kit::string_field, nullptr, nullptr, "U<_") &&
            frm_printf(r, "@p[8,4]@fd2[   OK   ]", nullptr, &dlg_button_class, kSave, "1") &&
            frm_printf(r, "@p[8,54]@fd2[ Cancel ]", nullptr, &dlg_button_class, kCancel, "0");
  if (!ok) return 0;
  // Limits are in stored units, not in what is typed: with two decimals the toll limit of 30000
  // reads as 300.00.
  kit::Field& d = r->field(r->find("dist"));
  d.decimals = 1, d.lo = 0, d.hi = 32767;
  kit::Field& sp = r->field(r->find("speed"));
  sp.lo = 0, sp.hi = 999;
  kit::Field& t = r->field(r->find("toll"));
  t.decimals = 2, t.lo = 0, t.hi = 30000;
  frm_menu_end(r);
  dlg_setup_popup(*r, add ? "Add Link" : "Edit Link", 9, 65, add ? kAddLinkHelp : kEditLinkHelp);
  r->special_keys = dlg_common_keys;

  int code = 0;
  for (;;) {
    // A refused OK comes back here. The entries were already stored in v, so the reload shows what
    // the user typed and not the old slot.
    kit::form_load_all(*r);
    code = kit::form_run(*r);
    if (code != 1) break;
    kit::form_store_all(*r);
    // Exactly one of type and speed must be given: type 9 with speed 0 passes, and so does a blank
    // type with speed 55, but 9 with 55 or blank with 0 is refused.
    if (v.type[0] != ' ' && v.speed != 0) {
      dlg_message("You may specify speed OR type, but not both");
    } else if (v.type[0] == ' ' && v.speed == 0) {
      dlg_message("You must specify speed OR type, but not both");
    } else if (v.distance == 0 && v.type[0] != 'B') {
      dlg_message_number(kMsgZeroDistance);  // only a barrier may have no length
    } else {
      break;
    }
  }
  kit::form_close(*r);
  if (code != 1) return code;
  // From here on both records change in memory only. The caller writes them when the result is 1
  // and must discard them otherwise, since the slot is already altered if the reverse link fails.
  s.distance = v.distance;
  s.speed = v.speed;
  s.toll = v.toll;
  s.link_type = v.type[0];
  std::memcpy(s.direction, v.dir, 2);
  s.road_type = v.road[0];
  std::memcpy(s.name, v.name, 20);
  // The slot already holds the new road type, so the earlier one has to be passed in for the
  // reverse side to be brought in step.
  if (net_sync_reverse_link(from, to, add, old_road) == 0) {
    dlg_message(" Problem updating node data. ");
    return 0;
  }
  return 1;
}

// Waits for a click that picks a node: true with its point and record; false when an event that
// is no click ended the wait.
bool pick_node(const char* text, const char* refuse_id, char* id8, std::int16_t& sx, std::int16_t& sy,
               NodeRecord& node) {
  const MapState& m = map_state();
  // A click that hits no node, the refused node or an unreadable record asks again. The outputs
  // count only after true, because a rejected click may have filled some of them.
  for (;;) {
    prompt(text);
    int x = 0, y = 0;
    if (dlg_wait_click(&x, &y) != 1) return false;
    if (net_pick_node(2, std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, sx, sy, id8, 'l') == 0)
      continue;
    if (refuse_id != nullptr && std::memcmp(refuse_id, id8, 8) == 0) {
      dlg_message("Cannot link node to itself!");
      continue;
    }
    if (!net_read_node(env(), id8, node)) continue;
    map_draw_node_marker(sx, sy, true, nullptr, kNoLabel);
    dlg_wait_button_release();  // the release of this click is no click of its own
    return true;
  }
}

// The merged slot of a node's two links (distance and toll summed, as far as they go; the other
// values from the longer link, the second on a tie) towards `to`, with `direction`.
LinkSlot merged_slot(const LinkSlot& a, const LinkSlot& b, const char* to8, const char* direction) {
  const LinkSlot& longer = a.distance > b.distance ? a : b;
  LinkSlot s = longer;
  // The sums are made in 32 bits and then capped, as 20000 + 20000 would not fit the 16-bit field
  // and is stored as 32767. The toll cap is the link form's own limit. Distances 100 and 90 with
  // tolls 150 and 50 give 190 and 200.
  s.distance = static_cast<std::int16_t>(std::min<std::int32_t>(std::int32_t{a.distance} + b.distance, 32767));
  s.toll = static_cast<std::int16_t>(std::min<std::int32_t>(std::int32_t{a.toll} + b.toll, 30000));
  std::memcpy(s.to_node, to8, 8);
  std::memcpy(s.direction, direction, 2);
  return s;
}

void forget_node_labels(const NodeRecord& n) {
  char key[20];
  // Used slots are taken to be packed at the front, so the first empty one ends the walk. The keys
  // run from this node to its neighbours.
  for (int k = 0; k < kNodeLinkSlots && used(n.links[k]); ++k) {
    label_key(key, n.id, n.links[k].to_node);
    map_label_list('d', 'k', key, nullptr);
  }
  label_key(key, n.id, nullptr);
  map_label_list('d', 'n', key, nullptr);
}

int edit_node(const char* id8) {
  NodeRecord n;
  if (!net_read_node(env(), id8, n)) {
    dlg_message_number(kMsgPickedMissing);
    return 0;
  }
  // The list borrows n as its record buffer and the start of n as its key, so n must outlive the
  // edit call.
  auto list = app_new_record_list('n', 8, 1, env(), 100);
  list->record = &n;
  list->key = reinterpret_cast<char*>(&n);
  return net_edit_node(*list, kNodeForm);
}

int delete_node(const char* id8) {
  // The stored ID is blank-padded; the padding is stripped for the question only, and the full
  // eight characters are used for the file.
  std::string id(id8, 8);
  while (!id.empty() && id.back() == ' ') id.pop_back();
  const std::string q = "Are you sure you want to delete node " + id + "?";
  if (dlg_yes_no(q.c_str()) != 1) return 0;
  app_status() = 0;
  NodeRecord n;
  // The labels have to go before the node does, because their keys are built from the link slots
  // of its record.
  if (net_read_node(env(), id8, n)) forget_node_labels(n);
  // Links into the node from anywhere are gone with it: the cache is built again.
  map_cache_reset(0);
  // A user break is no error to report. The result is 1 whether or not the erase succeeded, as the
  // cache has been dropped by then in either case.
  const int rc = net_delete_nodes(env(), id8, 1);
  app_status() = 0;
  if (rc != 0 && rc != kMtxUserBreak) dlg_message_number(kMsgEraseFailed);
  return 1;
}

// Takes out a node that has exactly two links and joins its neighbours directly. The result is 0
// while nothing has been touched, and 1 once the question is answered yes, even if the merge then
// fails and shows its message.
int merge_node(const char* id8) {
  app_status() = 0;
  NodeRecord n;
  if (!net_read_node(env(), id8, n)) return 0;
  const int links = net_count_links(n);
  int msg = links > 2 ? kMsgMoreThanTwo : links < 2 ? kMsgFewerThanTwo : 0;
  // Reached only with exactly two links, so slots 0 and 1 are the ones in use.
  if (msg == 0 && (n.links[0].road_type == 'O' || n.links[1].road_type == 'O')) msg = kMsgOneWay;
  if (msg != 0) {
    dlg_message_number(msg);
    return 0;
  }
  NodeRecord a, b;
  if (!net_read_node(env(), n.links[0].to_node, a) || !net_read_node(env(), n.links[1].to_node, b)) return 0;
  // Neighbours that are linked already, either way, keep their own link.
  if (net_find_link_slot(a, b.id).found || net_find_link_slot(b, a.id).found) return 0;
  if (dlg_yes_no("Are you sure you want to merge the two links?") != 1) return 0;
  forget_node_labels(n);
  map_cache_remove('n', n.id);
  const LinkSlot to_a = n.links[0], to_b = n.links[1];  // the node's links to A and to B
  const LinkSlot& near_a = to_a;
  const LinkSlot& near_b = to_b;
  // The erase and both neighbour writes share one group. Without it a failure after the erase
  // would leave the neighbours with neither the node nor the new link between them.
  int status = kf_update(env(), 'h') == 0 ? 0 : kNetWriteFailed;
  if (status == 0) status = net_delete_nodes(env(), n.id, 1);
  // The neighbours are read again because the erase took their links to the node out of the file.
  // Writing the copies read earlier would put those links back.
  if (status == 0 && (!net_read_node(env(), a.id, a) || !net_read_node(env(), b.id, b))) status = kNetWriteFailed;
  if (status == 0) {
    // Each new link keeps the heading of the half that leads to its far end. With A to the west
    // and B to the east of the node, A to B gets E and B to A gets W.
    const LinkSlot ab = merged_slot(near_a, near_b, b.id, to_b.direction);
    const LinkSlot ba = merged_slot(near_a, near_b, a.id, to_a.direction);
    const NetSlotFind pa = net_insert_link_slot(a, b.id);
    const NetSlotFind pb = net_insert_link_slot(b, a.id);
    // An insert that finds no free slot reports not found; both ends are checked before either is
    // written.
    if (!pa.found || !pb.found) {
      status = kNetNeighbourFull;
    } else {
      a.links[pa.index] = ab;
      b.links[pb.index] = ba;
      status = write_together({&a, &b});
    }
  }
  if (status == 0) {
    if (kf_update(env(), 'r') != 0) status = kNetWriteFailed;
  } else {
    kf_update(env(), 'd');
  }
  // On success the node has already left the cache, so adding the two new links is enough. After a
  // failure the cache lacks a node the file may still hold, and is rebuilt.
  if (status == 0) {
    cache_link(a, b.id, link_label_kind());
    cache_link(b, a.id, link_label_kind());
  } else {
    map_cache_reset(0);
    if (status != kMtxUserBreak) dlg_message_number(status);
  }
  app_status() = 0;
  return 1;
}

// ---- The network trace ----------------------------------------------------------------------

struct TracePick {
  // Once done is set, one of the two IDs is filled and the other is blank. That blank is what
  // tells the trace which kind of place was picked.
  char node[8];
  char location[8];
  bool done = false;
  TracePick() { clear(); }
  void clear() {
    std::memset(node, ' ', 8);
    std::memset(location, ' ', 8);
    done = false;
  }
};
// The static keeps the first point between calls, so a trace left at its second step can be
// resumed with that point.
TracePick& first_pick() {
  static TracePick p;
  return p;
}

// One point of the trace by a click: a node, else a location. 1 picked, 0 nothing under the
// click, -1 the wait ended on an event that is no click.
int pick_point(TracePick& p) {
  const MapState& m = map_state();
  int x = 0, y = 0;
  if (dlg_wait_click(&x, &y) != 1) return -1;
  dlg_wait_button_release();
  std::int16_t sx = 0, sy = 0;
  char id[8];
  // Nodes are tried before locations, so where both lie under the click the node is taken.
  if (net_pick_node(2, std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, sx, sy, id, 'l') != 0) {
    std::memcpy(p.node, id, 8);
    gk_set_color(m.colors.pick_highlight);
    gk_move_to(sx, sy);
    gk_marker(m.styles.marker_kind);
    p.done = true;
    return 1;
  }
  if (map_location_at(std::int16_t(x), std::int16_t(y), m.view, m.device_w, m.device_h, id, sx, sy) != 0) {
    std::memcpy(p.location, id, 8);
    map_draw_location_marker(sx, sy, true, nullptr, kNoLabel);
    p.done = true;
    return 1;
  }
  return 0;
}

// Both IDs are compared, so a node and a location that share an ID still count as two different
// points.
bool same_point(const TracePick& a, const TracePick& b) {
  return std::memcmp(a.node, b.node, 8) == 0 && std::memcmp(a.location, b.location, 8) == 0;
}

// The end of a trace: its location record (blank ID for a node) and its node's index in the
// matrix. 0 or the message.
int trace_end(const char* node8, const char* location8, LocationRecord& l, std::int16_t& index) {
  char node[8];
  // A blank location means the end is a plain node. A location is traced through the node named in
  // its record, so one without a node cannot be an end.
  if (blank(location8)) {
    std::memset(&l, ' ', sizeof l);
    NodeRecord n;
    if (!net_read_node(env(), node8, n)) return kNetNoSuchNode;
    std::memcpy(node, node8, 8);
  } else {
    if (!read_location(location8, l)) return kMsgPickedMissing;
    if (blank(l.node)) return kNetNoSuchNode;
    std::memcpy(node, l.node, 8);
  }
  // The matrix must already be loaded, which net_trace sees to. A node can exist in the file and
  // still have no index in the matrix.
  const int i = net_state().matrix->find(node);
  if (i < 0) return kMsgNotInMatrix;
  index = static_cast<std::int16_t>(i);
  return 0;
}

void draw_trace(const std::vector<PathLeg>& legs) {
  MapState& m = map_state();
  TracedPath& t = m.trace;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  gk_set_color(m.colors.network_trace);
  gk_line_style(m.styles.route_style);
  dlg_mouse_hide();
  bool first = true;
  for (const PathLeg& l : legs) {
    // Each leg is drawn where its own kind of place is; the adjustment line has none.
    if (l.kind == kLegNone) continue;
    CoordIndexRecord idx;
    std::memset(&idx, ' ', sizeof idx);
    // The coordinate index keeps locations under 'a' and nodes under 'b', so the same ID may have
    // an entry of each kind.
    idx.kind = l.kind == kLegLocation ? 'a' : 'b';
    std::memcpy(idx.id, l.id, 8);
    // A leg without coordinates is passed over, and the line then runs straight from the point
    // before it to the one after.
    if (rec_access(idx.kind, 'r', env(), &idx, 9, 9) <= 0) continue;
    const std::int32_t lon = idx.longitude, lat = idx.latitude;  // out of the packed record
    // The trace keeps longitude and latitude, not screen positions, so the stored points do not
    // depend on the view they were drawn in.
    t.points.emplace_back(lon, lat);
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, lon, lat, sx, sy);
    if (first) gk_move_to(sx, sy);
    else gk_line_to(sx, sy);
    first = false;
  }
  dlg_mouse_show();
}

// The " Trace By ID " form's check of one field, shown in its prompt line.
int check_trace_id(kit::Form& form, int field) {
  // Returns 1 to hold the cursor in the field and 0 to let it leave.
  kit::Field& fl = form.field(field);
  std::string t = fl.value();
  // The typed text may be shorter than an ID. Padding to eight makes an empty field start with a
  // blank and gives the record reads their full key.
  t.resize(8, ' ');
  if (t[0] == ' ') {
    kit::form_prompt(form, "Required field");
    return 1;
  }
  if (fld_check_id(t.data(), 8) != 0) {
    kit::tone(1500, 1);
    return 1;
  }
  NodeRecord n;
  LocationRecord l;
  if (!read_location(t.data(), l) && !net_read_node(env(), t.data(), n)) {
    kit::form_prompt(form, "ID Does not exist");
    return 1;
  }
  return 0;
}

}  // namespace

// Length of the first part when a link is cut at a percentage, rounded down: 33 percent of 10 is
// 3.
std::int16_t net_split_first_part(std::int32_t percent, std::int16_t length) {
  percent = std::clamp<std::int32_t>(percent, 0, 100);
  const std::int32_t first = percent * length / 100;
  // Neither part may be empty when the length is 2 or more: for length 10, 0 percent gives 1 and
  // 100 percent gives 9. A length of 1 gives 1 and leaves nothing for the other part.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(first, 1, std::max<std::int32_t>(1, length - 1)));
}

// Runs the action chosen for a node: 's' edits, 'd' deletes and 'm' merges. Any other letter, or
// no open environment file, gives 0.
int net_node_action(char action, const char id8[8]) {
  if (env() == nullptr) return 0;
  switch (action) {
    case 's': return edit_node(id8);
    case 'd': return delete_node(id8);
    case 'm': return merge_node(id8);
    default: return 0;
  }
}

int net_add_link() {
  if (env() == nullptr) return 0;
  char first_id[8], second_id[8];
  std::int16_t fx = 0, fy = 0, sx = 0, sy = 0;
  NodeRecord first, second;
  if (!pick_node(" ADD LINK - Select first node on the link", nullptr, first_id, fx, fy, first)) return 0;
  if (!pick_node(" ADD LINK - Select second node on the link", first_id, second_id, sx, sy, second)) return 0;
  // The link lives in the second node, pointing at the first.
  const bool existing = net_find_link_slot(second, first.id).found;
  // Only a new link needs a free slot, and it needs one in both nodes. Tracing an existing link
  // again reuses its slot, so full nodes are no obstacle.
  if (!existing && (net_count_links(first) >= kNodeLinkSlots || net_count_links(second) >= kNodeLinkSlots)) {
    dlg_message_number(kMsgNodeFull);
    status_refresh();
    return 0;
  }
  prompt(" ADD LINK - Click the mouse to draw path, Click on NODE when done ");
  gk_move_to(sx, sy);
  const std::int32_t length = map_trace_link_path(fx, fy, sx, sy, map_state().view);
  if (length == 0) {
    status_refresh();
    return 1;  // the tracing was left: nothing changed
  }
  // The first node as the file holds it, kept to undo its new slot for a one-way link and to tell
  // later whether it needs writing.
  const NodeRecord first_file = first;
  if (existing) {
    // A link that exists already takes only the new length here; its other values come up in the
    // form as they were.
    second.links[net_find_link_slot(second, first.id).index].distance = static_cast<std::int16_t>(length);
  } else {
    net_insert_link_slot(second, first.id);
    net_insert_link_slot(first, second.id);
    LinkSlot& s = second.links[net_find_link_slot(second, first.id).index];
    s.link_type = '9';
    s.road_type = ' ';
    s.distance = static_cast<std::int16_t>(length);
  }
  // The reverse side is filled before the form opens, so both nodes describe the same link when
  // the form's own step brings them in line again.
  net_mirror_link(second, first);
  const char old_road = existing ? second.links[net_find_link_slot(second, first.id).index].road_type : ' ';
  if (link_form(second, first, !existing, existing ? old_road : ' ') == 1) {
    const LinkSlot& s = second.links[net_find_link_slot(second, first.id).index];
    const bool one_way = s.road_type == 'O';
    // A one-way link lives in its from-node only: a new one leaves the first node as the file
    // holds it; a link made one-way takes the reverse slot out of it.
    if (one_way && !existing) first = first_file;
    // The whole records are compared, so the first node is left out of the write when the edit did
    // not change it.
    const bool first_changed = std::memcmp(&first, &first_file, sizeof first) != 0;
    const int rc = first_changed ? write_together({&second, &first}) : write_together({&second});
    if (rc != 0) {
      dlg_message_number(rc);
      map_cache_reset(0);
    } else {
      // Runs after the write, so the cache shows only what the file has taken. A one-way link is
      // cached in its own direction alone.
      cache_link(second, first.id, link_label_kind());
      if (!one_way) cache_link(first, second.id, link_label_kind());
    }
  }
  status_refresh();
  return 1;
}

int net_edit_link(std::int16_t pick_mode, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                  const ViewExtent& view, std::int16_t label_kind, int* changed) {
  if (pick_mode != 2 || env() == nullptr) return 0;
  char from_id[8], to_id[8];
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 1;
  if (map_link_at(x, y, view, w, h, from_id, to_id, x1, y1, x2, y2, width) == 0) return 0;
  map_draw_link_marker(x1, y1, x2, y2, true, width);
  NodeRecord from, to;
  int saved = 0;
  if (net_read_node(env(), from_id, from) && net_read_node(env(), to_id, to) && net_find_link_slot(from, to.id).found) {
    // Read before the form runs, because an accepted form overwrites the road type in this very
    // slot.
    const char old_road = from.links[net_find_link_slot(from, to.id).index].road_type;
    if (link_form(from, to, false, old_road) == 1) {
      const int rc = write_together({&from, &to});
      if (rc != 0) {
        dlg_message_number(rc);
        map_cache_reset(0);
      } else {
        saved = 1;
        if (changed) *changed = 1;
        if (map_cache_active()) {
          // Both directions are removed first and then added back as they apply. A link changed
          // from two-way to one-way would otherwise keep its reverse in the cache.
          map_cache_remove('k', from.id, to.id);
          map_cache_remove('k', to.id, from.id);
          cache_link(from, to.id, label_kind);
          if (from.links[net_find_link_slot(from, to.id).index].road_type != 'O') cache_link(to, from.id, label_kind);
        }
      }
    }
  }
  app_status() = 0;
  map_draw_link_marker(x1, y1, x2, y2, false, width);
  // The result is also 1 when a travel path is on show, even if nothing was saved. Only the
  // changed flag says that a link was really stored.
  const char* shown = map_state().travel_paths[0];
  return saved != 0 || (shown[0] != ' ' && shown[0] != '\0') ? 1 : 0;
}

int net_split_link(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h) {
  if (env() == nullptr) return 0;
  char xid[8], yid[8];
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 1;
  if (map_link_at(x, y, view, w, h, xid, yid, x1, y1, x2, y2, width) == 0) return 0;
  map_draw_link_marker(x1, y1, x2, y2, true, width);
  auto unmark = [&] { map_draw_link_marker(x1, y1, x2, y2, false, width); };
  NodeRecord X, Y;
  if (!net_read_node(env(), xid, X) || !net_read_node(env(), yid, Y)) return unmark(), 0;
  // The picked ends may come in the reverse of a one-way link's direction. The swap makes X the
  // node that holds the link, which the rest relies on.
  if (!net_find_link_slot(X, Y.id).found && net_find_link_slot(Y, X.id).found &&
      Y.links[net_find_link_slot(Y, X.id).index].road_type == 'O')
    std::swap(X, Y);
  const NetSlotFind fx = net_find_link_slot(X, Y.id);
  if (!fx.found) return unmark(), 0;
  // Copied, not referenced, since the slot is removed from X below while its values are still
  // needed for both halves.
  const LinkSlot old = X.links[fx.index];
  // Each half needs a length of at least 1, so 2 is the shortest link that can be cut.
  if (old.distance < 2) {
    dlg_message(" This link is too short to be split. ");
    return unmark(), 0;
  }
  if (dlg_yes_no("Are you sure you want to split this link?") != 1) return unmark(), 0;
  prompt(" SPLIT LINK -> ADD NODE...Please click on the location of the new node");
  dlg_wait_button_release();
  int cx = 0, cy = 0;
  char nid[8];
  std::int16_t nx = 0, ny = 0;
  // The click must come first, as its position is what the new node is made from. The node is then
  // read back under the ID it was given.
  if (dlg_wait_click(&cx, &cy) != 1 ||
      map_add_node(0, std::int16_t(cx), std::int16_t(cy), view, w, h, map_state().label_kinds[2], nid, nx, ny) != 1)
    return unmark(), 0;
  NodeRecord N;
  if (!net_read_node(env(), nid, N)) return unmark(), 0;

  const bool km = env_state().header.units != 0;
  // The cut follows the new node's straight-line share of the way from X: 30 out of 40 gives 75
  // percent. Ends at the same spot give 0, and a node placed farther out than Y gives over 100;
  // net_split_first_part clamps both.
  const std::int32_t dxy = net_straight_line_distance(X.longitude, X.latitude, Y.longitude, Y.latitude, km);
  const std::int32_t dxn = net_straight_line_distance(X.longitude, X.latitude, N.longitude, N.latitude, km);
  const std::int32_t p = dxy == 0 ? 0 : std::int32_t{100} * dxn / dxy;
  // One part of a link from one end: its length, its own values, the toll on the longer part,
  // and the state line where it falls inside the part.
  auto part = [](const LinkSlot& from_end, const char* to8, std::int16_t length, std::int16_t offset,
                 bool takes_toll) {
    LinkSlot s = from_end;
    std::memcpy(s.to_node, to8, 8);
    s.distance = length;
    s.toll = takes_toll ? from_end.toll : 0;
    // The state line is reckoned from the start of the part. With a crossing at 60 on a link of 90
    // cut at 40, the first part gets 0 and the second gets 20. A crossing exactly at the cut falls
    // in neither.
    const std::int32_t cross = std::int32_t{from_end.state_cross} - offset;
    s.state_cross = from_end.state_cross != 0 && cross > 0 && cross < length ? static_cast<std::int16_t>(cross) : 0;
    return s;
  };
  const std::int16_t L = old.distance;
  const std::int16_t first = net_split_first_part(p, L);
  const std::int16_t second = static_cast<std::int16_t>(L - first);
  // Only one half carries the toll, so a trip over both pays it once. Equal halves put it on the
  // one from N to Y.
  const bool toll_first = second < first;
  net_insert_link_slot(N, Y.id);
  N.links[net_find_link_slot(N, Y.id).index] = part(old, Y.id, second, first, !toll_first);
  if (old.road_type == 'O') {
    // The old link is taken out before the new one goes in, so its slot is free even when X was
    // full. Y holds no part of a one-way link and stays as it is.
    net_remove_link(X, Y.id);
    net_insert_link_slot(X, N.id);
    X.links[net_find_link_slot(X, N.id).index] = part(old, N.id, first, 0, toll_first);
  } else {
    // The far end keeps values of its own on a dual-way link: its half is built from them.
    const NetSlotFind fy = net_find_link_slot(Y, X.id);
    // Taken before the removals below, which would lose the far end's own values.
    const LinkSlot far = fy.found ? Y.links[fy.index] : old;
    const bool dual = old.road_type == 'D' && fy.found;
    net_remove_link(X, Y.id);
    net_remove_link(Y, X.id);
    net_insert_link_slot(X, N.id);
    net_insert_link_slot(Y, N.id);
    if (dual) {
      // The far direction is cut at the same point, reckoned from X as the near one is: cut
      // again from Y its parts would round the other way, and each half would have two lengths.
      const std::int16_t far_x_side = net_split_first_part(p, far.distance);
      const std::int16_t far_y_side = static_cast<std::int16_t>(far.distance - far_x_side);
      net_insert_link_slot(N, X.id);
      // Seen from Y, the part from N to X starts after the Y side, hence that offset for the state
      // line. On equal halves the toll again goes to the part beyond N.
      N.links[net_find_link_slot(N, X.id).index] = part(far, X.id, far_x_side, far_y_side, far_x_side >= far_y_side);
      X.links[net_find_link_slot(X, N.id).index] = part(old, N.id, first, 0, toll_first);
      Y.links[net_find_link_slot(Y, N.id).index] = part(far, N.id, far_y_side, 0, far_y_side > far_x_side);
    } else {
      net_insert_link_slot(N, X.id);
      LinkSlot back = part(old, X.id, first, 0, toll_first);
      net_reverse_direction(old.direction, back.direction);
      back.state_cross = old.state_cross != 0 && old.state_cross < first ? static_cast<std::int16_t>(first - old.state_cross) : 0;
      N.links[net_find_link_slot(N, X.id).index] = back;
      // N's two slots are complete at this point, and the empty ones just inserted in X and Y are
      // filled from them. Mirroring earlier would copy unfinished values.
      net_mirror_link(N, X);
      net_mirror_link(N, Y);
    }
  }
  char key[20];
  // The direct link no longer exists, so its label goes in both directions, whichever end it was
  // stored under.
  label_key(key, X.id, Y.id);
  map_label_list('d', 'k', key, nullptr);
  label_key(key, Y.id, X.id);
  map_label_list('d', 'k', key, nullptr);
  map_cache_reset(0);
  // Y is written only when its record was changed, which a one-way split does not do.
  const int rc = old.road_type == 'O' ? write_together({&N, &X}) : write_together({&N, &X, &Y});
  if (rc != 0) dlg_message_number(rc);
  unmark();
  return rc == 0 ? 1 : 0;
}

// Forgets the trace and switches it off, but draws nothing, so a line already on the screen stays
// until a redraw.
void net_trace_clear() {
  TracedPath& t = map_state().trace;
  t.points.clear();
  t.on = 0;
}

// Each end is a node or a location; a non-blank location takes precedence over the node. The
// outcome is in app_status: 0 with the trace drawn, else the message number for the caller to show
// and reset.
void net_trace(const char* node1, const char* node2, const char* location1, const char* location2) {
  app_status() = 0;
  // The network is loaded on first need. A status left by a failed load is cleared, as the test
  // that follows reports the absent matrix with its own number.
  if (!net_state().matrix && mtx_load_network() != 0) app_status() = 0;
  if (!net_state().matrix) {
    app_status() = kMsgNoMatrix;
    return;
  }
  const MatrixHandle& h = *net_state().matrix;
  PathQuery q;
  int rc = trace_end(node1, location1, *q.location[0], q.trip.node_a);
  if (rc == 0) rc = trace_end(node2, location2, *q.location[1], q.trip.node_b);
  std::vector<PathLeg> legs;
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
  if (rc == 0) rc = mtx_path_compute(env(), h, s, q, false, legs);
  if (rc != 0) {
    app_status() = static_cast<std::int16_t>(rc);
    return;
  }
  // The previous trace is dropped only now that a new path is known, so a failed request leaves it
  // in place.
  net_trace_clear();
  map_state().trace.on = 1;
  draw_trace(legs);
}

int net_trace_by_clicks() {
  TracePick& first = first_pick();
  prompt(" NETWORK TRACE...Click on the FIRST node");
  if (first.done) {
    // A first point held from the last run: the first event only ends this step.
    int x = 0, y = 0;
    dlg_wait_click(&x, &y);
  } else {
    for (;;) {
      const int r = pick_point(first);
      if (r < 0) return 0;
      if (r > 0) break;
    }
  }
  TracePick second;
  prompt(" NETWORK TRACE...Click on the SECOND node");
  for (;;) {
    const int r = pick_point(second);
    // Leaving at this step keeps the first point for the next run.
    if (r < 0) return 0;
    if (r > 0 && !same_point(first, second)) break;
    // A miss or the first point clicked again starts the second pick afresh, so no ID from the
    // rejected click is carried over.
    second.clear();
  }
  // From the second point to the first.
  net_trace(second.node, first.node, second.location, first.location);
  // The first point is released after the trace whether it succeeded or not, so the next run
  // begins with a new pair.
  first.clear();
  if (app_status() != 0) {
    dlg_message_number(app_status());
    app_status() = 0;
  }
  return 1;
}

int net_trace_by_id() {
  char from[8], to[8];
  std::memset(from, ' ', 8);
  std::memset(to, ' ', 8);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  if (!frm_printf(r, "\n From:\n To:") ||
      !frm_printf(r, "@p[1,9]@fd3[@[8,#]]", from, &kit::string_field, "Enter a valid node ID", nullptr, "U<_") ||
      !frm_printf(r, "@p[2,9]@fd3[@[8,#]]", to, &kit::string_field, "Enter a valid node ID", nullptr, "U<_") ||
      !frm_printf(r, "@p[4, 2]@fd2[  OK  ]", nullptr, &dlg_button_class, kSave, "1") ||
      !frm_printf(r, "@p[4,17]@fd2[Cancel]", nullptr, &dlg_button_class, kCancel, "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, "Trace By ID", 6, 25, kTraceIdHelp);
  r->special_keys = dlg_common_keys;
  // Cancel was added last, so it has the highest index. A field added after it would break this.
  const int cancel = r->field_count() - 1;
  // Fields 0 and 1 are the two IDs, and only they are checked on leaving. A mouse click on Cancel
  // gets past the check, so an empty or wrong ID cannot trap the user; the divisions turn pixels
  // into 8 by 16 character cells.
  r->before_field_leave = [cancel](kit::Form& form, int n) -> int {
    if (n > 1) return 0;
    if (form.leaving_by_mouse && kit::form_field_at(form, display::mouse_x() / 8, display::mouse_y() / 16) == cancel)
      return 0;
    return check_trace_id(form, n);
  };
  const int code = kit::form_run(*r);
  if (code != 0) kit::form_store_all(*r);
  kit::form_close(*r);
  int result = 0;
  if (code != 0) {
    LocationRecord l;
    NodeRecord n;
    auto is_location = [&](const char* id) { return read_location(id, l); };
    auto exists = [&](const char* id) { return read_location(id, l) || net_read_node(env(), id, n); };
    int msg = 0;
    char fcheck[8], tcheck[8];
    // The ID check gets copies, so nothing it does to its buffer can reach the IDs used for the
    // trace.
    std::memcpy(fcheck, from, 8);
    std::memcpy(tcheck, to, 8);
    if (blank(from)) msg = kMsgBlankId;
    else if (fld_check_id(fcheck, 8) != 0) msg = kMsgFromBad;
    else if (!exists(from)) msg = kMsgFromNeither;
    // The To checks run after the From checks and overwrite their message: with both IDs wrong,
    // only the one about To is shown.
    if (blank(to)) msg = kMsgBlankId;
    else if (fld_check_id(tcheck, 8) != 0) msg = kMsgToBad;
    else if (!exists(to)) msg = kMsgToNeither;
    if (msg == 0 && std::memcmp(from, to, 8) == 0) msg = kMsgSameIds;
    if (msg != 0) {
      dlg_message_number(msg);
    } else {
      char blank8[8];
      std::memset(blank8, ' ', 8);
      // An ID that names both a location and a node is traced as the location. Each end is passed
      // in one argument, with blanks in the other.
      const bool from_loc = is_location(from), to_loc = is_location(to);
      net_trace(from_loc ? blank8 : from, to_loc ? blank8 : to, from_loc ? from : blank8, to_loc ? to : blank8);
      if (app_status() != 0) {
        dlg_message_number(app_status());
        app_status() = 0;
      } else {
        result = 1;
      }
    }
  }
  return result;
}
