#include "shell/mrk_marking.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/order_record.h"
#include "records/route_record.h"
#include "records/rec_access.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/fld_pick_list.h"
#include "shell/frm_language.h"

// ---- Criterion matching --------------------------------------------------------------------

namespace {

struct MarkField {
  const char* label;
  const char* label_u;  // the same field in the 'U' edition
  int offset;           // in the record; -1 special
  int width;
  bool in_route_class;
  bool in_zone_class;
  char special;         // 0 text, 'L' lat long, 'R' route class, 'O' order file, 'F' route file,
                        // 'd' a route's dispatch date, 't' its dispatch time
  const char* hint;
  // Where a text field is read: 0 the record itself, 'D' the order's destination location,
  // 'S' the location of each counted stop of a route, 'T' each counted stop slot, 'E' each order
  // entry of a route.
  char source = 0;
  bool fill_ff = false;  // a blank criterion means 0xFF bytes, as in the class sections
};

constexpr MarkField kLocationFields[] = {
    {"Address Line 1", "Address Line 1", 51, 32, false, false, 0, "Enter an Address"},
    {"Address Line 2", "Address Line 2", 83, 32, false, false, 0, "Enter an Address"},
    {"Alternate Dest", "Alternate Dest", 11, 8, false, true, 0, "Enter a Destination ID and specify zone class below"},
    {"Alternate Orig", "Alternate Orig", 3, 8, false, true, 0, "Enter an Origin ID and specify zone class below"},
    {"Balance", "Balance", 153, 1, true, false, 0, "Enter Y/N and specify route class below"},
    {"City", "Place", 115, 16, false, false, 0, "Enter a City Name"},
    {"Lat Long", "Lat Long", -1, 0, false, false, 'L', "Blank or Not Blank"},
    {"Location ID", "Location ID", 1, 8, false, false, 0, "Enter a Location ID"},
    {"Mall/Town", "Mall/Town", 26, 8, false, true, 0, "Enter an ID and specify zone class below"},
    {"Name", "Name", 19, 32, false, false, 0, "Enter a Name"},
    {"Neigh Node", "Neigh Node", 272, 8, false, false, 0, "Enter a Node ID"},
    {"Order File", "Order File", -1, 0, false, false, 'O', "Enter an Existing Order File Name"},
    {"Plot Type", "Plot Type", 9, 1, false, false, 0, "Enter a single letter or number"},
    {"Priority", "Priority", 152, 1, true, false, 0, "Enter A,B,C,D or E and specify route class below"},
    {"Route Class", "Route Class", -1, 0, true, false, 'R', "Blank or Not Blank"},
    {"State", "Region", 131, 2, false, false, 0, "Enter a State Name"},
    {"Type", "Type", 16, 3, false, false, 0, "Enter up to 3 characters"},
    {"Zip Code", "Postal Code", 133, 10, false, false, 0, "Enter a Zip Code"},
    {"Zone ID", "Zone ID", 0, 3, false, true, 0, "Enter up to 3 characters and specify zone class below"},
};

// Node fields: a blank criterion fills every one of them with blanks.
constexpr MarkField kNodeFields[] = {
    {"City", "Place", 38, 16, false, false, 0, "Enter a City Name"},
    {"Lat Long", "Lat Long", -1, 0, false, false, 'L', "Blank or Not Blank"},
    {"Name", "Name", 16, 22, false, false, 0, "Enter a Node Name"},
    {"Node ID", "Node ID", 1, 8, false, false, 0, "Enter a Node ID"},
    {"State", "Region", 54, 2, false, false, 0, "Enter a State Name"},
};

// Order fields: Balance, Mall/Town and Zone ID are those of the destination location.
constexpr MarkField kOrderFields[] = {
    {"Balance", "Balance", 153, 1, true, false, 0, "Enter Y/N and specify route class below", 'D'},
    {"Destination", "Destination", 24, 8, false, false, 0, "Enter a Destination ID"},
    {"Mall/Town", "Mall/Town", 26, 8, false, true, 0, "Enter an ID and specify zone class below", 'D'},
    {"Order Class", "Order Class", 32, 3, false, false, 0, "Enter an Order Class"},
    {"Order ID", "Order ID", 0, 10, false, false, 0, "Enter an Order ID"},
    {"Order Status", "Order Status", 35, 1, false, false, 0, "Enter a Character or Number"},
    {"Origin", "Origin", 16, 8, false, false, 0, "Enter an Origin ID"},
    {"Reference ID", "Reference ID", 62, 10, false, false, 0, "Enter a Reference ID"},
    {"Route File", "Route File", -1, 8, false, false, 'F', "Enter an Existing Route File Name"},
    {"Zone ID", "Zone ID", 0, 3, false, true, 0, "Enter up to 3 Characters and specify zone class below", 'D'},
};

// Route fields; the Date hint follows the date order (see date_hint()).
constexpr MarkField kRouteFields[] = {
    {"City", "Place", 115, 16, false, false, 0, "Enter a City Name", 'S'},
    {"Driver", "Driver", 50, 10, false, false, 0, "Enter a Driver ID"},
    {"Date", "Date", -1, 8, false, false, 'd', "Enter a Date (mm/dd/yy)"},
    {"Location ID", "Location ID", 0, 8, false, false, 0, "Enter a Location ID", 'T'},
    {"Order Class", "Order Class", 12, 3, false, false, 0, "Enter an Order Class", 'E'},
    {"Route Class", "Route Class", 77, 1, false, false, 0, "Enter a Route Class", 0, true},
    {"Route ID", "Route ID", 0, 6, false, false, 0, "Enter a Route ID"},
    {"Route Type", "Route Type", 76, 1, false, false, 0, "Enter L,R,S or T"},
    {"State", "Region", 131, 2, false, false, 0, "Enter a State Name", 'S'},
    {"Time", "Time", -1, 5, false, false, 't', "Enter time (hh:mm)"},
    {"Tractor ID", "Unit ID", 70, 6, false, false, 0, "Enter a Tractor ID"},
    {"Trailer ID", "Vehicle ID", 12420, 6, false, false, 0, "Enter a Trailer ID"},
};

bool u_edition() { return edition_settings().letter == 'U'; }
const char* label_of(const MarkField& m) { return u_edition() ? m.label_u : m.label; }

std::string trimmed_right(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The chosen field: its text compared with each label over the text's length, in table order.
const MarkField* find_field(std::span<const MarkField> table, const char* name) {
  const std::string chosen = trimmed_right(name ? name : "");
  if (chosen.empty()) return nullptr;
  for (const MarkField& m : table)
    if (std::strncmp(label_of(m), chosen.c_str(), chosen.size()) == 0) return &m;
  return nullptr;
}

struct Criterion {
  std::string text;   // what is compared (fill bytes for a blank criterion)
  bool blank = false;
  std::vector<int> wild;
};

std::int16_t prepare(const MarkField& m, const char* typed, Criterion& c) {
  const std::string raw = trimmed_right(typed ? typed : "");
  // Only the word itself asks for a blank field: "BLANKET" is a criterion like any other.
  c.blank = raw.empty() || raw[0] == ' ' || raw == "BLANK";
  if (m.special == 'L' && !c.blank) return kMrkNoCriterion;
  if (m.special) return 0;
  const char fill = m.in_route_class || m.in_zone_class || m.fill_ff ? char(0xFF) : ' ';
  if (c.blank) {
    c.text.assign(std::size_t(std::min(m.width, 21)), fill);
    return 0;
  }
  if (int(raw.size()) > m.width) return kMrkTooLong;
  c.text = raw;
  for (int i = 0; i < int(c.text.size()) && c.wild.size() < 10; ++i)
    if (c.text[std::size_t(i)] == '?') c.wild.push_back(i);
  return 0;
}

// The walk every matcher shares. With Subset the marked IDs are tested in turn and those that
// fail are unmarked; otherwise every record of the list's kind is tested and those that pass are
// marked. `passes` tests the record in the list's buffer; `id_only` when the criterion is the ID
// itself, so the Subset walk needs no record read. 0, 575 (the marked list is full) or 623.
template <class Passes>
std::int16_t mark_walk(RecordList& l, bool subset, bool display_only, bool id_only, Passes passes) {
  char* rec = static_cast<char*>(l.record);
  char* rec_id = rec + l.prefix_len;
  int passed = 0;
  std::int16_t problem = 0;
  if (subset) {
    for (int i = 0; i * l.id_len < l.ids_used;) {
      char* id = l.ids + std::ptrdiff_t(i) * l.id_len;
      if (l.prefix_len > 0) rec[0] = l.kind;
      if (rec_id != id) std::memmove(rec_id, id, std::size_t(l.id_len));
      if (!id_only && rec_access(l.kind, 'r', l.file, rec, l.key_len, l.key_len) <= 0) break;
      if (passes()) {
        ++passed, ++i;
        continue;
      }
      std::memmove(l.key + l.prefix_len, id, std::size_t(l.id_len));
      mrk_id_list(l, 'u');  // the next ID moves into its place
    }
  } else {
    if (l.prefix_len > 0) rec[0] = l.kind;
    std::memset(rec_id, 0, std::size_t(l.id_len));
    rec_take_skipped();
    for (std::int16_t got = rec_access(l.kind, 'r', l.file, rec, l.prefix_len, l.key_len); got > 0;
         got = rec_access(l.kind, 'n', l.file, rec, l.prefix_len, 0)) {
      if (!passes()) continue;
      if (l.key + l.prefix_len != rec_id) std::memmove(l.key + l.prefix_len, rec_id, std::size_t(l.id_len));
      if (mrk_id_list(l, 'm') == kListMarksFull) {
        problem = kMrkListFull;
        break;
      }
      ++passed;
    }
    // Marks made over records that could not be read say so.
    dlg_tell_skipped_records(rec_take_skipped());
  }
  if (problem == 0 && passed == 0) problem = kMrkNonePassed;
  if (problem == 0 && display_only && l.ids_used > 0) l.mode = kListOnlyMarked;
  if (l.ids_used > 0) {
    if (l.prefix_len > 0) l.key[0] = l.kind;
    std::memmove(l.key + l.prefix_len, l.ids, std::size_t(l.id_len));
  }
  return problem;
}

// A text field of the record compared with the criterion over the criterion's length, the
// criterion's wildcard places taken as met.
bool text_meets(const unsigned char* field, const Criterion& c) {
  std::string copy(reinterpret_cast<const char*>(field), c.text.size());
  for (int w : c.wild) copy[std::size_t(w)] = '?';
  return copy == c.text;
}

// The distinct 8-character IDs `collect` gives for each record of file `name8` of directory
// `dir`, the file only read: a second handle that could write beside the one the desk may have
// open on it would lose writes. Status `missing` when it does not open, 613 when the name is no
// file name.
template <class Record, class Collect>
std::vector<std::array<char, 8>> distinct_file_ids(const char* name8, const char* dir, char kind, int key_len,
                                                   std::int16_t missing, std::int16_t* status, Collect collect) {
  std::vector<std::array<char, 8>> ids;
  if (status) *status = 0;
  char name[9] = {};
  std::memcpy(name, name8, 8);
  const int bad = fld_check_filename(name, 8);
  if (bad != 0) {
    if (status) *status = std::int16_t(bad);
    return ids;
  }
  char path[kFilPathSize];
  fil_make_path(dir, name, kind, path);
  KeyedFile* f = path[0] ? kf_open(path, kKfReadOnly) : nullptr;
  if (f == nullptr) {
    if (status) *status = missing;
    return ids;
  }
  std::set<std::array<char, 8>> seen;
  const auto add = [&](const char* id8) {
    std::array<char, 8> id;
    std::memcpy(id.data(), id8, 8);
    if (seen.insert(id).second) ids.push_back(id);
  };
  auto rec = std::make_unique<Record>();
  std::memset(rec.get(), 0, sizeof *rec);
  for (std::int16_t got = rec_access(kind, 'r', f, rec.get(), 0, key_len); got > 0;
       got = rec_access(kind, 'n', f, rec.get(), 0, 0))
    collect(*rec, add);
  kf_close(f);
  return ids;
}

// The criterion's first 8 characters as a blank-filled name.
void name8_of(const char* typed, char* name) {
  std::memset(name, ' ', 8);
  const std::string raw = trimmed_right(typed ? typed : "");
  std::memcpy(name, raw.data(), std::min<std::size_t>(raw.size(), 8));
}

// The chosen field of `table` and its criterion: nullptr with `status` the message when the
// field is unknown (623) or the criterion does not fit it.
const MarkField* field_and_criterion(std::span<const MarkField> table, const char* field_name, const char* typed,
                                     Criterion& c, std::int16_t& status) {
  const MarkField* m = find_field(table, field_name);
  status = m == nullptr ? kMrkNonePassed : prepare(*m, typed, c);
  return status == 0 ? m : nullptr;
}

// Where a class field starts in the record: the section of route class `rc` (0..8) or of zone
// class `zc` (0..4), else 0.
int class_base(const MarkField& m, int rc, int zc) {
  rc = std::clamp(rc, 0, 8), zc = std::clamp(zc, 0, 4);
  return m.in_route_class ? 752 + 210 * rc : m.in_zone_class ? 2756 + 48 * zc : 0;
}

}  // namespace

std::vector<std::array<char, 8>> mrk_order_file_destinations(const char* name8, std::int16_t* status) {
  return distinct_file_ids<OrderRecord>(name8, env_state().order_dir, 'o', 10, kMrkNoOrderFile, status,
                                        [](const OrderRecord& o, const auto& add) { add(o.destination); });
}

std::int16_t mrk_locations_match(RecordList& l, const char* field_name, const char* typed, bool negate, int rc, int zc,
                                 bool subset, bool display_only) {
  Criterion c;
  std::int16_t refused = 0;
  const MarkField* m = field_and_criterion(kLocationFields, field_name, typed, c, refused);
  if (m == nullptr) return refused;
  std::set<std::array<char, 8>> destinations;
  if (m->special == 'O') {
    char name[8];
    name8_of(typed, name);
    std::int16_t status = 0;
    for (const auto& id : mrk_order_file_destinations(name, &status)) destinations.insert(id);
    if (status != 0) return status;
  }
  const int base = class_base(*m, rc, zc);
  auto& rec = *static_cast<LocationRecord*>(l.record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  const auto passes = [&]() {
    bool result = false;
    switch (m->special) {
      case 'L': result = rec.longitude == 0 && rec.latitude == 0; break;
      case 'R': result = bytes[base] == 0xFF && bytes[base + 1] == 0xFF; break;
      case 'O': {
        std::array<char, 8> id;
        std::memcpy(id.data(), rec.id, 8);
        result = destinations.count(id) != 0;
        break;
      }
      default: result = text_meets(bytes + base + m->offset, c);
    }
    return result != negate;
  };

  return mark_walk(l, subset, display_only, m->offset == 1 && m->special == 0, passes);
}

std::int16_t mrk_nodes_match(RecordList& l, const char* field_name, const char* typed, bool negate, bool subset,
                             bool display_only) {
  Criterion c;
  std::int16_t refused = 0;
  const MarkField* m = field_and_criterion(kNodeFields, field_name, typed, c, refused);
  if (m == nullptr) return refused;
  auto& rec = *static_cast<NodeRecord*>(l.record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  const auto passes = [&]() {
    bool result = false;
    if (m->special == 'L') {
      result = rec.longitude == 0 && rec.latitude == 0;
    } else {
      result = text_meets(bytes + m->offset, c);
    }
    return result != negate;
  };
  // The node ID needs no record: it is the marked ID itself.
  return mark_walk(l, subset, display_only, m->offset == 1 && m->special == 0, passes);
}

namespace {

// The location of `id8` from the environment file into `loc`: false when there is none.
bool read_location(const char* id8, LocationRecord& loc) {
  std::memset(&loc, ' ', sizeof loc);
  loc.kind = 'l';
  std::memcpy(loc.id, id8, 8);
  return rec_access('l', 'r', env_state().file, &loc, 9, 9) > 0;
}

// The route's counted stops ("S " and "LU"), in sequence order. A stored route may carry a
// count or sequence bytes past its 72 slots: those positions are left out, never read.
template <class Each>
bool any_counted_stop(const RouteRecord& r, Each each) {
  const int count = std::clamp<int>(r.stop_count, 0, kRouteStops);
  for (int pos = 0; pos < count; ++pos) {
    const int slot = r.sequence[pos];
    if (slot >= kRouteStops) continue;
    const StopSlot& st = r.stops[slot];
    if (std::memcmp(st.stop_type, "S ", 2) != 0 && std::memcmp(st.stop_type, "LU", 2) != 0) continue;
    if (each(st)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::array<char, 8>> mrk_route_file_stop_locations(const char* name8, std::int16_t* status) {
  return distinct_file_ids<RouteRecord>(name8, env_state().route_dir, 'r', 6, kMrkNoRouteFile, status,
                                        [](const RouteRecord& r, const auto& add) {
                                          const int count = std::clamp<int>(r.stop_count, 0, kRouteStops);
                                          for (int pos = 0; pos < count; ++pos) {
                                            const int slot = r.sequence[pos];
                                            if (slot < kRouteStops) add(r.stops[slot].location);
                                          }
                                        });
}

std::int16_t mrk_time_range(const char* criterion, std::int16_t* earliest, std::int16_t* latest) {
  const std::string raw = trimmed_right(criterion ? criterion : "");
  if (raw.rfind("AM", 0) == 0) return *earliest = 0, *latest = 720, 0;
  if (raw.rfind("PM", 0) == 0) return *earliest = 720, *latest = 1440, 0;
  if (raw.size() > 5) return kMrkTooLong;
  const std::size_t colon = raw.find(':');
  const std::size_t hour_end = colon == std::string::npos ? raw.size() : colon;
  if (raw.find('?') < hour_end) return kMrkWildHour;
  char lo[6], hi[6];
  std::memset(lo, ' ', sizeof lo);
  std::memset(hi, ' ', sizeof hi);
  std::memcpy(lo, raw.data(), raw.size());
  std::memcpy(hi, raw.data(), raw.size());
  // A wildcard minute digit spans its place: 0 at the earliest, 5 or 9 at the latest.
  for (std::size_t i = hour_end + 1; i < raw.size(); ++i) {
    if (raw[i] != '?') continue;
    lo[i] = '0';
    hi[i] = i == hour_end + 1 ? '5' : '9';
  }
  if (raw.empty()) return kMrkNoTime;
  const int a = fld_parse_time_or_quantity(lo, earliest, 0, 1440, 5);
  if (a != 0) return std::int16_t(a);
  const int b = fld_parse_time_or_quantity(hi, latest, 0, 1440, 5);
  return std::int16_t(b);
}

std::int16_t mrk_orders_match(RecordList& l, const char* field_name, const char* typed, bool negate, int rc, int zc,
                              bool subset, bool display_only) {
  Criterion c;
  std::int16_t refused = 0;
  const MarkField* m = field_and_criterion(kOrderFields, field_name, typed, c, refused);
  if (m == nullptr) return refused;
  std::set<std::array<char, 8>> stop_locations;
  if (m->special == 'F') {
    char name[8];
    name8_of(typed, name);
    std::int16_t status = 0;
    for (const auto& id : mrk_route_file_stop_locations(name, &status)) stop_locations.insert(id);
    if (status != 0) return status;
  }
  const int base = class_base(*m, rc, zc);
  auto& rec = *static_cast<OrderRecord*>(l.record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  LocationRecord loc;
  const auto passes = [&]() {
    bool result = false;
    if (m->special == 'F') {
      std::array<char, 8> id;
      std::memcpy(id.data(), rec.destination, 8);
      result = stop_locations.count(id) != 0;
    } else if (m->source == 'D') {
      // The destination's own field, compared as it stands: no wildcards here.
      const auto* at = reinterpret_cast<const unsigned char*>(&loc) + base + m->offset;
      result = read_location(rec.destination, loc) && std::memcmp(at, c.text.data(), c.text.size()) == 0;
    } else {
      result = text_meets(bytes + m->offset, c);
    }
    return result != negate;
  };
  return mark_walk(l, subset, display_only, m->offset == 0 && m->width == 10 && m->special == 0, passes);
}

std::int16_t mrk_routes_match(RecordList& l, const char* field_name, const char* typed, bool negate, bool subset,
                              bool display_only) {
  Criterion c;
  std::int16_t refused = 0;
  const MarkField* m = field_and_criterion(kRouteFields, field_name, typed, c, refused);
  if (m == nullptr) return refused;
  std::int16_t day = 0, earliest = 0, latest = 0;
  if (m->special == 'd') {
    const std::string raw = trimmed_right(typed ? typed : "");
    if (raw.size() > 8) return kMrkTooLong;
    char field[8];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, raw.data(), raw.size());
    if (c.blank || fld_parse_date(field, &day) != 0) return kMrkBadDate;
  } else if (m->special == 't') {
    const std::int16_t e = mrk_time_range(typed, &earliest, &latest);
    if (e != 0) return e;
  }
  auto& rec = *static_cast<RouteRecord*>(l.record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
  LocationRecord loc;
  const auto passes = [&]() {
    bool result = false;
    switch (m->special) {
      case 'd': result = rec.dispatch_date == day; break;
      case 't': result = rec.dispatch_time >= earliest && rec.dispatch_time <= latest; break;
      default:
        switch (m->source) {
          case 'S':
            result = any_counted_stop(rec, [&](const StopSlot& st) {
              return read_location(st.location, loc) &&
                     text_meets(reinterpret_cast<const unsigned char*>(&loc) + m->offset, c);
            });
            break;
          case 'T':
            result = any_counted_stop(rec, [&](const StopSlot& st) {
              return text_meets(reinterpret_cast<const unsigned char*>(&st) + m->offset, c);
            });
            break;
          case 'E':
            // Every entry in use: a freed entry leaves a hole, and the entries after it still count.
            for (const RouteOrderEntry& e : rec.orders) {
              if (e.pickup_slot == 0xFF) continue;
              if (text_meets(reinterpret_cast<const unsigned char*>(&e) + m->offset, c)) {
                result = true;
                break;
              }
            }
            break;
          default: result = text_meets(bytes + m->offset, c);
        }
    }
    return result != negate;
  };
  return mark_walk(l, subset, display_only, m->offset == 0 && m->width == 6 && m->source == 0, passes);
}

// ---- The Mark dialog -----------------------------------------------------------------------

namespace {

constexpr int kMarkHelp = 92;
constexpr int kNodeMarkHelp = 93;
constexpr int kOrderMarkHelp = 94;
constexpr int kRouteMarkHelp = 95;
constexpr char kListPrompt[] = "Press Any Key For A List";
constexpr char kToggle[] = "Space bar toggles";

// The first record of the list's kind into its buffer.
void read_first(RecordList& l) {
  if (l.prefix_len > 0) l.key[0] = l.kind;
  std::memset(l.key + l.prefix_len, 0, std::size_t(l.id_len));
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.record, l.key, std::size_t(l.key_len));
  rec_access(l.kind, 'r', l.file, l.record, l.prefix_len, l.key_len);
  if (l.key != static_cast<char*>(l.record)) std::memcpy(l.key, l.record, std::size_t(l.key_len));
}

std::string field_list(std::span<const MarkField> table) {
  std::string list;
  for (const MarkField& m : table) list += std::string(list.empty() ? "" : ",") + label_of(m);
  return list;
}

// What the Mark dialogs of the list kinds differ in.
struct MarkDialog {
  std::span<const MarkField> fields;
  int rows, help;
  bool classes;           // the Route Class and Zone Class fields
  int yes_no_row;         // Display Only Marked IDs?, and Subset one row below
  int button_row;
  int cols[3];            // OK, Mark Off, Cancel
  bool keep_criterion;    // a matcher's message leaves the criterion for correction
  std::int16_t (*match)(RecordList& l, const char* field, const char* criterion, bool negate, int rc, int zc,
                        bool subset, bool display_only);
};

std::int16_t match_nodes(RecordList& l, const char* field, const char* criterion, bool negate, int, int, bool subset,
                         bool display_only) {
  return mrk_nodes_match(l, field, criterion, negate, subset, display_only);
}

std::int16_t match_routes(RecordList& l, const char* field, const char* criterion, bool negate, int, int, bool subset,
                          bool display_only) {
  return mrk_routes_match(l, field, criterion, negate, subset, display_only);
}

int run_mark_dialog(RecordList& l, const MarkDialog& d);

}  // namespace

int mrk_mark_locations(RecordList& l) {
  static const MarkDialog d{kLocationFields, 12, kMarkHelp, true, 8, 11, {5, 25, 45}, false, mrk_locations_match};
  return run_mark_dialog(l, d);
}

int mrk_mark_nodes(RecordList& l) {
  static const MarkDialog d{kNodeFields, 10, kNodeMarkHelp, false, 5, 9, {5, 25, 43}, true, match_nodes};
  return run_mark_dialog(l, d);
}

int mrk_mark_orders(RecordList& l) {
  static const MarkDialog d{kOrderFields, 12, kOrderMarkHelp, true, 8, 11, {5, 25, 43}, false, mrk_orders_match};
  return run_mark_dialog(l, d);
}

int mrk_mark_routes(RecordList& l) {
  static const MarkDialog d{kRouteFields, 10, kRouteMarkHelp, false, 5, 9, {5, 25, 43}, false, match_routes};
  return run_mark_dialog(l, d);
}

namespace {

int run_mark_dialog(RecordList& l, const MarkDialog& d) {
  char field[18], negate[3], criterion[21], rc[1] = {'1'}, zc[1] = {'1'}, display[3], subset[3];
  std::memset(field, ' ', sizeof field);
  std::memset(negate, ' ', sizeof negate);
  std::memset(criterion, ' ', sizeof criterion);
  std::memcpy(display, "Yes", 3);
  std::memcpy(subset, "No ", 3);
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  FormRecord* r = f.get();
  const std::string fields = field_list(d.fields);
  const auto at = [](int row, int col) {
    return "@p[" + std::to_string(row) + "," + std::to_string(col) + "]";
  };
  const std::string labels = "@p[1,2]Mark Field@p[3,2]Mark Criteria" +
                             std::string(d.classes ? "@p[5,2]Route Class@p[6,2]Zone Class" : "") +
                             at(d.yes_no_row, 2) + "Display Only Marked IDs?" + at(d.yes_no_row + 1, 2) +
                             "Subset of Current Marked List?";
  if (!frm_printf(r, labels.c_str()) ||
      !frm_printf(r, "@p[1,33]@fd2[@[18,#]]", field, &PickListField, kListPrompt, fields.c_str()) ||
      !frm_printf(r, "@p[3,33]@fd2[###]", negate, &kit::cycle_field, kToggle, "Not,   ") ||
      !frm_printf(r, "@p[3,37]@f{criteria}d3[@[21,#]]", criterion, &kit::string_field, nullptr, nullptr, "U<_") ||
      (d.classes && !frm_printf(r, "@p[5,33]@fd2[#]", rc, &PickListField, kListPrompt, "1,2,3,4,5,6,7,8,9")) ||
      (d.classes && !frm_printf(r, "@p[6,33]@fd2[#]", zc, &PickListField, kListPrompt, "1,2,3,4,5")) ||
      !frm_printf(r, (at(d.yes_no_row, 33) + "@fd2[###]").c_str(), display, &kit::cycle_field, kToggle, "Yes,No") ||
      !frm_printf(r, (at(d.yes_no_row + 1, 33) + "@fd2[###]").c_str(), subset, &kit::cycle_field, kToggle, "Yes,No") ||
      !frm_printf(r, (at(d.button_row, d.cols[0]) + "@fd2[   OK   ]").c_str(), nullptr, &dlg_button_class,
                  "Save Changes and Exit", "1") ||
      !frm_printf(r, (at(d.button_row, d.cols[1]) + "@fd2[Mark Off]").c_str(), nullptr, &dlg_button_class,
                  "Unmark every ID", "209") ||
      !frm_printf(r, (at(d.button_row, d.cols[2]) + "@fd2[ Cancel ]").c_str(), nullptr, &dlg_button_class,
                  "Exit Without Saving", "0"))
    return 0;
  frm_menu_end(r);
  dlg_setup_popup(*r, " Mark ", d.rows, 60, d.help);
  r->special_keys = dlg_common_keys;
  const int criteria = r->find("criteria");
  // Entering the criterion shows the hint of the chosen field.
  r->on_field_enter = [&, criteria](kit::Form& form, int n) {
    if (n != criteria) return;
    kit::form_store_all(form);
    const MarkField* m = find_field(d.fields, std::string(field, sizeof field).c_str());
    if (m == nullptr) return;
    if (m->special == 'd') kit::form_prompt(form, fld_day_first() ? "Enter a Date (dd/mm/yy)" : "Enter a Date (mm/dd/yy)");
    else kit::form_prompt(form, m->hint);
  };
  for (;;) {
    const int x = kit::form_run(*r);
    kit::form_store_all(*r);
    if (x == 0) return 0;
    if (x == kMrkMarkOff) {
      l.mode = kListBrowse, l.ids_used = 0;
      read_first(l);
      return kMrkMarkOff;
    }
    if (x != 1) continue;
    const std::string chosen(field, sizeof field);
    if (trimmed_right(chosen).empty()) {
      if (l.ids_used > 0) {
        if (display[0] == 'Y') {
          l.mode = kListOnlyMarked;
          if (l.prefix_len > 0) l.key[0] = l.kind;
          std::memcpy(l.key + l.prefix_len, l.ids, std::size_t(l.id_len));
        } else {
          l.mode = kListMarked;
          read_first(l);
        }
      }
      return 1;
    }
    const std::string crit(criterion, sizeof criterion);
    const std::int16_t e = d.match(l, chosen.c_str(), crit.c_str(), negate[0] == 'N', rc[0] - '1', zc[0] - '1',
                                   subset[0] == 'Y', display[0] == 'Y');
    if (e == 0) return 1;
    dlg_message_number(e);
    if (!d.keep_criterion) std::memset(criterion, ' ', sizeof criterion);
    kit::form_load_all(*r);
  }
}

}  // namespace
