/*
 * Reads, edits and stores the record that says which layers and labels the map draws. A read
 * starts from the defaults, env_display_to_form turns the record into form variables, and
 * env_display_save merges the edited form into a record before writing it. That record should be
 * the one that was read, since a label kind without a text of its own survives only there. Kinds
 * pass through two tables, code to text and text prefix to code, which are not exact inverses.
 * Reads and writes go to the file held in env_state().
 */
#include "records/display_params.h"

#include <algorithm>
#include <cstring>

#include "records/env_file.h"
#include "records/rec_param.h"

namespace {

struct KindText {
  int code;
  const char* text;
};

// Texts of the label kinds; '*' depends on the target and is handled apart.
constexpr KindText kKindNames[] = {
    {'(', "None"},     {')', "ID"},    {'+', "City"},   {',', "Stop Num"}, {'-', "Type"},
    {'.', "Distance"}, {'1', "Dest"},  {'2', "Freq"},   {'3', "Weight"},   {'4', "Volume"},
    {'5', "Pieces"},   {'6', "Pallets"},
};

// Prefixes recognised by env_label_kind_code, in the order they are tried.
struct KindPrefix {
  const char* prefix;
  int code;
};
// "Stop" is shorter than the shown text "Stop Num", so both give ','. "Name" and "Ident" share
// '*'; only the target tells them apart again.
constexpr KindPrefix kKindPrefixes[] = {
    {"Name", '*'}, {"Ident", '*'}, {"ID", ')'},       {"City", '+'},  {"Stop", ','},
    {"Type", '-'}, {"Distance", '.'}, {"None", '('}, {"Dest", '1'},  {"Freq", '2'},
    {"Weight", '3'}, {"Volume", '4'}, {"Pieces", '5'}, {"Pallets", '6'},
};

// Must keep the enum's order: entry i supplies the target for label_kind[i].
constexpr DisplayLabel kLabels[] = {kLabelLinks, kLabelLocations, kLabelNodes, kLabelOrders,
                                    kLabelStops};

}  // namespace

// Targets are not label plus one: kLabelOrders is 3 but its target is 5, and kLabelStops is 4 with
// target 4.
int env_label_target(DisplayLabel label) {
  switch (label) {
    case kLabelLinks: return kLabelTargetLinks;
    case kLabelLocations: return kLabelTargetLocations;
    case kLabelNodes: return kLabelTargetNodes;
    case kLabelOrders: return kLabelTargetOrders;
    case kLabelStops: return kLabelTargetStops;
  }
  return 0;
}

void env_display_param_fill_defaults(DisplayParamRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, kDisplayParamKey.data(), kDisplayParamKeyLen);
  static constexpr std::int16_t kScale[5] = {1, 20, 5, 20, 50};
  static constexpr std::int16_t kLabelScale[5] = {5, 5, 5, 20, 50};
  static constexpr std::int16_t kKind[5] = {'*', ')', ')', ')', '*'};
  for (int i = 0; i < 5; ++i) {
    r.shown[i] = 1;
    r.scale[i] = kScale[i];
    r.label_shown[i] = 1;
    r.label_scale[i] = kLabelScale[i];
    r.label_kind[i] = kKind[i];
  }
}

const char* env_label_kind_name(int code, int target) {
  if (code == '*') {
    // Orders never use '*'; they read it as a name like links and nodes.
    return target == kLabelTargetLocations || target == kLabelTargetStops ? "Ident" : "Name";
  }
  for (const KindText& k : kKindNames) {
    if (k.code == code) return k.text;
  }
  return "ERROR";
}

int env_label_kind_code(std::string_view text) {
  for (const KindPrefix& p : kKindPrefixes) {
    // A text shorter than the prefix cannot match, so "Sto" gives 0. Case counts too: "IDENT"
    // fails "Ident" but matches "ID" and gives ')'.
    if (text.substr(0, std::strlen(p.prefix)) == p.prefix) return p.code;
  }
  return 0;
}

// Each choice must begin with an entry of kKindPrefixes, or picking it would leave the old kind in
// the record.
const char* env_label_choices(DisplayLabel label) {
  switch (label) {
    case kLabelLinks: return "Name,Type,Distance";
    case kLabelLocations: return "ID,Ident,City";
    case kLabelNodes: return "ID,Name,City";
    case kLabelOrders: return "ID,Dest,Freq,Weight,Volume,Pieces,Pallets";
    case kLabelStops: return "ID,Stop Num,Ident,City";
  }
  return "";
}

void env_display_to_form(const DisplayParamRecord& r, DisplayParamForm& f) {
  for (int i = 0; i < 5; ++i) {
    f.shown[i] = r.shown[i];
    f.scale[i] = r.scale[i];
    f.label_shown[i] = r.label_shown[i];
    f.label_scale[i] = r.label_scale[i];
    // Only the low byte is the code, so a stored 0x0129 still reads as ')', which is 0x29.
    const char* name = env_label_kind_name(r.label_kind[i] & 0xFF, env_label_target(kLabels[i]));
    // Cut to the field's width; every kind name fits, but the record's kind byte is the user's.
    const std::size_t n = std::min(std::strlen(name), sizeof f.label_text[i] - 1);
    std::memcpy(f.label_text[i], name, n);
    f.label_text[i][n] = '\0';
  }
}

void env_display_from_form(const DisplayParamForm& f, DisplayParamRecord& r) {
  for (int i = 0; i < 5; ++i) {
    r.shown[i] = static_cast<std::uint8_t>(f.shown[i]);
    r.scale[i] = f.scale[i];
    r.label_shown[i] = static_cast<std::uint8_t>(f.label_shown[i]);
    r.label_scale[i] = f.label_scale[i];
    // The length is bounded by the nine-byte field, so a text without a terminator is not read
    // past its end.
    std::string_view text(f.label_text[i], strnlen(f.label_text[i], sizeof f.label_text[i]));
    // A stored code with no text of its own shows "ERROR"; saving the form untouched must not
    // turn it into 0.
    int code = env_label_kind_code(text);
    if (code != 0) r.label_kind[i] = static_cast<std::int16_t>(code);
  }
}

std::int16_t env_display_param_defaults(DisplayParamRecord& r) {
  env_display_param_fill_defaults(r);
  return rec_param_access('x', 'w', env_state().file, &r, kDisplayParamKeyLen, 0);
}

std::int16_t env_display_read(DisplayParamRecord& r) {
  // The fill also puts in the key the lookup needs, so it must come before the read.
  env_display_param_fill_defaults(r);
  return rec_param_access('x', 'r', env_state().file, &r, kDisplayParamKeyLen, kDisplayParamKeyLen);
}

std::int16_t env_display_save(const DisplayParamForm& f, DisplayParamRecord& r) {
  env_display_from_form(f, r);
  return rec_param_access('x', 'w', env_state().file, &r, kDisplayParamKeyLen, 0);
}
