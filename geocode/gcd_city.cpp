#include "geocode/gcd_city.h"

#include <cstring>
#include <vector>

#include "geocode/gcd_address.h"
#include "platform/dos/dos_path.h"
#include "process/app_path.h"
#include "process/app_process.h"
#include "records/kf.h"

std::uint32_t gcd_match_option(int part, char letter) {
  if (part < 0 || part > 3) return 0;
  return letter == 'W' ? kGcdMatchWild[part] : letter == 'I' ? kGcdMatchIgnore[part] : 0;
}

GeocodeState& gcd_state() {
  static GeocodeState s;
  return s;
}

namespace {

// Each city file is looked for once per run; false (app_status 767) when it is not there.
bool find_file(bool& searched, char* path, const char* name) {
  if (!searched) {
    searched = true;
    if (app_find_on_path(name, path, kCityPathLength + 1) == 0) path[0] = '\0';
  }
  if (path[0] == '\0') {
    app_status() = kMsgCityFileMissing;
    return false;
  }
  return true;
}

// Reads the first record of the file at `path` whose key begins with the `length` bytes of
// `key` into `record` (`size` bytes). 1 one city, 2 a further record shares the key as a prefix
// (774), 0 none or the file unreadable (767). The stored key goes on past the given one when
// its byte one past the key is set: only then can another city share the beginning.
int lookup(const char* path, const char* key, int length, std::size_t key_size, unsigned char* record,
           std::size_t size) {
  KeyedFile* f = kf_open(path, kKfReadOnly);
  if (f == nullptr) {
    app_status() = kMsgCityFileMissing;
    return 0;
  }
  int result = 0;
  // A stored record longer than the layout is refused rather than read past.
  if (kf_seek(f, key, length, length) > 0 && kf_copy_current(f, record, size) >= static_cast<int>(size)) {
    result = 1;
    if (static_cast<std::size_t>(length) + 1 < key_size && record[length + 1] != '\0') {
      std::vector<unsigned char> next(size);
      std::memcpy(next.data(), key, static_cast<std::size_t>(length));  // the prefix to match
      if (kf_next(f, next.data(), next.size(), length) > 0) {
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

// The index file a city record names, with ".IDX": one to eight DOS name characters (blank
// padding trimmed), since it is put into a path beside the Kart map files. Anything else ("..\X",
// "C:X", an empty or over-long name) is a damaged record: 767, as an unreadable one.
bool index_file_name(const char* field, std::size_t size, std::string& out) {
  std::size_t n = strnlen(field, size);
  while (n > 0 && field[n - 1] == ' ') --n;
  const std::string name(field, n);
  if (name.find('.') != std::string::npos || !dos::is_valid_83(name)) {
    app_status() = kMsgCityFileMissing;
    return false;
  }
  out = name + ".IDX";
  return true;
}

}  // namespace

int gcd_city_lookup(std::string& index_file, const char* key, float& longitude, float& latitude) {
  const std::size_t length = key ? strnlen(key, sizeof CityRecord::key - 1) : 0;
  if (length < 2) return 0;
  GeocodeState& g = gcd_state();
  if (!find_file(g.city_searched, g.city_path, kCityFileName)) return 0;
  unsigned char record[sizeof(CityRecord)] = {};
  const int result = lookup(g.city_path, key, static_cast<int>(length), sizeof CityRecord::key, record, sizeof record);
  if (result > 0) {
    CityRecord c;
    std::memcpy(&c, record, sizeof c);
    if (!index_file_name(c.index_file, sizeof c.index_file, index_file)) return 0;
    longitude = c.longitude;
    latitude = c.latitude;
  }
  return result;
}

int gcd_city_index_lookup(std::string& index_file, char* key) {
  std::size_t length = key ? strnlen(key, sizeof CityIndexRecord::key - 1) : 0;
  if (length < 2) return 0;
  GeocodeState& g = gcd_state();
  if (!find_file(g.index_searched, g.index_path, kCityIndexFileName)) return 0;
  gcd_remove_blanks(key);
  length = strnlen(key, sizeof CityIndexRecord::key - 1);
  if (length == 0) {
    app_status() = kMsgCityFileMissing;
    return 0;
  }
  unsigned char record[sizeof(CityIndexRecord)] = {};
  const int result = lookup(g.index_path, key, static_cast<int>(length), sizeof CityIndexRecord::key, record,
                            sizeof record);
  if (result > 0) {
    CityIndexRecord c;
    std::memcpy(&c, record, sizeof c);
    if (!index_file_name(c.index_file, sizeof c.index_file, index_file)) return 0;
  }
  return result;
}
