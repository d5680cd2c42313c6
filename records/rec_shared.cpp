/*
 * Looks up US states by name or by code with one binary search, and works on stored routes: it
 * tells whether a route ends where it began, forms the code text of a stop and sets the defaults
 * of a member record. The state table is in name order, and a second index sorted by code is built
 * on first use. Byte copy and character scan helpers complete it.
 */
#include "records/rec_shared.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "records/edition.h"

namespace {

struct State {
  const char* name;
  const char* code;
};

// In alphabetical order of the names.
constexpr State kStates[kStateCount] = {
    {"ALABAMA", "AL"},        {"ALASKA", "AK"},         {"ARIZONA", "AZ"},
    {"ARKANSAS", "AR"},       {"CALIFORNIA", "CA"},     {"COLORADO", "CO"},
    {"CONNECTICUT", "CT"},    {"DELAWARE", "DE"},       {"FLORIDA", "FL"},
    {"GEORGIA", "GA"},        {"HAWAII", "HI"},         {"IDAHO", "ID"},
    {"ILLINOIS", "IL"},       {"INDIANA", "IN"},        {"IOWA", "IA"},
    {"KANSAS", "KS"},         {"KENTUCKY", "KY"},       {"LOUISIANA", "LA"},
    {"MAINE", "ME"},          {"MARYLAND", "MD"},       {"MASSACHUSETTS", "MA"},
    {"MICHIGAN", "MI"},       {"MINNESOTA", "MN"},      {"MISSISSIPPI", "MS"},
    {"MISSOURI", "MO"},       {"MONTANA", "MT"},        {"NEBRASKA", "NE"},
    {"NEVADA", "NV"},         {"NEW HAMPSHIRE", "NH"},  {"NEW JERSEY", "NJ"},
    {"NEW MEXICO", "NM"},     {"NEW YORK", "NY"},       {"NORTH CAROLINA", "NC"},
    {"NORTH DAKOTA", "ND"},   {"OHIO", "OH"},           {"OKLAHOMA", "OK"},
    {"OREGON", "OR"},         {"PENNSYLVANIA", "PA"},   {"RHODE ISLAND", "RI"},
    {"SOUTH CAROLINA", "SC"}, {"SOUTH DAKOTA", "SD"},   {"TENNESSEE", "TN"},
    {"TEXAS", "TX"},          {"UTAH", "UT"},           {"VERMONT", "VT"},
    {"VIRGINIA", "VA"},       {"WASHINGTON", "WA"},     {"WASHINGTON D.C.", "DC"},
    {"WEST VIRGINIA", "WV"},  {"WISCONSIN", "WI"},      {"WYOMING", "WY"},
};

// Index of the names in the order of their codes.
const std::array<int, kStateCount>& code_order() {
  // The table's name order differs from code order right at the start: ALABAMA (AL) precedes
  // ALASKA (AK), so the sorted index begins 1, 0. It is built once, on the first call.
  static const std::array<int, kStateCount> order = [] {
    std::array<int, kStateCount> o{};
    for (int i = 0; i < kStateCount; ++i) o[static_cast<std::size_t>(i)] = i;
    std::sort(o.begin(), o.end(),
              [](int a, int b) { return std::memcmp(kStates[a].code, kStates[b].code, 2) < 0; });
    return o;
  }();
  return order;
}

// Binary search over 0..50 with a comparison of the text against entry i.
template <typename Compare>
int bsearch_states(Compare cmp) {
  // cmp gives the sign of the wanted text against entry i, and the entries must ascend in that
  // same order. For "TEXAS", entry 42, the probes are 25, 38, 44, 41 and 42.
  int low = 0, high = kStateCount - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = cmp(mid);
    if (c == 0) return mid;
    if (c < 0) high = mid - 1; else low = mid + 1;
  }
  return -1;
}

}  // namespace

const char* rec_state_name_at(int i) { return kStates[i].name; }
const char* rec_state_code_of(int i) { return kStates[i].code; }

// `name` must be terminated, as strcmp reads it; `code` receives two characters and no terminator.
void rec_state_name_to_code(const char* name, char* code, int* found) {
  const int i = bsearch_states([&](int mid) { return std::strcmp(name, kStates[mid].name); });
  *found = i >= 0;
  if (i >= 0) std::memcpy(code, kStates[i].code, 2);
}

void rec_state_code_to_name(const char* code, char* name, int* found) {
  const auto& order = code_order();
  const int i = bsearch_states([&](int mid) {
    return std::memcmp(code, kStates[order[static_cast<std::size_t>(mid)]].code, 2);
  });
  *found = i >= 0;
  if (i >= 0) std::strcpy(name, kStates[order[static_cast<std::size_t>(i)]].name);
}

void fil_copy_bytes(const void* source, void* destination, int length) {
  // A negative length has to be stopped here, as the cast to size_t would make it enormous.
  if (length > 0) std::memmove(destination, source, static_cast<std::size_t>(length));
}

int rec_skip_set_chars(const char* text, int length, const char* set) {
  if (set == nullptr || set[0] == '\0') return -1;
  // strchr also finds the terminator of the set, so a zero byte in the text needs its own test to
  // count as outside it.
  for (int i = 0; i < length; ++i)
    if (std::strchr(set, text[i]) == nullptr || text[i] == '\0') return i;
  return -1;
}

int sch_first_last_stop_same(const RouteRecord& route, int position) {
  const int n = route.stop_count;
  // Checked before use as an index: the count gives the subscript of the last entry, and the
  // sequence bytes in turn index the stops.
  if (n < 1 || n > kRouteStops) return 0;
  const std::uint8_t first = route.sequence[0];
  const std::uint8_t last = route.sequence[n - 1];
  if (first >= kRouteStops || last >= kRouteStops) return 0;
  if (std::memcmp(route.stops[first].location, route.stops[last].location, 8) != 0) return 0;
  return position == 0 || position == n - 1 ? 1 : 0;
}

void fil_stop_code_text(const RouteRecord& route, int stop, char* out, int width, int position) {
  // Order matters: stop 0 gets its letters even at the first or last position of a returning
  // route. The letter codes are two bytes whatever `width` says.
  if (stop == 0) {
    std::memcpy(out, edition_settings().letter == 'U' ? "DE" : "DI", 2);
  } else if (sch_first_last_stop_same(route, position) != 0) {
    std::memcpy(out, "RE", 2);
  } else if (stop > 0 && stop < route.stop_count) {
    // Exactly `width` digits from the right; higher digits are lost.
    int v = stop;
    // Stop 7 with width 3 gives "007", filled from the last digit back.
    for (int i = width - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  }
}

void fil_route_header_defaults(RouteMemberRecord& m) {
  char id[6];
  // The ID is the one part kept, so it is set aside before the blanks go over the whole record.
  std::memcpy(id, m.route_id, 6);
  std::memset(&m, ' ', sizeof m);
  std::memcpy(m.route_id, id, 6);
  m.kind = 'm';
  m.status = 'P';
  m.dispatch_date = -32768;
  m.dispatch_time = -1;
  m.on_duty_minutes = 0;
  std::memcpy(&m.new_mark, "100 0", 5);
  std::memset(m.states, 0, sizeof m.states);
  auto* raw = reinterpret_cast<std::uint8_t*>(&m);
  std::memset(raw + 44, 0, 118 - 44);  // the twelve, twenty and five words from 44 on
  std::memset(m.zeros154, '0', sizeof m.zeros154);
  std::memset(m.totals, 0, sizeof m.totals);
}
