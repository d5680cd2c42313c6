#include "geocode/gcd_city.h"

#include <cstring>

#include "records/kf.h"
#include "shell/app_path.h"
#include "shell/base/app_process.h"

GeocodeState& gcd_state() {
  static GeocodeState s;
  return s;
}

int gcd_city_lookup(std::string& index_file, const char* key, float& longitude, float& latitude) {
  const std::size_t length = key ? strnlen(key, sizeof CityRecord::key - 1) : 0;
  if (length < 2) return 0;
  GeocodeState& g = gcd_state();
  if (!g.city_searched) {
    g.city_searched = true;
    if (app_find_on_path(kCityFileName, g.city_path, sizeof g.city_path) == 0) g.city_path[0] = '\0';
  }
  if (g.city_path[0] == '\0') {
    app_status() = kMsgCityFileMissing;
    return 0;
  }
  KeyedFile* f = kf_open(g.city_path, kKfReadOnly);
  if (f == nullptr) {
    app_status() = kMsgCityFileMissing;
    return 0;
  }
  const int n = static_cast<int>(length);
  // The record buffer holds a whole record plus a terminator, so a longer record than the
  // layout is refused rather than read past.
  unsigned char record[sizeof(CityRecord)] = {};
  int result = 0;
  if (kf_seek(f, key, n, n) > 0 && kf_copy_current(f, record, sizeof record) >= static_cast<int>(sizeof record)) {
    CityRecord c;
    std::memcpy(&c, record, sizeof c);
    result = 1;
    char name[sizeof c.index_file + 1] = {};
    std::memcpy(name, c.index_file, sizeof c.index_file);
    index_file = std::string(name, strnlen(name, sizeof c.index_file)) + ".IDX";
    longitude = c.longitude;
    latitude = c.latitude;
    // The stored key goes on past the given one: another city may share the beginning.
    if (length + 1 < sizeof c.key && c.key[length + 1] != '\0') {
      unsigned char next[sizeof(CityRecord)] = {};
      std::memcpy(next, key, length);
      if (kf_next(f, next, sizeof next, n) > 0) {
        result = 2;
        app_status() = kMsgCityAmbiguous;
      }
    }
  } else {
    app_status() = kMsgCityFileMissing;
  }
  kf_close(f);
  return result;
}
