/*
 * Lets a user label single objects on the map by clicking them. Each click handler works on its
 * own state in map_state().object_labels: a click on the object being labelled steps or toggles
 * its content, while a click on another one stores the first choice and takes the new object over.
 * Taking an object over removes the label it already carries, redrawing the map if there is one,
 * and then saves the screen where the new label will go, so that later steps can restore that
 * patch before drawing. The op 'f' stores the last choice and must come at the end, because until
 * then the choice exists only in the state and on the screen.
 */
#include "mapview/map_object_labels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "geocode/street_record.h"
#include "locations/loc_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_draw.h"
#include "mapview/map_icons.h"
#include "mapview/map_labels.h"
#include "mapview/map_markers.h"
#include "mapview/map_objects.h"
#include "mapview/map_orders.h"
#include "mapview/map_picks.h"
#include "mapview/map_redraw.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "network/net_label.h"
#include "platform/gk/gk.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/browse_list.h"
#include "shell/dlg_mouse.h"

namespace {

constexpr std::int16_t kBlue = 1;
// Largest distance on each axis, in screen units, at which a click still counts as the same
// object: with one at (100, 80), x from 97 to 103 and y from 77 to 83 match.
constexpr std::int16_t kSameUnits = 3;

// Keeps the mouse cursor off the screen while a rectangle is saved, restored or drawn over, so
// that its image can't end up in the saved pixels. The destructor shows it again on the early
// returns too.
struct MouseHidden {
  MouseHidden() { dlg_mouse_hide(); }
  ~MouseHidden() { dlg_mouse_show(); }
};

ObjectLabels& labels() { return map_state().object_labels; }

bool has_object(const ObjectLabelState& s) { return s.key[0] != ' ' && s.key[0] != '\0'; }

// Copies exactly n bytes, so `text` needs no terminator but must have that many readable bytes.
// The cap of 25 leaves the last of the 26 bytes zero, and the record's blank padding is trimmed
// afterwards.
void set_text(ObjectLabelState& s, int i, std::int16_t code, const char* text, int width) {
  s.code[i] = code;
  std::memset(s.text[i], 0, sizeof s.text[i]);
  const int n = std::clamp(width, 0, 25);
  std::memcpy(s.text[i], text, static_cast<std::size_t>(n));
  txt_rtrim(s.text[i], n);
}

// The screen under `blanks` blanks with their baseline at the label point, kept to be put back.
void save_under(ObjectLabelState& s, int blanks) {
  const MapState& m = map_state();
  char text[32];
  blanks = std::clamp(blanks, 1, 31);
  std::memset(text, ' ', static_cast<std::size_t>(blanks));
  text[blanks] = '\0';
  gk_word tw = 0, th = 0;
  gk_text_extent(text, tw, th);
  // The rectangle is the text's box cut to the device: with label_y 100 and a text height of 12 it
  // covers rows 89 to 100. Both corners are clamped, so a label partly off the map still gives a
  // valid rectangle.
  const int x1 = std::clamp<int>(s.label_x, 0, m.device_w - 1);
  const int y1 = std::clamp<int>(s.label_y - th + 1, 0, m.device_h - 1);
  const int x2 = std::clamp<int>(s.label_x + tw - 1, 0, m.device_w - 1);
  const int y2 = std::clamp<int>(s.label_y, 0, m.device_h - 1);
  s.saved.assign(map_rect_save_size(std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2)), 0);
  // The clamped corner is kept, not the label point, because the pixels must go back exactly where
  // they were read.
  s.saved_x = std::int16_t(x1), s.saved_y = std::int16_t(y1);
  // A failed save leaves the buffer empty, which put_back takes as nothing to restore.
  if (gk_save_rect(gk_word(x1), gk_word(y1), gk_word(x2), gk_word(y2), s.saved.data(), s.saved.size()) != 0)
    s.saved.clear();
}

void put_back(const std::vector<std::uint8_t>& saved, std::int16_t x, std::int16_t y) {
  if (!saved.empty()) gk_restore_rect(x, y, saved.data(), saved.size(), gk::kPutCopy);
}

// Restoring comes first, so the previous content disappears before the next is drawn. For the
// empty content the restore is all that happens, and that is how a label is switched off.
void draw_label(const ObjectLabelState& s, std::int16_t colour) {
  put_back(s.saved, s.saved_x, s.saved_y);
  const char* text = s.text[s.index];
  if (text[0] == '\0') return;
  gk_text_style(1, 1, 0, 0);
  gk_text_colors(colour, map_state().colors.background);
  gk_text_pos(s.label_x, s.label_y);
  gk_draw_text(text);
  gk_end_text();
}

// ---- What differs between the kinds ---------------------------------------------------------

struct Kind {
  char list_type;          // the label list's type letter
  char cache_kind;         // 0: not cached
  // Counts the empty content as well, so it must equal the number of texts the kind's click
  // function fills in, and may not exceed kObjectLabelContents. A location has 4: none, ID, label
  // and city.
  int contents;
  int blanks;              // the widest label
  int key_width;
};
constexpr Kind kLocation{'l', 'l', 4, 24, 8};
constexpr Kind kNode{'n', 'n', 4, 22, 8};
constexpr Kind kLink{'k', 'k', 4, 20, 16};
constexpr Kind kStop{'s', 0, 5, 24, 8};

// The order in label_kinds is not that of the constants above: 0 is links, 1 locations, 2 nodes
// and 3 stops.
std::int16_t layer_default(const Kind& k) {
  const MapState& m = map_state();
  switch (k.list_type) {
    case 'l': return m.label_kinds[1];
    case 'n': return m.label_kinds[2];
    case 'k': return m.label_kinds[0];
    default: return m.label_kinds[3];
  }
}

void cache_label(const Kind& k, const ObjectLabelState& s, const char* text) {
  if (k.cache_kind == 0 || !map_cache_active()) return;
  // A link is cached under its two node IDs, which lie one after the other in the 16-byte key; the
  // other kinds have a single ID and pass null for the second.
  map_cache_set_label(k.cache_kind, s.key, k.cache_kind == 'k' ? s.key + 8 : nullptr, text);
}

// The label stays as chosen: in the label list when it is not the layer's default, in the cache.
void store(const Kind& k, ObjectLabelState& s) {
  if (has_object(s)) {
    // The old entry goes first, so choosing the layer's default leaves no entry behind and any
    // other choice leaves just the new one. "No label" is a choice like the rest and is listed
    // when the default is to show something.
    map_label_list('d', k.list_type, s.key, nullptr);
    std::int16_t code = s.code[s.index];
    if (code != layer_default(k)) map_label_list('a', k.list_type, s.key, &code);
    cache_label(k, s, s.text[s.index]);
  }
  // The saved pixels are dropped without being put back, which is what leaves the finished label
  // standing on the screen.
  s.saved.clear();
  s.saved.shrink_to_fit();
}

// The blank key makes a second finish store nothing, and kNoObject lies too far off the map for a
// click on it to match. Index 1 makes the next object start with its first real content instead of
// the empty one.
void finish(const Kind& k, ObjectLabelState& s) {
  store(k, s);
  std::memset(s.key, ' ', sizeof s.key);
  s.x = s.y = kNoObject;
  s.index = 1;
}

// Names the one object whose label the next redraw has to leave out. take_new switches it on just
// before its redraw and off right after, so that later redraws are not affected.
void set_eraser(char type, const char* key, bool on) {
  LabelErasers& e = map_state().erasers;
  switch (type) {
    case 'l': e.location = on, std::memcpy(e.location_id, key, 8); break;
    case 'n': e.node = on, std::memcpy(e.node_id, key, 8); break;
    case 'k': e.link = on, std::memcpy(e.link_key, key, 16); break;
    default: e.stop = on, std::memcpy(e.stop_location, key, 8); break;
  }
}

// A new object's label: whatever label it carries now comes off first (one redraw without it),
// then the screen under the widest label is kept.
void take_new(const Kind& k, ObjectLabelState& s) {
  bool labelled;
  char cached[32] = {};
  // For a cached kind the cache tells whether a label is showing. Otherwise the label list is
  // asked, with the layer's default put in `value` beforehand.
  if (k.cache_kind != 0 && map_cache_active()) {
    map_cache_get_label(k.cache_kind, s.key, k.cache_kind == 'k' ? s.key + 8 : nullptr, cached, sizeof cached);
    labelled = cached[0] != '\0';
  } else {
    std::int16_t value = layer_default(k);
    map_label_list('g', k.list_type, s.key, &value);
    labelled = value != kNoLabel;
  }
  if (labelled) {
    // Both the cached text and the list entry are removed before the redraw, and the eraser covers
    // the label that the layer's default would still draw.
    cache_label(k, s, "");
    map_label_list('d', k.list_type, s.key, nullptr);
    set_eraser(k.list_type, s.key, true);
    map_redraw(1, 1, 0, 1);
    set_eraser(k.list_type, s.key, false);
  }
  // This has to follow the redraw: saved earlier, the pixels would contain the old label and bring
  // it back at each step.
  save_under(s, k.blanks);
}

bool near_point(const ObjectLabelState& s, std::int16_t x, std::int16_t y) {
  return std::abs(x - s.x) <= kSameUnits && std::abs(y - s.y) <= kSameUnits;
}

// Builds the 9-byte key, the kind letter and the 8-byte ID, in an otherwise blank record and reads
// the record into the same place. It is false when no environment file is open or the read returns
// nothing.
bool read_location(const char* id8, LocationRecord& l) {
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, id8, 8);
  return env_state().file != nullptr && rec_access('l', 'r', env_state().file, &l, 9, 9) > 0;
}

bool read_node(const char* id8, NodeRecord& n) {
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, id8, 8);
  return env_state().file != nullptr && rec_access('n', 'r', env_state().file, &n, 9, 9) > 0;
}

// `first` is the slot of the ID; callers pass 1 because slot 0 holds the empty content.
void location_contents(ObjectLabelState& s, const LocationRecord& l, int first) {
  char label[24];
  std::memset(label, ' ', sizeof label);
  loc_label_text(l, label);
  set_text(s, first + 0, 41, l.id, 8);
  set_text(s, first + 1, 42, label, 24);
  set_text(s, first + 2, 43, l.city, 16);
}

// The click-label steps every cached kind shares: the same object steps its content, another
// object found by `pick` takes the label over.
template <typename Pick>
void click_label(const Kind& k, ObjectLabelState& s, std::int16_t colour, bool same, Pick pick) {
  MouseHidden hidden;
  if (same && has_object(s)) {
    // Wraps through the empty content: a location at index 3 goes to 0, which shows nothing, and
    // the next click shows its ID at 1.
    s.index = (s.index + 1) % k.contents;
  } else {
    // The pick fills a separate state, so a click that finds nothing, or whose record can't be
    // read, leaves the current object and its label as they were.
    ObjectLabelState next;
    if (!pick(next)) return;
    // The old object must be stored before take_new, whose redraw would otherwise draw the map
    // without the choice just made for it.
    store(k, s);
    const int index = s.index;
    s = std::move(next);
    // The content position carries over, so a user who chose the city for one location gets the
    // city for the next one clicked.
    s.index = std::clamp(index, 0, k.contents - 1);
    take_new(k, s);
  }
  draw_label(s, colour);
}

}  // namespace

// ---- Locations, nodes, links, stops ---------------------------------------------------------

void map_label_location(char op, std::int16_t x, std::int16_t y) {
  ObjectLabelState& s = labels().location;
  if (op == 'f') return finish(kLocation, s);
  const MapState& m = map_state();
  click_label(kLocation, s, kBlue, near_point(s, x, y), [&](ObjectLabelState& n) {
    char id[8];
    std::int16_t sx = 0, sy = 0;
    if (map_location_at(x, y, m.view, m.device_w, m.device_h, id, sx, sy) == 0) return false;
    auto l = std::make_unique<LocationRecord>();
    if (!read_location(id, *l)) return false;
    n.x = sx, n.y = sy;
    std::memset(n.key, ' ', sizeof n.key);
    std::memcpy(n.key, id, 8);
    set_text(n, 0, kNoLabel, "", 0);
    location_contents(n, *l, 1);
    n.label_x = std::int16_t(sx + 6), n.label_y = std::int16_t(sy + 4);
    return true;
  });
}

void map_label_node(char op, std::int16_t x, std::int16_t y) {
  ObjectLabelState& s = labels().node;
  if (op == 'f') return finish(kNode, s);
  const MapState& m = map_state();
  click_label(kNode, s, m.colors.node, near_point(s, x, y), [&](ObjectLabelState& n) {
    char id[8];
    std::int16_t sx = 0, sy = 0;
    if (net_pick_node(2, x, y, m.view, m.device_w, m.device_h, sx, sy, id, 'l') == 0) return false;
    NodeRecord node;
    if (!read_node(id, node)) return false;
    n.x = sx, n.y = sy;
    std::memset(n.key, ' ', sizeof n.key);
    std::memcpy(n.key, id, 8);
    set_text(n, 0, kNoLabel, "", 0);
    set_text(n, 1, 41, node.id, 8);
    set_text(n, 2, 42, node.name, 22);
    set_text(n, 3, 43, node.city, 16);
    n.label_x = std::int16_t(sx + 6), n.label_y = std::int16_t(sy + 4);
    return true;
  });
}

void map_label_link(char op, std::int16_t x, std::int16_t y) {
  ObjectLabelState& s = labels().link;
  if (op == 'f') return finish(kLink, s);
  const MapState& m = map_state();
  // The same link when the click's detour over its two ends is within 2 of its length.
  const std::int32_t length = map_distance(map_screen_delta(s.x, s.x2), map_screen_delta(s.y, s.y2));
  const std::int32_t d1 = map_distance(map_screen_delta(x, s.x), map_screen_delta(y, s.y));
  const std::int32_t d2 = map_distance(map_screen_delta(x, s.x2), map_screen_delta(y, s.y2));
  // The click is on the link when going by way of it adds less than 2 to the length: for a link of
  // 100 a detour of 101 matches and one of 102 does not. The kNoObject test keeps the leftover
  // second end of a finished link from matching.
  const bool same = s.x != kNoObject && std::abs(length - (d1 + d2)) < 2;
  click_label(kLink, s, m.colors.link, same, [&](ObjectLabelState& n) {
    char from[8], to[8];
    std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
    if (map_link_at(x, y, m.view, m.device_w, m.device_h, from, to, x1, y1, x2, y2, width) == 0) return false;
    char key[16];
    net_link_label_key(from, to, key);
    // The link's values as the lower node holds them.
    NodeRecord node;
    if (!read_node(key, node)) return false;
    int slot = -1;
    // Finds the lower node's slot that leads to the other end. If none does, there are no values
    // to show and the click is ignored.
    for (int i = 0; i < kNodeLinkSlots && slot < 0; ++i)
      if (std::memcmp(node.links[i].to_node, key + 8, 8) == 0) slot = i;
    if (slot < 0) return false;
    n.x = x1, n.y = y1, n.x2 = x2, n.y2 = y2;
    std::memcpy(n.key, key, 16);
    set_text(n, 0, kNoLabel, "", 0);
    const std::int16_t kinds[3] = {42, 45, 46};
    for (int i = 0; i < 3; ++i) {
      char text[21];
      net_link_label_of_kind(node.links[slot], kinds[i], text);
      set_text(n, i + 1, kinds[i], text, 20);
    }
    // Where the network pass puts a link's label: beside the middle of the link.
    n.label_x = std::int16_t((x1 + x2) / 2 + 4), n.label_y = std::int16_t((y1 + y2) / 2 + 6);
    return true;
  });
}

void map_label_stop(char op, std::int16_t x, std::int16_t y) {
  ObjectLabelState& s = labels().stop;
  if (op == 'f') return finish(kStop, s);
  MapState& m = map_state();
  click_label(kStop, s, kBlue, near_point(s, x, y), [&](ObjectLabelState& n) {
    std::int16_t sx = 0, sy = 0, stop = -1, route = -1;
    map_stop_at(2, m.routes, x, y, m.view, m.device_w, m.device_h, sx, sy, stop, route);
    // Route numbers start at 1 and stop numbers at 0, hence the different lower limits and the
    // `route - 1` below. The listed route has to be read successfully before its record is copied.
    if (route < 1 || stop < 0 || !map_read_listed_route(route) || m.route_list == nullptr) return false;
    auto r = std::make_unique<RouteRecord>();
    std::memcpy(r.get(), m.route_list->record, sizeof *r);
    char id[8];
    if (!map_route_stop_location(*r, stop, id)) return false;
    const int points = static_cast<int>(map_route_points(m.routes, route - 1).size());
    n.x = sx, n.y = sy;
    // The key is the ID of the stop's location, not the route and stop number, so the choice is
    // listed under that location.
    std::memset(n.key, ' ', sizeof n.key);
    std::memcpy(n.key, id, 8);
    set_text(n, 0, kNoLabel, "", 0);
    const std::int16_t kinds[4] = {44, 41, 42, 43};
    for (int i = 0; i < 4; ++i) {
      char text[25];
      map_stop_label_of_kind(kinds[i], id, stop, points, text);
      set_text(n, i + 1, kinds[i], text, 24);
    }
    n.label_x = std::int16_t(sx + 6), n.label_y = std::int16_t(sy + 4);
    return true;
  });
}

// ---- Plotted orders -------------------------------------------------------------------------

namespace {

constexpr int kOrderContents = 8;
constexpr int kOrderIdWidth = 10;

// Starts at index 0, unlike the other kinds, because an order's contents begin with the ID and end
// with the empty one.
ObjectLabelState fresh_order() {
  ObjectLabelState s;
  std::memset(s.key, ' ', sizeof s.key);
  s.index = 0;
  return s;
}

void order_store(ObjectLabelState& s) {
  if (has_object(s)) {
    map_label_list('d', 'o', s.key, nullptr);
    std::int16_t code = s.code[s.index];
    if (code != map_state().orders.label_kind) map_label_list('a', 'o', s.key, &code);
  }
  s.saved.clear();
  s.saved.shrink_to_fit();
}

// The label ends left of the order's symbol, so each content is placed by its own width.
void order_draw(const ObjectLabelState& s) {
  put_back(s.saved, s.saved_x, s.saved_y);
  const char* text = s.text[s.index];
  if (text[0] == '\0') return;
  std::int16_t tw = 0, th = 0, left = 0, baseline = 0;
  gk_text_extent(text, tw, th);
  if (map_order_label_place(s.x, s.y, tw, left, baseline)) map_draw_order_label(text, left, baseline, kBlue);
}

// Replaces the state with the order at `position`, which must be the position of a plotted order
// because it also indexes `dup`. The caller has to store the previous order first, since this
// overwrites it and may redraw the map.
void order_take(ObjectLabelState& s, int position, const OrderRecord& o) {
  MapState& m = map_state();
  std::vector<std::int16_t> dup;
  map_number_duplicate_ids(dup);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int64_t ax = 0, ay = 0;
  map_order_anchor(fx, fy, m.view, m.device_w, m.device_h, position, dup[static_cast<std::size_t>(position)], ax, ay);
  ObjectLabelState n = fresh_order();
  n.index = s.index;
  // The anchor is calculated in 64 bits and may lie far outside the screen. Clamping keeps it on
  // its own side, where a plain cast would wrap 70000 round to 4464, a point that could look
  // valid.
  n.x = static_cast<std::int16_t>(std::clamp<std::int64_t>(ax, -32000, 32000));
  n.y = static_cast<std::int16_t>(std::clamp<std::int64_t>(ay, -32000, 32000));
  std::memcpy(n.key, o.id, kOrderIdWidth);
  const std::int16_t kinds[kOrderContents] = {41, 49, 50, 51, 52, 53, 54, kNoLabel};
  for (int i = 0; i < kOrderContents; ++i) {
    char text[16] = {};
    map_order_label_text(o, kinds[i], text);
    set_text(n, i, kinds[i], text, 15);
  }
  s = std::move(n);
  // Whatever label the order carries now comes off first: one redraw without it.
  std::int16_t value = m.orders.label_kind;
  map_label_list('g', 'o', s.key, &value);
  if (value != kNoLabel) {
    map_label_list('d', 'o', s.key, nullptr);
    m.erasers.order = true;
    std::memcpy(m.erasers.order_id, s.key, kOrderIdWidth);
    map_redraw(1, 1, 0, 1);
    m.erasers.order = false;
    std::memset(m.erasers.order_id, 0, sizeof m.erasers.order_id);
  }
  // The screen under the widest label, which ends where every content ends.
  char blanks[22];
  std::memset(blanks, ' ', 21);
  blanks[21] = '\0';
  std::int16_t tw = 0, th = 0, left = 0, baseline = 0;
  gk_text_extent(blanks, tw, th);
  if (map_order_label_place(s.x, s.y, tw, left, baseline)) {
    // These serve only save_under; order_draw works out the position again from the width of each
    // text. If there is no place for the label, the saved screen stays empty.
    s.label_x = left, s.label_y = baseline;
    save_under(s, 21);
  }
}

}  // namespace

void map_label_order_step(char op, std::int16_t x, std::int16_t y) {
  ObjectLabelState& s = labels().order;
  if (op == 'f') {
    order_store(s);
    s = fresh_order();
    return;
  }
  if (op != 'l') return;
  MouseHidden hidden;
  if (has_object(s) && near_point(s, x, y)) {
    s.index = (s.index + 1) % kOrderContents;
  } else {
    std::int16_t position = -1;
    if (map_order_label_at(map_state().view, x, y, position) < 0) return;
    auto o = std::make_unique<OrderRecord>();
    // The order is found and read before the current one is stored, so a click that hits nothing
    // changes nothing.
    if (!map_read_plotted_order(position, *o)) return;
    order_store(s);
    order_take(s, position, *o);
  }
  order_draw(s);
}

void map_label_order() {
  labels().order = fresh_order();
  const MapState& m = map_state();
  int x = 0, y = 0;
  // Only clicks in the map band continue the loop: on a device 480 high, y from 32 to 463.
  // Anything else ends it, and the step after it stores the last label.
  while (dlg_wait_click(&x, &y) == 1 && y >= kMapBandTop && y < m.device_h - kMapBandBelow)
    map_label_order_step('l', static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  map_label_order_step('f');
}

// ---- Landmarks ------------------------------------------------------------------------------

namespace {

Layer landmark_layer(char kind) {
  return kind == kFeatureMajorCity ? kLyMajorCityLabels : kind == kFeaturePlace ? kLyPlaceLabels : kLyCityLabels;
}

// A landmark has no ID, so its latitude and longitude, 4 bytes each, serve as its key in the label
// list.
void landmark_key(const ObjectLabelState& s, char key[8]) {
  std::memcpy(key, &s.lat, 4);
  std::memcpy(key + 4, &s.lon, 4);
}

void landmark_eraser(const ObjectLabelState& s, bool on) {
  LabelErasers& e = map_state().erasers;
  bool* flag = s.landmark == kFeatureMajorCity ? &e.major_city : s.landmark == kFeaturePlace ? &e.place : &e.city;
  std::int32_t* at = s.landmark == kFeatureMajorCity ? e.major_city_at : s.landmark == kFeaturePlace ? e.place_at : e.city_at;
  *flag = on;
  at[0] = s.lat, at[1] = s.lon;
}

// A landmark's code is 0 or 1, for hidden or shown, and is compared with its layer's flag in the
// same form. Only a difference from the flag is listed.
void landmark_store(ObjectLabelState& s) {
  if (s.landmark != 0) {
    char key[8];
    landmark_key(s, key);
    map_label_list('d', s.landmark, key, nullptr);
    std::int16_t value = s.code[s.index];
    if (value != map_state().layers[landmark_layer(s.landmark)]) map_label_list('a', s.landmark, key, &value);
  }
  s.saved.clear();
  s.saved.shrink_to_fit();
}

const Icon* landmark_icon(char kind, const StreetRecord& r) {
  const IconSet& i = map_state().icons;
  if (kind == kFeatureMajorCity) return i.major_city.get();
  if (kind == kFeatureCity) return i.city.get();
  const Icon* by_class[4] = {i.park.get(), i.school.get(), i.plane.get(), i.jet.get()};
  // Without the unsigned cast a negative class would pass the `c < 4` test and index in front of
  // the array.
  const auto c = static_cast<unsigned char>(r.feature_class);
  return c < 4 ? by_class[c] : nullptr;
}

}  // namespace

void map_label_kvl_point(char op, std::int16_t event, std::int16_t x, std::int16_t y, const ViewExtent& view,
                         std::int16_t w, std::int16_t h) {
  ObjectLabelState& s = labels().landmark;
  if (op == 'f') {
    landmark_store(s);
    s = ObjectLabelState{};
    return;
  }
  if (op != 'l' || event != 2) return;
  MouseHidden hidden;
  // A repeated click is recognised by the symbol's box, not by the distance used for the other
  // kinds, so large icons can be hit anywhere.
  const bool inside = s.landmark != 0 && x >= s.box[0] && x <= s.box[2] && y >= s.box[1] && y <= s.box[3];
  if (inside) {
    s.index = 1 - s.index;
  } else {
    StreetRecord r;
    char kind = 0;
    if (map_kvl_feature_at(x, y, view, w, h, r, kind) == 0) return;
    landmark_store(s);
    s = ObjectLabelState{};
    s.landmark = kind;
    s.lat = r.start_lat, s.lon = r.start_lon;
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(w, h, view, fx, fy);
    const MapScreenPoint p = map_screen_point(fx, fy, w, h, view, r.start_lon, r.start_lat);
    s.x = static_cast<std::int16_t>(std::clamp<std::int64_t>(p.x, -32000, 32000));
    s.y = static_cast<std::int16_t>(std::clamp<std::int64_t>(p.y, -32000, 32000));
    std::int16_t ih = 0, iw = 0;
    map_icon_size(landmark_icon(kind, r), ih, iw);
    s.box[0] = std::int16_t(s.x - iw / 2), s.box[1] = std::int16_t(s.y - ih / 2);
    s.box[2] = std::int16_t(s.box[0] + iw - 1), s.box[3] = std::int16_t(s.box[1] + ih - 1);
    set_text(s, 0, 0, "", 0);
    set_text(s, 1, 1, r.name_text, 20);
    char key[8];
    landmark_key(s, key);
    std::int16_t value = map_state().layers[landmark_layer(kind)];
    map_label_list('g', kind, key, &value);
    // The first click reverses what the landmark shows now: a labelled one loses its name and an
    // unlabelled one gets it. The position is therefore not carried over from the previous
    // landmark.
    s.index = value == 1 ? 0 : 1;
    if (value == 1) {
      // Its label comes off first: one redraw without it.
      map_label_list('d', kind, key, nullptr);
      landmark_eraser(s, true);
      map_redraw(1, 1, 0, 1);
      landmark_eraser(s, false);
    }
    // Leaves three free columns after the symbol: with a box ending at 107 the text starts at 111.
    s.label_x = std::int16_t(s.box[2] + 1 + 3), s.label_y = std::int16_t((s.box[1] + s.box[3]) / 2 + 4);
    save_under(s, 20);
  }
  draw_label(s, 0);
}

// ---- Roads ----------------------------------------------------------------------------------

void map_road_label_box(const char name[20], std::int16_t x, std::int16_t y, std::int16_t box[4]) {
  const int cls = map_road_name_class(name);
  // Classes 1 to 4 have a shield, found at class - 1. For one 15 by 15 at (100, 100) the shield
  // covers 93 to 107 and the box 92 to 108 on both axes.
  if (cls <= 4) {
    std::int16_t ih = 0, iw = 0;
    map_icon_size(map_state().icons.shields[cls - 1].get(), ih, iw);
    box[0] = std::int16_t(x - iw / 2 - 1), box[1] = std::int16_t(y - ih / 2 - 1);
    box[2] = std::int16_t(x - iw / 2 + iw), box[3] = std::int16_t(y - ih / 2 + ih);
    return;
  }
  char text[21];
  // The name fills its 20 bytes without a sure terminator, so it is measured from a terminated
  // copy.
  std::memcpy(text, name, 20);
  text[20] = '\0';
  gk_word tw = 0, th = 0;
  gk_text_extent(text, tw, th);
  box[0] = x, box[1] = std::int16_t(y - th - 1), box[2] = std::int16_t(x + tw + 1), box[3] = y;
}

namespace {

bool in_box(const std::int16_t b[4], std::int16_t x, std::int16_t y) {
  return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
}

void save_box(RoadLabelState& s) {
  const MapState& m = map_state();
  const int x1 = std::clamp<int>(s.box[0], 0, m.device_w - 1), y1 = std::clamp<int>(s.box[1], 0, m.device_h - 1);
  const int x2 = std::clamp<int>(s.box[2], 0, m.device_w - 1), y2 = std::clamp<int>(s.box[3], 0, m.device_h - 1);
  s.saved.assign(map_rect_save_size(std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2)), 0);
  if (gk_save_rect(gk_word(x1), gk_word(y1), gk_word(x2), gk_word(y2), s.saved.data(), s.saved.size()) != 0)
    s.saved.clear();
}

// A shield is drawn at the middle of its box and a name from the lower left corner, matching how
// map_road_label_box lays out each.
void road_draw(const RoadLabelState& s) {
  const MapState& m = map_state();
  put_back(s.saved, std::int16_t(std::clamp<int>(s.box[0], 0, m.device_w - 1)),
           std::int16_t(std::clamp<int>(s.box[1], 0, m.device_h - 1)));
  if (!s.shown || s.entry.name[0] == ' ' || s.entry.name[0] == '\0') return;
  if (s.road_class <= 4) {
    map_draw_road_name(s.entry.name, std::int16_t((s.box[0] + s.box[2]) / 2), std::int16_t((s.box[1] + s.box[3]) / 2));
  } else {
    map_draw_road_name(s.entry.name, s.box[0], s.box[3]);
  }
}

// A label that was clicked away is not shown and so is not remembered. Class 5 goes to the
// streets, class 1 to the interstates and the classes between to the highways.
void road_store(RoadLabelState& s) {
  MapState& m = map_state();
  if (s.shown && s.entry.name[0] != ' ' && s.entry.name[0] != '\0') {
    const RoadLabelKind list = s.road_class == 5 ? kRoadStreets : s.road_class == 1 ? kRoadInterstates : kRoadHighways;
    map_road_labels_append(m.road_labels[list], s.entry);
  }
  s.saved.clear();
  s.saved.shrink_to_fit();
}

// The remembered road label under a click: its list and index.
bool remembered_at(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h,
                   RoadLabelList*& list, int& index) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(w, h, view, fx, fy);
  RoadLabelList* lists[4] = {&m.road_labels[kRoadStreets], &m.road_labels[kRoadHighways],
                             &m.road_labels[kRoadInterstates], &m.auto_labels};
  for (RoadLabelList* l : lists) {
    for (int i = 0; i < std::clamp<int>(l->count, 0, kRoadLabelMax); ++i) {
      const RoadLabelEntry& e = l->entries[i];
      // The midpoint is formed in 64 bits because the sum of two coordinates may not fit in 32.
      // Labels placed by a click hold the same point twice, so their midpoint is that point.
      const std::int32_t lat = static_cast<std::int32_t>((std::int64_t{e.lat1} + e.lat2) / 2);
      const std::int32_t lon = static_cast<std::int32_t>((std::int64_t{e.lon1} + e.lon2) / 2);
      // Labels outside the view are skipped before their screen point is narrowed to 16 bits,
      // where a distant one could wrap into the click's range.
      if (!map_in_view(view, lon, lat)) continue;
      const MapScreenPoint p = map_screen_point(fx, fy, w, h, view, lon, lat);
      std::int16_t box[4];
      map_road_label_box(e.name, std::int16_t(p.x), std::int16_t(p.y), box);
      if (in_box(box, x, y)) {
        list = l;
        index = i;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void map_label_roads(char op, std::int16_t event, std::int16_t x, std::int16_t y, const ViewExtent& view,
                     std::int16_t w, std::int16_t h) {
  RoadLabelState& s = labels().road;
  if (s.empty_next) {
    s = RoadLabelState{};
    std::memset(s.entry.name, ' ', sizeof s.entry.name);
    // A fresh RoadLabelState has empty_next set, so it must be cleared here, or each call would
    // throw away the road being labelled.
    s.empty_next = false;
  }
  if (op == 'f') {
    road_store(s);
    s.shown = true;
    s.empty_next = true;
    return;
  }
  if (op != 'l' || event != 2) return;
  MouseHidden hidden;
  if (!in_box(s.box, x, y)) {
    RoadLabelList* list = nullptr;
    int index = 0;
    if (remembered_at(x, y, view, w, h, list, index)) {
      // Closes the gap left by the removed entry: with 5 entries and index 2, the last two move
      // down. With the last entry nothing moves.
      std::memmove(&list->entries[index], &list->entries[index + 1],
                   sizeof(RoadLabelEntry) * static_cast<std::size_t>(list->count - index - 1));
      --list->count;
      map_redraw(1, 1, 0, 1);
      // The label being placed is in none of the lists yet, so the redraw doesn't bring it back.
      // Its box is saved anew and it counts as hidden, and a later click in the box shows it
      // again.
      save_box(s);
      s.shown = false;
      return;
    }
    StreetRecord r;
    if (map_road_at(x, y, view, w, h, r) == 0) return;
    // Stores the previous road while its name and class are still in the state; the lines below
    // overwrite both.
    road_store(s);
    std::memset(&s.entry, 0, sizeof s.entry);
    std::memcpy(s.entry.name, r.name_text, sizeof s.entry.name);
    std::int32_t wx = 0, wy = 0;
    map_screen_to_world(x, y, wx, wy, view, w, h);
    s.entry.lat1 = s.entry.lat2 = wy;
    s.entry.lon1 = s.entry.lon2 = wx;
    s.road_class = map_road_name_class(s.entry.name);
    map_road_label_box(s.entry.name, x, y, s.box);
    save_box(s);
    s.shown = true;
  } else {
    s.shown = !s.shown;
  }
  road_draw(s);
}

// Changes only the stored labels and flags and draws nothing itself. Labels chosen for locations,
// nodes, links, stops and orders are kept.
void map_erase_all_labels() {
  MapState& m = map_state();
  for (char type : {'C', 'c', 'p'}) map_label_list('c', type, nullptr, nullptr);
  for (RoadLabelList& l : m.road_labels) l.count = 0;
  m.auto_labels.count = 0;
  m.layers[kLyCityLabels] = m.layers[kLyMajorCityLabels] = m.layers[kLyPlaceLabels] = 0;
}
