/*
 * Finds coordinates for a location in a state's street map and writes the log of a geocoding
 * batch. A location is checked first, then the map is opened, and gcd_locate_by_street_index tries
 * the block and, if allowed, the city. The log functions share one report block, so gcd_log_open
 * has to succeed before failures and the summary are written, and gcd_log_close comes last.
 */
#include "geocode/gcd_locate.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "locations/loc_record.h"
#include "locations/site_analysis.h"
#include "process/app_path.h"
#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/location_record.h"
#include "records/rec_util.h"
#include "shell/msg_library.h"
#include "shell/report/report_output.h"

namespace {
// Plain ASCII letters only, whatever the locale; clearing bit 0x20 to get a capital is right for
// these alone.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

// One zero coordinate is enough to count as not yet geocoded. A location that has both is reported
// as such even when its state is blank.
std::int16_t gcd_check_location(const LocationRecord& location, std::int16_t& error) {
  error = 0;
  if (location.longitude != 0 && location.latitude != 0) error = kMsgGeocodedAlready;
  else if (location.state[0] == ' ') error = kMsgNoState;
  return error;
}

void gcd_open_street_map(const char* state2, StreetIndexCursor& c, std::int16_t& error) {
  // Set beforehand so that each early return reports a missing map.
  error = kMsgNoStreetMap;
  // Only two letters make a map file name: "C:" would name "C:.KVL" on another drive.
  if (!is_letter(state2[0]) || !is_letter(state2[1])) return;
  char name[8] = {state2[0], state2[1], '.', 'K', 'V', 'L', '\0'};
  // 't' (0x74) becomes 'T' (0x54) and capitals stay, so "tx" names "TX.KVL".
  for (int i = 0; i < 2; ++i) name[i] = static_cast<char>(name[i] & ~0x20);
  if (app_find_on_path(name, c.path, sizeof c.path) != 1) return;
  StreetRecord r;
  gcd_clear_street_record(r);
  if (gcd_street_index(c, kIndexOpen, r, 'd') != kIndexDone) return;
  // The first entry of either index: a name below every name.
  const bool streets = gcd_street_index(c, kIndexFindFrom, r, 'd') == kIndexDone;
  gcd_clear_street_record(r);
  // The city index is tried only when the street index gave nothing; a map with cities alone still
  // counts as usable.
  const bool cities = !streets && gcd_street_index(c, kIndexFindFrom, r, 'b') == kIndexDone;
  if (streets || cities) {
    error = 0;
    return;
  }
  // Callers close only a map that opened: an empty one must not stay open behind them.
  gcd_street_index(c, kIndexClose, r, 'd');
  error = kMsgStreetMapEmpty;
}

// The edition decides whether cities are keyed by ZIP or by name. The blanks go in first because
// either field may be shorter than the key, and normalizing waits until the text is complete.
void gcd_set_city_key(const LocationRecord& location, StreetRecord& r) {
  std::memset(r.name_text, ' ', kStreetNameLength);
  if (edition_settings().letter == 'U') std::memcpy(r.name_text, location.zip, sizeof location.zip);
  else std::memcpy(r.name_text, location.city, sizeof location.city);
  gcd_normalize_street(r);
}

void gcd_clear_leading_blanks(char* text) {
  for (; *text == ' '; ++text) *text = '\0';
}

void gcd_segment_midpoint(const StreetRecord& r, std::int32_t& latitude, std::int32_t& longitude) {
  // The sum of two 32-bit values needs 33 bits; the shift rounds toward minus infinity.
  latitude = static_cast<std::int32_t>((std::int64_t{r.start_lat} + r.end_lat) >> 1);
  // 3 and 4 give 3, while -3 and -4 give -4.
  longitude = static_cast<std::int32_t>((std::int64_t{r.start_lon} + r.end_lon) >> 1);
}

// The cursor must be on an open map. The grade returned is that of the street match even when the
// city supplied the position; plot_status 'B' or 'C' tells which one did.
int gcd_locate_by_street_index(LocationRecord& location, bool city_fallback, StreetIndexCursor& c,
                               std::int16_t& found) {
  StreetRecord work;
  gcd_clear_street_record(work);
  const int grade = gcd_grade_match(c, location, work);
  if (gcd_is_block_grade(grade)) {
    gcd_segment_midpoint(work, location.latitude, location.longitude);
    location.plot_status = 'B';
  } else if (city_fallback) {
    gcd_clear_street_record(work);
    gcd_set_city_key(location, work);
    if (gcd_street_index(c, kIndexFindExact, work, 'b') == kIndexDone) {
      location.longitude = work.start_lon;
      location.latitude = work.start_lat;
      location.plot_status = 'C';
    }
  }
  // Judged by the coordinates themselves, so a match with a zero in either one does not count, and
  // values the location already had do.
  found = location.longitude != 0 && location.latitude != 0 ? 1 : 0;
  if (found) loc_attach_node(location, env_state().auto_attach);
  return grade;
}

// ---------------------------------------------------------------------------------------------
// The geocoding log

std::int16_t gcd_log_open() {
  ReportControl& c = rpt_block();
  const EnvState& env = env_state();
  rpt_blank_headings(c);
  char path[kFilPathSize];
  fil_make_path(env.env_dir, "GEOCODE", 'l', path);
  if (path[0] == '\0') return app_status() = 122;
  std::memset(c.output_name, 0, sizeof c.output_name);
  std::memcpy(c.output_name, path, std::min(std::strlen(path), sizeof c.output_name - 1));
  std::memset(c.title, ' ', sizeof c.title);
  std::memcpy(c.title, env.env_name, sizeof env.env_name);
  constexpr char kTitle[] = "GEOCODING LOG", kHeads[] = "LOC ID   FAILURE REASON";
  std::memcpy(c.subtitles[0], kTitle, sizeof kTitle - 1);
  std::memcpy(c.heads, kHeads, sizeof kHeads - 1);
  c.subtitle_count = 1;
  c.head_count = 1;
  c.width = 80;
  c.command = 'o';
  // The block carries one command at a time: 'w' is given only after 'o' returned 0, and a failure
  // of either goes back to the caller.
  if (const std::int16_t st = rpt_control(); st != 0) return st;
  c.command = 'w';
  return rpt_control();
}

// A failure line as the site-analysis log writes one: the ID, a blank and the message.
void gcd_log_failure(const LocationRecord& location, int message) { sit_log_failure(location.id, message); }

namespace {
// Four characters, or as many as a larger count needs; a count of 0 shows its digit.
void put_count(std::int32_t n) {
  // 7 becomes "   7", and 12345 takes five columns rather than being cut.
  const std::string digits = std::to_string(n);
  rpt_put_text((std::string(digits.size() < 4 ? 4 - digits.size() : 0, ' ') + digits).c_str(),
               static_cast<int>(std::max<std::size_t>(4, digits.size())));
}
}  // namespace

void gcd_log_summary(const BatchCounts& k) {
  constexpr char kHead[] = "\n*** SUMMARY STATISTICS FOR GEOCODING\n\n";
  static_assert(sizeof kHead - 1 == 39);
  rpt_put_text(kHead, sizeof kHead - 1);
  const struct {
    const char* label;
    std::int32_t n;
  } lines[] = {{"BLOCK MATCH..... ", k.block}, {"CITY MATCH...... ", k.city},
               {"NO MATCH........ ", k.none},  {"ALREADY GEOCODED ", k.already}};
  // Each label is 17 characters with its blank, so counts up to 9999 line up on the right.
  for (const auto& l : lines) {
    rpt_put_text(l.label, 17);
    put_count(l.n);
    rpt_put_newline();
  }
  rpt_put_newline();
  rpt_put_text("TOTAL........... ", 17);
  put_count(k.block + k.city + k.none + k.already);
  rpt_put_newline();
}

void gcd_log_close() {
  rpt_block().command = 'c';
  rpt_control();
}

void gcd_batch_summary_text(std::int32_t block, std::int32_t city, std::int32_t none, char* text50) {
  constexpr int kWidth = 50;
  msg_text(-kMsgBatchSummary, text50, kWidth);
  const struct {
    std::int32_t n;
    int at;
  } fields[] = {{block, 6}, {city, 18}, {none, 34}};
  for (const auto& f : fields) {
    char digits[5] = {};
    // A count beyond four digits shows as 9999: the line has room for four.
    fld_format_fixed(std::min<std::int32_t>(f.n, 9999), 0, digits, 4);
    std::memcpy(text50 + f.at, digits, 4);
    // A zero that was formatted as blanks still shows a digit.
    if (text50[f.at + 3] == ' ') text50[f.at + 3] = '0';
  }
  // Each call closes the blanks before a number by pulling the rest of the line left. The last
  // field goes first, since closing an earlier gap would move the later ones away from 18 and 34.
  // A count of 7 stands as "   7" at 6 to 9, and everything from its digit on moves three places
  // left.
  rec_left_justify(text50 + 34, 16);
  rec_left_justify(text50 + 18, 32);
  rec_left_justify(text50 + 6, 44);
  sit_center_text(text50, kWidth);
}
