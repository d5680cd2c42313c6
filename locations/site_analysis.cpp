/*
 * Computes coordinates for a new domicile from the destinations of up to a form's worth of order
 * files, and writes it as a location of type DOM. Orders are first merged into one weighted
 * destination per location. Each destination is then tried as a site: its network trips give a
 * travel-weighted centre, and the centres are drawn together until their centroid stops moving.
 * The steps share the global status word and one report block, so the log must be opened before
 * orders are read and closed on every way out after that. One failed site is enough to end the run
 * without a result.
 */
#include "locations/site_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "locations/loc_record.h"
#include "network/mtx_trip.h"
#include "network/net_formulas.h"
#include "network/net_state.h"
#include "platform/dos/dos_path.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "shell/field_format.h"
#include "shell/field_parse.h"
#include "shell/report/report_output.h"

namespace {

using Key8 = std::array<char, 8>;

// A NUL counts as a blank, so zero-filled and blank-filled form fields both read as unused.
bool blank8(const char* s) {
  for (int i = 0; i < 8; ++i)
    if (s[i] != ' ' && s[i] != '\0') return false;
  return true;
}

Key8 key_of(const char* s) {
  Key8 k;
  std::memcpy(k.data(), s, 8);
  return k;
}

// Degrees to 1/10000 degree, rounded as the stored coordinates are; a mean of hostile
// coordinates is held inside the range of the stored word.
std::int32_t to_ten_thousandths(double degrees) {
  // The range tests are written negated so that a NaN fails the first one and never reaches the
  // cast, which would be undefined for it.
  const double v = degrees * 10000.0 + 0.5;
  if (!(v > double(std::numeric_limits<std::int32_t>::min()))) return std::numeric_limits<std::int32_t>::min();
  if (!(v < double(std::numeric_limits<std::int32_t>::max()))) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// North goes in the high 16 bits and east in the low 16. Both pass through an unsigned 16-bit
// type, or the sign bits of a negative east would overwrite north: east -1 and north 2 give
// 0x0002FFFF.
std::int32_t packed_offset(std::int16_t east, std::int16_t north) {
  return static_cast<std::int32_t>((std::uint32_t(std::uint16_t(north)) << 16) | std::uint16_t(east));
}

// What one order adds to its destination's weight: its weight, else its volume, else its
// pallets, each times its frequency; 0 when it gives none of them. A sum too large for the
// 32-bit weight stays at the largest weight rather than turning negative.
std::int32_t order_weight(const OrderRecord& o) {
  // A frequency of zero or less counts as one. The products are formed in 64 bits before they are
  // saturated. With no weight, a volume of 50 at frequency 3 gives 50 * 20 * 3 = 3000; with no
  // volume either, 15 tenths of a pallet at frequency 1 give 1500.
  const std::int64_t f = o.frequency <= 1 ? 1 : o.frequency;
  if (o.weight > 0) return fld_sat32(std::int64_t{o.weight} * f);
  if (o.volume != 0) return fld_sat32(std::int64_t{o.volume} * 20 * f);
  if (o.pallets > 0) return fld_sat32(std::int64_t{o.pallets} * 100 * f);
  return 0;
}

// The order file of a form name in the current order-file directory; null when the name is
// no plain file name, so a name never reaches outside that directory.
KeyedFile* open_order_file(const char* name8) {
  // The form field has no terminator, so the ninth byte supplies it.
  char name[9] = {};
  std::memcpy(name, name8, 8);
  if (fld_check_filename(name, 8) != 0) return nullptr;
  char path[kFilPathSize];
  fil_make_path(env_state().order_dir, name, 'o', path);
  return path[0] ? kf_open(path, kKfReadOnly) : nullptr;
}

// The log's base name: the domicile ID with every character a DOS file name cannot hold (the
// ID may hold '\', '/', '.', '*' and inner blanks) made '_', so the log stays beside the
// environment.
void log_base_name(const char* domicile8, char out[9]) {
  std::memset(out, 0, 9);
  // The length stops at a NUL or at eight characters, then drops trailing blanks. Inner blanks
  // stay and become '_', so "A/B 1" gives "A_B_1".
  int n = 0;
  while (n < 8 && domicile8[n] != '\0') ++n;
  while (n > 0 && domicile8[n - 1] == ' ') --n;
  for (int i = 0; i < n; ++i) {
    const char c = domicile8[i];
    // No NUL gets here, because the length stopped before it; strchr would otherwise match its own
    // terminator. Lower-case letters are not in the accepted set and also become '_'.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("$&@!%`'(){}^~-_#", c) != nullptr;
    out[i] = ok ? c : '_';
  }
}

void put_text(const char* text) { rpt_put_text(text, static_cast<int>(std::strlen(text))); }

void put_line(const char* text) {
  put_text(text);
  rpt_put_newline();
}

// Pairs with the 'o' and 'w' commands sent by sit_log. Its status is dropped, so callers return
// the status they already hold.
void log_close() {
  rpt_block().command = 'c';
  rpt_control();
}

void log_statistics(const char* domicile8, const SitOrderNames names, std::size_t count, const char* lat10,
                    const char* lon10) {
  rpt_put_newline();
  put_line("**** SITE ANALYSIS STATISTICS ****");
  put_line("ORDER FILE(S) INPUT:       ");
  // Prints two rows of six names, each eight characters and a blank. Unused slots are printed too,
  // which keeps the columns aligned.
  for (int line = 0; line < 2; ++line) {
    for (int k = line * 6; k < line * 6 + 6; ++k) {
      rpt_put_text(names[k], 8);
      rpt_put_repeat(' ', 1);
    }
    rpt_put_newline();
  }
  rpt_put_newline();
  put_text("ORDER DESTINATIONS INPUT:  ");
  // The number field is four digits wide, so larger counts are shown as 9999.
  rpt_put_number(static_cast<std::int32_t>(std::min<std::size_t>(count, 9999)), 0, 4);
  rpt_put_newline();
  put_text("OUTPUT DOMICILE NAME:      ");
  rpt_put_text(domicile8, 8);
  rpt_put_newline();
  put_line("DOMICILE COORDINATES:      ");
  put_text("     LATITUDE :  ");
  rpt_put_text(lat10, 10);
  rpt_put_newline();
  put_text("     LONGITUDE:  ");
  rpt_put_text(lon10, 10);
  rpt_put_newline();
}

// A destination whose location has no coordinates (longitude 0) is where its trips put it: at
// its node moved by its offset. Left at 0 when its node is not in the matrix (it fails there).
void place_unplaced(const MatrixHandle& h, const NetSettings& s, std::vector<SiteDestination>& destinations) {
  for (SiteDestination& d : destinations) {
    // Longitude alone decides. A location with a longitude of 0 and a real latitude has both
    // replaced.
    if (d.longitude != 0) continue;
    const int n = h.find(d.node);
    if (n < 0 || static_cast<std::size_t>(n) >= h.coords.size()) continue;
    const MtxCoord c = h.coords[static_cast<std::size_t>(n)];
    std::int32_t x = 0, y = 0;
    // The point comes back in 1/10000 degree and is turned into degrees, the unit the destinations
    // use.
    net_offset_point(c.lon, c.lat, packed_offset(d.offset_east, d.offset_north), s.kilometres, &x, &y);
    d.longitude = x / 10000.0;
    d.latitude = y / 10000.0;
  }
}

}  // namespace

// Centres the text in place, ignoring its trailing blanks; leading blanks count as text.
void sit_center_text(char* text, int width) {
  if (text == nullptr || width <= 0) return;
  int l = width;
  while (l > 0 && text[l - 1] == ' ') --l;
  if (l == width) return;
  // When the spare blanks are odd in number, the extra one goes on the right. With width 10 and
  // length 3, b is 1 + 1 = 2 and start is 5 - 2 = 3, leaving three blanks before and four after.
  // Without the correction the text would start one column later.
  const int b = l / 2 + (width % 2 == 0 && l % 2 == 1 ? 1 : 0);
  const int start = width / 2 - b;
  if (start <= 0) return;
  // The source and target can overlap, so this has to be memmove. The vacated columns are blanked
  // only after the text has moved.
  std::memmove(text + start, text, static_cast<std::size_t>(l));
  std::memset(text, ' ', static_cast<std::size_t>(start));
}

// Returns 0 when the ID can be used for a new location, otherwise the message number to show. The
// lookup copies the ID after fld_check_id has run, so both work on the same form of it.
std::int16_t sit_check_domicile(char* id8) {
  if (blank8(id8)) return kSitBlankDomicile;
  if (const int bad = fld_check_id(id8, 8); bad != 0) return static_cast<std::int16_t>(bad);
  char id[8];
  std::memcpy(id, id8, 8);
  auto existing = std::make_unique<LocationRecord>();
  if (loc_find(id, *existing) == 0) return kSitDomicileExists;
  return 0;
}

// Checks the form before a run: each name in turn must be valid, not repeated, and lead to a file
// that opens and holds at least one order. The first problem ends the check and its number is
// returned. No file is left open; sit_read_orders opens them again.
std::int16_t sit_open_order_files(SitOrderNames names) {
  bool any = false;
  auto order = std::make_unique<OrderRecord>();
  for (int k = 0; k < kSitOrderFiles; ++k) {
    if (blank8(names[k])) continue;
    any = true;
    char name[9] = {};
    std::memcpy(name, names[k], 8);
    if (const int bad = fld_check_filename(name, 8); bad != 0) return static_cast<std::int16_t>(bad);
    // The checked name is copied back, so the comparison with earlier slots and the later read use
    // the form fld_check_filename left.
    std::memcpy(names[k], name, 8);
    for (int j = 0; j < k; ++j)
      if (std::memcmp(names[j], names[k], 8) == 0) return kSitOrderFileTwice;
    char path[kFilPathSize];
    fil_make_path(env_state().order_dir, name, 'o', path);
    if (path[0] == '\0' || !dos::host_path(path, dos::Resolve::Existing)) return kSitOrderFileMissing;
    KeyedFile* f = kf_open(path, kKfReadOnly);
    if (f == nullptr) return kSitOrderFileUnopened;
    // The read starts from a zeroed record and asks for the first order, which is enough to tell
    // an empty file from one with data.
    std::memset(order.get(), 0, sizeof *order);
    const std::int16_t got = rec_access('o', 'r', f, order.get(), 0, 10);
    kf_close(f);
    if (got < 0) return kSitOrderFileUnopened;
    if (got == 0) return kSitOrderFileEmpty;
  }
  return any ? 0 : kSitNoOrderFile;
}

// Fills `out` with one entry per location, in the order first met across all files. An order whose
// location is not found is logged and left out without failing the run. On a nonzero return `out`
// may hold part of the data.
std::int16_t sit_read_orders(const SitOrderNames names, std::vector<SiteDestination>& out) {
  out.clear();
  std::map<Key8, std::size_t> index;
  auto order = std::make_unique<OrderRecord>();
  auto location = std::make_unique<LocationRecord>();
  for (int k = 0; k < kSitOrderFiles; ++k) {
    if (blank8(names[k])) continue;
    KeyedFile* f = open_order_file(names[k]);
    if (f == nullptr) return kSitOrderFileUnread;
    std::memset(order.get(), 0, sizeof *order);
    // Discards any count of skipped records left from earlier reads, so the test after the loop
    // concerns this file.
    rec_take_skipped();
    std::int16_t got = rec_access('o', 'r', f, order.get(), 0, 10);
    for (; got > 0; got = rec_access('o', 'n', f, order.get(), 0, 0)) {
      const OrderRecord& o = *order;
      char id[8];
      std::memcpy(id, o.destination, 8);
      if (loc_find(id, *location) != 0) {
        sit_log_failure(o.destination, kSitNoLocation);
      } else {
        const LocationRecord& l = *location;
        const std::int32_t add = order_weight(o);
        // The candidate index is the size of `out` before the push, which is exactly where a new
        // destination lands. Keying on the ID from the location record merges all orders for that
        // location, even from different files.
        const auto [at, created] = index.try_emplace(key_of(l.id), out.size());
        if (created) {
          SiteDestination d;
          std::memcpy(d.location, l.id, 8);
          d.longitude = l.longitude / 10000.0;
          d.latitude = l.latitude / 10000.0;
          d.offset_east = l.east_offset;
          d.offset_north = l.north_offset;
          std::memcpy(d.node, l.node, 8);
          // A destination first met with no quantities still gets weight 1, so it has some pull on
          // the centre. If its next order adds 40, the total is 41.
          d.weight = add > 0 ? add : 1;
          out.push_back(d);
        } else {
          SiteDestination& d = out[at->second];
          d.weight = fld_sat32(std::int64_t{d.weight} + add);
        }
      }
      app_poll_break();
      if (app_status() == kSitUserBreak) {
        kf_close(f);
        return kSitUserBreak;
      }
    }
    kf_close(f);
    // A file that breaks off in the middle is not taken as its first part, nor one with an
    // order that could not be read taken without it.
    if (got < 0 || rec_take_skipped().count > 0) return kSitOrderReadError;
  }
  return 0;
}

// Fills each destination's trip distance and minutes for one site, and returns how many trips
// failed. The results overwrite those of the previous site, so they must be used before the next
// call. A break can leave the later entries holding old values, so the caller has to check the
// status first.
int sit_matrix_distances_from_site(const MatrixHandle& h, const NetSettings& s, std::size_t site,
                                   std::vector<SiteDestination>& destinations) {
  app_status() = 0;
  if (site >= destinations.size()) return 0;
  SiteDestination& b = destinations[site];
  const int node_b = h.find(b.node);
  if (node_b < 0) {
    // The count returned is 0 here although no trip was made. The caller recognises the case by
    // this mark on the site itself.
    b.trip_distance = kSitSiteNotInMatrix;
    return 0;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max<std::int32_t>(h.row_bytes, 0)), 0);
  int status = 0;
  // Without its row no trip from the site can be made: every destination fails.
  if (mtx_get_row(h, node_b, s.criterion, row.data(), row.size(), &status) != 0)
    app_status() = static_cast<std::int16_t>(status != 0 ? status : kMtxReadError);
  const std::int32_t b_lon = to_ten_thousandths(b.longitude), b_lat = to_ten_thousandths(b.latitude);
  const std::int32_t b_offset = packed_offset(b.offset_east, b.offset_north);
  int failed = 0;
  // The site is among the destinations, so it gets a trip to itself as well.
  for (SiteDestination& a : destinations) {
    if (app_status() >= kSitUserBreak) break;
    const int node_a = h.find(a.node);
    bool fail = node_a < 0;
    TripRecord t;
    if (!fail) {
      t.row = row.data();
      t.node_a = static_cast<std::int16_t>(node_a);
      t.node_b = static_cast<std::int16_t>(node_b);
      t.offset_a = packed_offset(a.offset_east, a.offset_north);
      t.offset_b = b_offset;
      t.loc_a_lon = to_ten_thousandths(a.longitude);
      t.loc_a_lat = to_ten_thousandths(a.latitude);
      t.loc_b_lon = b_lon;
      t.loc_b_lat = b_lat;
      // Connectors are worked out before the network part, on the same trip record.
      mtx_trip_connectors(t, h, s);
      mtx_trip_network_part(t, h, s);
      // The status word is not cleared between destinations: after one failed trip every later
      // one counts as failed too.
      fail = app_status() != 0;
    }
    if (fail) {
      a.trip_distance = kSitTripFailedMark;
      a.trip_minutes = 0;
      ++failed;
    } else {
      a.trip_distance = t.total[0];
      a.trip_minutes = static_cast<std::int16_t>(t.total[1]);
    }
    app_poll_break();
  }
  return failed;
}

// Sets centre i to the mean of the destinations weighted by order weight times minutes per unit of
// distance, so heavy loads and slow roads pull harder. Weight 100 at 60 minutes over 50 gives 120,
// and weight 40 at 30 minutes over 30 gives 40; at longitudes 80 and 90 the centre lies at 82.5.
void sit_weighted_step(std::size_t i, const std::vector<SiteDestination>& destinations, SitPoints& out) {
  if (i >= destinations.size() || i >= out.x.size() || i >= out.y.size()) return;
  double sx = 0, sy = 0, sw = 0;
  for (const SiteDestination& d : destinations) {
    // Leaves out trips without length, such as the site's own, which would divide by zero.
    if (d.trip_distance <= 0 || d.trip_minutes == 0) continue;
    const double w = double(d.weight) * double(d.trip_minutes) / double(d.trip_distance);
    sx += d.longitude * w;
    sy += d.latitude * w;
    sw += w;
  }
  // No trip from this site went anywhere (every destination coincides with it): it is its own
  // centre.
  if (sw > 0) {
    out.x[i] = sx / sw;
    out.y[i] = sy / sw;
  } else {
    out.x[i] = destinations[i].longitude;
    out.y[i] = destinations[i].latitude;
  }
}

// Moves point i to the mean of the other points weighted by the inverse of their distance, so near
// ones pull hardest. For points at 0, 1 and 4 on a line, the first moves to (1 + 1) / (1 + 0.25) =
// 1.6. `from` and `to` must be separate sets, or later points would be measured against points
// already moved.
void sit_distance_step(std::size_t i, const SitPoints& from, SitPoints& to) {
  const std::size_t n = std::min(from.x.size(), from.y.size());
  if (i >= n || i >= to.x.size() || i >= to.y.size()) return;
  double sx = 0, sy = 0, sw = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double d = std::hypot(from.x[j] - from.x[i], from.y[j] - from.y[i]);
    // Skips the point itself and others at the same place, where 1 / d has no value. If all
    // coincide, the point stays where it is.
    if (!(d > 0)) continue;
    sx += from.x[j] / d;
    sy += from.y[j] / d;
    sw += 1 / d;
  }
  if (sw > 0) {
    to.x[i] = sx / sw;
    to.y[i] = sy / sw;
  } else {
    to.x[i] = from.x[i];
    to.y[i] = from.y[i];
  }
}

std::pair<double, double> sit_centroid(const SitPoints& points) {
  const std::size_t n = std::min(points.x.size(), points.y.size());
  if (n == 0) return {0, 0};
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < n; ++i) sx += points.x[i], sy += points.y[i];
  return {sx / double(n), sy / double(n)};
}

std::int16_t sit_log(const char* domicile8) {
  ReportControl& c = rpt_block();
  const EnvState& env = env_state();
  // Done before the copies below, which write no terminators and mostly fill only the front of
  // their fields.
  rpt_blank_headings(c);
  char name[9];
  log_base_name(domicile8, name);
  char path[kFilPathSize];
  fil_make_path(env.env_dir, name, 'l', path);
  if (path[0] == '\0') return app_status() = 122;
  std::memset(c.output_name, 0, sizeof c.output_name);
  // Copies at most one byte less than the field, so the zero set above always terminates the name.
  std::memcpy(c.output_name, path, std::min(std::strlen(path), sizeof c.output_name - 1));
  std::memcpy(c.title, env.header.company, sizeof c.title);
  constexpr char kTitle[] = "SITE ANALYSIS LOG", kEnvName[] = "ENVIRONMENT NAME:  ";
  std::memcpy(c.subtitles[0], kTitle, sizeof kTitle - 1);
  std::memcpy(c.subtitles[1], kEnvName, sizeof kEnvName - 1);
  std::memcpy(c.subtitles[1] + sizeof kEnvName - 1, env.env_name, 8);
  constexpr char kHeads[] = "LOC ID   FAILURE REASON";
  std::memcpy(c.heads, kHeads, sizeof kHeads - 1);
  c.subtitle_count = 2;
  c.head_count = 1;
  c.width = 80;
  // The report is opened with 'o' and must succeed before 'w' is sent. On a nonzero return the
  // caller stops without closing the log.
  c.command = 'o';
  if (const std::int16_t st = rpt_control(); st != 0) return st;
  c.command = 'w';
  return rpt_control();
}

// Needs the log open. The ID's eight characters and one blank put the message under the FAILURE
// REASON heading.
void sit_log_failure(const char* id8, int message) {
  rpt_put_text(id8, 8);
  rpt_put_repeat(' ', 1);
  rpt_put_message(message);
  rpt_put_newline();
}

// Runs the whole analysis and returns the final status, which is also left in app_status. Every
// display callback is optional.
std::int16_t sit_run_analysis(const char* domicile8, const SitOrderNames names, const SitDisplay& display) {
  if (display.open_statistics) display.open_statistics();
  if (!net_state().matrix) mtx_load_network();
  if (!net_state().matrix) return app_status() != 0 ? app_status() : (app_status() = kMtxNoNode);
  // A reference into the shared network state, so it must not be used after mtx_free.
  const MatrixHandle& h = *net_state().matrix;
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env_state().header));
  app_status() = 0;
  app_install_break_handler();
  if (const std::int16_t st = sit_log(domicile8); st != 0) return st;

  std::vector<SiteDestination> destinations;
  const std::int16_t read = sit_read_orders(names, destinations);
  const std::size_t n = destinations.size();
  // A break does not return at once: it skips the site loop and reaches the common exit, which
  // writes the message and closes the log.
  bool broke = read == kSitUserBreak;
  if (read != 0 && !broke) {
    log_close();
    return app_status() = read;
  }
  // One destination leaves nothing to balance, so at least two are needed.
  if (!broke && n < 2) {
    log_close();
    return app_status() = n == 1 ? kSitOneDestination : kSitNoDestination;
  }

  // The travel-weighted centres. A failed site is remembered by its status: a later site that
  // succeeds clears the status word, and the run must still end as failed.
  place_unplaced(h, s, destinations);
  SitPoints points[2];
  for (SitPoints& p : points) p.x.assign(n, 0), p.y.assign(n, 0);
  int failed_sites = 0;
  std::int16_t failure = 0;
  // Gives up after kSitMaxFailedSites failures, since a single one already rules out a result.
  for (std::size_t i = 0; !broke && i < n && failed_sites < kSitMaxFailedSites; ++i) {
    const int failed_trips = sit_matrix_distances_from_site(h, s, i, destinations);
    if (app_status() == kSitUserBreak) {
      broke = true;
      break;
    }
    // Read at once, because the next site's trips overwrite this entry.
    const std::int32_t own = destinations[i].trip_distance;
    // Each failed site is counted once: a site missing from the matrix reports no failed trips, so
    // it passes this branch and is counted further down. A centre is computed only when every trip
    // succeeded.
    if (failed_trips > 0) {
      app_status() = failure = kSitTripFailed;
      ++failed_sites;
    } else if (own != kSitSiteNotInMatrix) {
      sit_weighted_step(i, destinations, points[0]);
    }
    if (own == kSitSiteNotInMatrix) {
      sit_log_failure(destinations[i].location, kSitNodeNotInMatrix);
      app_status() = failure = kSitNodeNotInMatrix;
      ++failed_sites;
    } else if (own == kSitTripFailedMark) {
      sit_log_failure(destinations[i].location, kSitTripFailed);
    }
    if (display.processed) display.processed(static_cast<int>(i));
    app_poll_break();
    if (app_status() == kSitUserBreak) broke = true;
  }
  if (broke || failed_sites > 0) {
    if (broke) {
      rpt_put_message(kSitUserBreak);
      rpt_put_newline();
      // A row search cut short may have left the network half used: the next use loads it
      // again. A matrix file holds whole rows and stays open.
      if (net_state().matrix && net_state().matrix->in_memory) mtx_free();
    }
    log_close();
    return app_status() = broke ? kSitUserBreak : failure;
  }

  // The contraction of the centres.
  std::pair<double, double> m = sit_centroid(points[0]);
  // The two point sets swap roles after each pass: one is read while the other is written.
  int current = 0;
  for (int pass = 1; pass <= kSitMaxPasses; ++pass) {
    SitPoints& next = points[1 - current];
    for (std::size_t i = 0; i < n; ++i) sit_distance_step(i, points[current], next);
    current = 1 - current;
    const std::pair<double, double> moved = sit_centroid(next);
    if (display.iterations) display.iterations(pass);
    app_poll_break();
    if (app_status() == kSitUserBreak) {
      broke = true;
      break;
    }
    // Compares the centroid before and after the pass. A shift of at most 1 ends the loop with m
    // still the earlier one, which is that close to the new. Otherwise m moves on, and
    // kSitMaxPasses bounds the loop if it never settles. With two points, each pass swaps them and
    // the centroid stays put.
    const std::uint16_t d = net_straight_line_distance(to_ten_thousandths(m.first), to_ten_thousandths(m.second),
                                                       to_ten_thousandths(moved.first),
                                                       to_ten_thousandths(moved.second), s.kilometres);
    if (d <= 1) break;
    m = moved;
  }
  if (broke) {
    rpt_put_message(kSitUserBreak);
    rpt_put_newline();
    log_close();
    return app_status() = kSitUserBreak;
  }

  auto domicile = std::make_unique<LocationRecord>();
  // The record is blanked and given its ID before loc_init_record, and the type and coordinates
  // are set after it so the defaults cannot replace them.
  std::memset(domicile.get(), ' ', sizeof *domicile);
  std::memcpy(domicile->id, domicile8, 8);
  loc_init_record(*domicile);
  std::memcpy(domicile->type, "DOM", 3);
  domicile->longitude = to_ten_thousandths(m.first);
  domicile->latitude = to_ten_thousandths(m.second);
  char lat10[10], lon10[10];
  fld_format_latlong(domicile->latitude, domicile->longitude, lat10, lon10);
  // The callback takes latitude first, and longitude with its sign reversed from the stored one.
  if (display.coordinates) display.coordinates(m.second, -m.first);
  if (display.close_statistics) display.close_statistics();
  // The statistics go to the log before the record is written, so they appear there even when that
  // write fails.
  log_statistics(domicile8, names, n, lat10, lon10);
  // A domicile that did not reach the file is no result: its failure is the run's.
  const std::int16_t written = rec_access('l', 'w', env_state().file, domicile.get(), 9, 0);
  log_close();
  return app_status() = written;
}
