#include "geocode/ui/gcd_geocode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geocode/gcd_city.h"
#include "geocode/gcd_kart.h"
#include "geocode/gcd_locate.h"
#include "geocode/gcd_street_index.h"
#include "locations/loc_record.h"
#include "geocode/ui/gcd_address_list.h"
#include "locations/ui/loc_edit.h"
#include "mapview/map_kart.h"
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

// The location's city key: state and city, right-trimmed.
void city_key(const LocationRecord& loc, char* key19) {
  std::memset(key19, 0, 19);
  std::memcpy(key19, loc.state, 2);
  std::memcpy(key19 + 2, loc.city, 16);
  for (int n = 17; n >= 0 && key19[n] == ' '; --n) key19[n] = '\0';
}

// The geocoding index file in the directory the Kart map files were found in.
std::string kart_index_path(const std::string& file) {
  const KartRecord& r = map_kart_state().record;
  return std::string(r.directory, strnlen(r.directory, sizeof r.directory)) + file;
}

// A single match placed as it is: its degrees as the desk's units, longitude positive west.
void take_single(LocationRecord& loc, const AddressMatch& m) {
  loc.longitude = -gcd_degrees_units(m.longitude);
  loc.latitude = gcd_degrees_units(m.latitude);
  loc.plot_status = 'B';
}

bool single_match(int count, std::int16_t kind) { return count == 1 && (kind == 1 || kind == 2); }

void kart_geocode_location(LocationRecord& location) {
  std::vector<AddressMatch> matches;
  std::int16_t kind = 0;
  const int count = gcd_kart_locate(location, matches, kind);
  if (count == 0) return;
  // The list shows and takes longitudes positive west, as the desk keeps them.
  for (AddressMatch& m : matches) m.longitude = -m.longitude;
  app_status() = static_cast<std::int16_t>(gcd_address_list(location, matches.data(), count));
}

}  // namespace

int gcd_kart_locate(LocationRecord& location, std::vector<AddressMatch>& matches, std::int16_t& kind) {
  matches.clear();
  kind = 0;
  char key[19];
  city_key(location, key);
  std::string file;
  const int found = gcd_city_index_lookup(file, key);
  if (found == 0) {
    app_status() = kMsgGeocoderOpen;
    return 0;
  }
  if (found == 2) {
    app_status() = kMsgCityAmbiguous;
    return 0;
  }
  if (gcd_open_geocoder(kart_index_path(file)) == 0) {
    app_status() = kMsgGeocoderOpen;
    return 0;
  }
  AddressWorkRecord work;
  gcd_build_work_record(location, work);
  std::int16_t error = 0;
  const int count = gcd_search(work, kind, error, matches);
  if (count == 0) {
    matches.clear();
    app_status() = error;
    gcd_close_geocoder();
    return 0;
  }
  if (single_match(count, kind)) {
    take_single(location, matches[0]);
    matches.clear();
    gcd_close_geocoder();
    loc_attach_node(location, env_state().auto_attach);
    return 0;
  }
  // The matches are the desk's own copies: the list needs no index open.
  gcd_close_geocoder();
  return count;
}

void gcd_geocode_location(LocationRecord& location) {
  std::int16_t error = 0;
  if (gcd_check_location(location, error) != 0) {
    app_status() = error;
    return;
  }
  if (kart_source()) {
    kart_geocode_location(location);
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

namespace {

// Writes a placed location back; false (its status in app_status) when the file refused it,
// for a place that could not be stored is no match: the counts must say what the file holds.
bool store_placed(LocationRecord& loc, KeyedFile* env) {
  const std::int16_t st = rec_access('l', 'w', env, &loc, 9, 0);
  if (st != 0) app_status() = st;
  return st == 0;
}

// One location of a batch on the Kart geocoder: 'B' from a single match, else 'C' from its city.
// The index file open is kept in open_file from one location to the next.
void kart_batch_one(LocationRecord& loc, std::string& open_file, BatchCounts& counts, KeyedFile* env) {
  char key[19];
  city_key(loc, key);
  // The city lookup below needs the key as it stands; the index lookup takes its blanks out.
  char stripped[19];
  std::memcpy(stripped, key, sizeof stripped);
  std::string file;
  const int found = gcd_city_index_lookup(file, stripped);
  if (found != 0 && file != open_file) {
    gcd_close_geocoder();
    open_file.clear();
    if (gcd_open_geocoder(kart_index_path(file)) != 0) open_file = file;
    else app_status() = kMsgGeocoderOpen;
  }
  if (found == 0 || !gcd_geocoder_open()) {
    ++counts.none;
    return;
  }
  AddressWorkRecord work;
  gcd_build_work_record(loc, work);
  std::int16_t kind = 0, error = 0;
  std::vector<AddressMatch> matches;
  const int count = gcd_search(work, kind, error, matches);
  if (single_match(count, kind)) {
    take_single(loc, matches[0]);
    loc_attach_node(loc, env_state().auto_attach);
    ++(store_placed(loc, env) ? counts.block : counts.none);
    return;
  }
  std::string city_file;
  float lon = 0, lat = 0;
  // A city without a point places nothing: the location would only look geocoded.
  if (gcd_city_lookup(city_file, key, lon, lat) == 1 && gcd_degrees_units(lon) != 0 && gcd_degrees_units(lat) != 0) {
    loc.longitude = -gcd_degrees_units(lon);
    loc.latitude = gcd_degrees_units(lat);
    loc.plot_status = 'C';
    ++(store_placed(loc, env) ? counts.city : counts.none);
    return;
  }
  ++counts.none;
}

}  // namespace

void gcd_batch_geocode(RecordList& list, char* text80) {
  text80[0] = '\0';
  const bool kart = kart_source();
  KeyedFile* env = env_state().file;
  if (gcd_log_open() != 0) return;
  BatchCounts counts;
  auto location = std::make_unique<LocationRecord>();
  auto cursor = std::make_unique<StreetIndexCursor>();
  char open_state[2] = {' ', ' '};
  std::string open_file;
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
    if (kart) {
      kart_batch_one(loc, open_file, counts, env);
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
    if (!store_placed(loc, env)) {
      ++counts.none;
      continue;
    }
    ++(loc.plot_status == 'B' ? counts.block : counts.city);
  }
  if (kart) gcd_close_geocoder();
  close_map(*cursor);
  gcd_log_summary(counts);
  gcd_batch_summary_text(counts.block, counts.city, counts.none, text80);
  text80[50] = '\0';
  gcd_log_close();
}
