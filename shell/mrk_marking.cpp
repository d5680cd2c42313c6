#include "shell/mrk_marking.h"

#include <algorithm>
#include <cstring>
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
#include "records/rec_access.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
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
  char special;         // 0 text, 'L' lat long, 'R' route class, 'O' order file
  const char* hint;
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
  const char fill = m.in_route_class || m.in_zone_class ? char(0xFF) : ' ';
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

}  // namespace

std::vector<std::array<char, 8>> mrk_order_file_destinations(const char* name8, std::int16_t* status) {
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
  fil_make_path(env_state().order_dir, name, 'o', path);
  // Only read: a second handle that could write beside the open order file would lose writes.
  KeyedFile* f = path[0] ? kf_open(path, kKfReadOnly) : nullptr;
  if (f == nullptr) {
    if (status) *status = kMrkNoOrderFile;
    return ids;
  }
  std::set<std::array<char, 8>> seen;
  OrderRecord o;
  std::memset(&o, 0, sizeof o);
  for (std::int16_t got = rec_access('o', 'r', f, &o, 0, 10); got > 0; got = rec_access('o', 'n', f, &o, 0, 0)) {
    std::array<char, 8> d;
    std::memcpy(d.data(), o.destination, 8);
    if (seen.insert(d).second) ids.push_back(d);
  }
  kf_close(f);
  return ids;
}

std::int16_t mrk_locations_match(RecordList& l, const char* field_name, const char* typed, bool negate, int rc, int zc,
                                 bool subset, bool display_only) {
  const MarkField* m = find_field(kLocationFields, field_name);
  if (m == nullptr) return kMrkNonePassed;
  Criterion c;
  const std::int16_t prepared = prepare(*m, typed, c);
  if (prepared != 0) return prepared;
  std::set<std::array<char, 8>> destinations;
  if (m->special == 'O') {
    char name[8];
    std::memset(name, ' ', 8);
    const std::string raw = trimmed_right(typed ? typed : "");
    std::memcpy(name, raw.data(), std::min<std::size_t>(raw.size(), 8));
    std::int16_t status = 0;
    for (const auto& id : mrk_order_file_destinations(name, &status)) destinations.insert(id);
    if (status != 0) return status;
  }
  rc = std::clamp(rc, 0, 8), zc = std::clamp(zc, 0, 4);
  const int base = m->in_route_class ? 752 + 210 * rc : m->in_zone_class ? 2756 + 48 * zc : 0;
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
  const MarkField* m = find_field(kNodeFields, field_name);
  if (m == nullptr) return kMrkNonePassed;
  Criterion c;
  const std::int16_t prepared = prepare(*m, typed, c);
  if (prepared != 0) return prepared;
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

// ---- The Mark dialog -----------------------------------------------------------------------

namespace {

constexpr int kMarkHelp = 92;
constexpr int kNodeMarkHelp = 93;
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
    if (const MarkField* m = find_field(d.fields, std::string(field, sizeof field).c_str())) kit::form_prompt(form, m->hint);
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
