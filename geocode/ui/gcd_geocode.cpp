#include "geocode/ui/gcd_geocode.h"

#include <cstring>
#include <memory>

#include "geocode/gcd_locate.h"
#include "geocode/gcd_street_index.h"
#include "locations/loc_record.h"
#include "locations/ui/loc_edit.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "shell/browse_list.h"

namespace {

bool kart_source() { return grenv::word(env_state().grenv, grenv::kDataSource) != 0; }

void close_map(StreetIndexCursor& c) {
  if (c.file == nullptr) return;
  StreetRecord r;
  gcd_street_index(c, kIndexClose, r, 'd');
}

}  // namespace

void gcd_geocode_location(LocationRecord& location) {
  std::int16_t error = 0;
  if (gcd_check_location(location, error) != 0) {
    app_status() = error;
    return;
  }
  if (kart_source()) {  // the Kart geocoder is not part of this desk yet
    app_status() = kLocNotAvailable;
    return;
  }
  auto cursor = std::make_unique<StreetIndexCursor>();
  gcd_open_street_map(location.state, *cursor, error);
  if (error != 0) {
    app_status() = error;
    return;
  }
  const bool u = edition_settings().letter == 'U';
  std::int16_t found = 0;
  gcd_locate_by_street_index(location, u, *cursor, found);
  close_map(*cursor);
  if (found == 0) app_status() = u ? kMsgAddressNotFound : static_cast<std::int16_t>(gcd_street_address_list(location));
}

namespace {

// The next location of the run: the list's marked IDs in order, or the whole environment.
struct BatchWalk {
  RecordList& list;
  KeyedFile* env;
  int next_id = 0;
  bool first = true;

  bool next(LocationRecord& r) {
    if (list.mode != kListBrowse) {
      const int width = list.id_len > 0 ? list.id_len : 8;
      while (list.ids != nullptr && (next_id + 1) * width <= list.ids_used) {
        loc_init_record(r);
        r.kind = 'l';
        std::memcpy(r.id, list.ids + next_id * width, 8);
        ++next_id;
        if (rec_access('l', 'r', env, &r, 9, 9) > 0) return true;
      }
      return false;
    }
    if (first) loc_init_record(r);
    const bool ok = loc_walk(env, r, first);
    first = false;
    return ok;
  }
};

}  // namespace

void gcd_batch_geocode(RecordList& list, char* text80) {
  text80[0] = '\0';
  if (kart_source()) {
    app_status() = kLocNotAvailable;
    return;
  }
  KeyedFile* env = env_state().file;
  if (gcd_log_open() != 0) return;
  BatchCounts counts;
  auto location = std::make_unique<LocationRecord>();
  auto cursor = std::make_unique<StreetIndexCursor>();
  char open_state[2] = {' ', ' '};
  BatchWalk walk{list, env};
  while (walk.next(*location)) {
    LocationRecord& loc = *location;
    std::int16_t error = 0;
    if (gcd_check_location(loc, error) == kMsgNoState) {
      gcd_log_failure(loc, kMsgLogNoState);
      ++counts.none;
      continue;
    }
    if (error == kMsgGeocodedAlready) {
      ++counts.already;
      continue;
    }
    if (cursor->file == nullptr || std::memcmp(open_state, loc.state, 2) != 0) {
      close_map(*cursor);
      std::memcpy(open_state, loc.state, 2);
      gcd_open_street_map(loc.state, *cursor, error);
      if (error != 0) {
        close_map(*cursor);
        gcd_log_failure(loc, error);
        ++counts.none;
        continue;
      }
    }
    std::int16_t found = 0;
    gcd_locate_by_street_index(loc, true, *cursor, found);
    if (found == 0) {
      gcd_log_failure(loc, kMsgAddressNotFound);
      ++counts.none;
      continue;
    }
    // A place that could not be stored is no match: the count must say what the file holds.
    if (const std::int16_t st = rec_access('l', 'w', env, &loc, 9, 0); st != 0) {
      app_status() = st;
      ++counts.none;
      continue;
    }
    ++(loc.plot_status == 'B' ? counts.block : counts.city);
  }
  close_map(*cursor);
  gcd_log_summary(counts);
  gcd_batch_summary_text(counts.block, counts.city, counts.none, text80);
  text80[50] = '\0';
  gcd_log_close();
}
