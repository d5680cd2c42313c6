/*
 * Turns map positions into fixed-width text keys, reads the keyed-file records stored under them
 * and hands them to a caller's visitor. A view is converted from world units to arc-seconds and
 * stepped through cell by cell, and each cell's key goes to one shared reader that decides when to
 * stop. The same code opens and closes the area files and the boundary file held in the shared map
 * state; a null file simply yields no records. The city lookup stands apart and shares only the
 * message hook.
 */
#include "mapview/kvl_files.h"

#include <cmath>
#include <cstring>
#include <string>

#include "geocode/gcd_city.h"
#include "mapview/map_graphics.h"
#include "process/app_path.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"

namespace {

// Writes `value` as `width` zero-padded decimal digits. Coordinates far outside the earth (a
// damaged view) keep the key's width: only the low digits are written.
void digits(char* out, std::int64_t value, int width) {
  if (value < 0) value = -value;
  // Fills from the right, so surplus high digits drop off: 1234 with width 2 gives "34".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// s raised to the next multiple of `size` above it; an exact multiple moves up too.
std::int64_t raise(std::int64_t s, std::int64_t size) { return s + size - s % size; }

void show(int number) {
  if (auto f = map_state().hooks.show_message) f(number);
}

bool stop_requested() {
  // Polling comes first so that a break raised by the input just polled counts at once.
  if (auto poll = map_state().hooks.poll_input) poll();
  return app_break_flag() != 0;
}

// Reads every record whose first `match` key bytes equal those of `key`, in key order.
// false when the walk is to end (break, visitor, damaged file).
bool read_records(KeyedFile* f, const char* key, int match, const MapCellVisitor& visit, bool poll = true) {
  // One buffer serves the whole walk and the next read overwrites it, so a visitor must copy what
  // it wants to keep.
  std::uint8_t buffer[kCellRecordBuffer];
  std::memcpy(buffer, key, static_cast<std::size_t>(match));
  std::int16_t length = kf_seek(f, buffer, match, match);
  if (length > 0) length = kf_copy_current(f, buffer, sizeof buffer);
  for (;;) {
    if (length == 0) return true;
    if (length < 0) {
      // A record too long for the buffer is passed over; a damaged file ends the walk.
      if (kf_error_state(f) != 0) return false;
      // After a good read the buffer begins with the prefix because the record does; here it is
      // put back before the buffer goes to the next read.
      std::memcpy(buffer, key, static_cast<std::size_t>(match));
    } else {
      if (poll && stop_requested()) return false;
      if (!visit(buffer, length)) return false;
    }
    length = kf_next(f, buffer, sizeof buffer, match);
  }
}

}  // namespace

void map_to_arc_seconds(std::int32_t coordinate, std::int32_t& seconds) {
  // 9/25 is 3600/10000, the seconds in one world unit: 418800 (41.88 degrees) gives 150768. The
  // product is formed in 64 bits because nine times a large coordinate overflows 32.
  seconds = static_cast<std::int32_t>(std::int64_t{coordinate} * 9 / 25);
}

void map_street_cell_key(std::int32_t latitude_s, std::int32_t longitude_s, char key[kCellKeyLength]) {
  std::int64_t lat = latitude_s, lon = longitude_s;
  const bool south = lat < 0;
  if (south) lat = -lat;
  // The key names the upper edge of the cell: 150768 is raised to 150840, which is 41 degrees 54
  // minutes, so the digits are 4154.
  lat = raise(lat, kStreetCellSeconds);
  if (lon < 0) lon = 720000 - lon;  // east: 720000 plus its magnitude
  lon = raise(lon, kStreetCellSeconds);
  key[0] = kCellStreet;
  digits(key + 1, lat / 3600, 2);
  digits(key + 3, lat % 3600 / 60, 2);
  digits(key + 5, lon / 3600, 3);
  digits(key + 8, lon % 3600 / 60, 2);
  // Adding 17 turns '0' into 'A' and '1' into 'B', so a southern cell does not share its key with
  // the northern cell of equal magnitude.
  if (south) key[1] = static_cast<char>(key[1] + 17);
}

void map_highway_cell_key(std::int32_t latitude_s, std::int32_t longitude_s, char key[kCellKeyLength]) {
  std::int64_t lat = latitude_s, lon = longitude_s;
  const bool south = lat < 0;
  if (south) lat = -lat;
  if (lon < 0) lon = 259200 - lon;  // east: 259200 plus its magnitude
  key[0] = kCellHighway;
  digits(key + 1, lat / 3600 + 1, 2);
  digits(key + 3, lon / 3600 + 1, 3);
  std::memcpy(key + 6, "0000", 4);
  if (south) key[1] = static_cast<char>(key[1] + 17);
}

void map_cell_key_of(char kind, std::int32_t latitude, std::int32_t longitude, char key[kCellKeyLength]) {
  std::int32_t lat_s = 0, lon_s = 0;
  map_to_arc_seconds(latitude, lat_s);
  map_to_arc_seconds(longitude, lon_s);
  if (kind == kCellHighway) {
    map_highway_cell_key(lat_s, lon_s, key);
  } else {
    map_street_cell_key(lat_s, lon_s, key);
    key[0] = kind;
  }
}

int map_walk_cells(KeyedFile* file, char kind, const ViewExtent& view, const MapCellVisitor& visit, bool poll) {
  if (file == nullptr) return 0;
  const std::int32_t size = kind == kCellHighway ? kHighwayCellSeconds : kStreetCellSeconds;
  std::int32_t lat0 = 0, lat1 = 0, lon0 = 0, lon1 = 0;
  map_to_arc_seconds(view.y_min, lat0);
  map_to_arc_seconds(view.y_max, lat1);
  map_to_arc_seconds(view.x_min, lon0);
  map_to_arc_seconds(view.x_max, lon1);
  // The end lies past the maximum so that an unaligned start still reaches its cell: from 100 to
  // 200 with size 180 the end is 360, and the steps 100 and 280 fall in the cells ending at 180
  // and 360. Some starts read one more row or column than the view needs.
  const std::int64_t lat_end = std::int64_t{lat1} - lat1 % size + size;
  const std::int64_t lon_end = std::int64_t{lon1} - lon1 % size + size;
  char key[kCellKeyLength];
  for (std::int64_t y = lat0; y <= lat_end; y += size) {
    for (std::int64_t x = lon0; x <= lon_end; x += size) {
      if (poll && stop_requested()) return 1;
      if (kind == kCellHighway) {
        map_highway_cell_key(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), key);
      } else {
        map_street_cell_key(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), key);
        key[0] = kind;
      }
      if (!read_records(file, key, kCellKeyLength, visit, poll)) return 1;
    }
  }
  return 0;
}

int map_read_records(KeyedFile* file, const char* key, int match, const MapCellVisitor& visit) {
  if (file == nullptr || match < 1 || match > kCellKeyLength) return 0;
  return read_records(file, key, match, visit, false) ? 0 : 1;
}

int map_walk_major_cities(KeyedFile* file, const MapCellVisitor& visit) {
  if (file == nullptr) return 0;
  const char key[1] = {kMajorCity};
  return read_records(file, key, 1, visit, false) ? 0 : 1;
}

KvlFiles& map_kvl_files() { return map_state().kvl; }

bool map_code_valid(const char* codes, int index) {
  if (codes == nullptr || index < 0 || index >= kKvlSlots) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return letter(codes[2 * index]) && letter(codes[2 * index + 1]);
}

void map_setup_codes(const char* codes, std::uint8_t* record) {
  if (codes != nullptr) {
    std::memset(record, 0, kMapSetupSize);
    std::memcpy(record + 1, codes, kMapSetupCodes);
    return;
  }
  const int got = map_setup_record(record, 'r');
  if (got <= 0) {
    if (got < 0) show(kMsgSetupUnreadable);
    std::memset(record, 0, kMapSetupSize);
    app_status() = 0;
  }
}

KeyedFile* map_open_library(const char* file_name) {
  std::string path;
  if (app_find_on_path(file_name, path) == 0) return nullptr;
  return kf_open(path, kKfReadOnly);
}

void map_open_kvl_files(const char* codes, KeyedFile** slots, char op) {
  // Closing first, whatever `op` is, keeps a reopened table from leaking files. On entry each slot
  // must be null or hold an open file.
  for (int i = 0; i < kKvlSlots; ++i) {
    if (slots[i] != nullptr) kf_close(slots[i]);
    slots[i] = nullptr;
  }
  if (op != 'o') return;
  if (grenv::word(env_state().grenv, grenv::kDataSource) != 0) return;  // Kart map data
  std::uint8_t record[kMapSetupSize];
  map_setup_codes(codes, record);
  const char* list = reinterpret_cast<const char*>(record + 1);
  for (int i = 0; i < kKvlSlots; ++i) {
    // A damaged or hand-edited setup record loses only the code that is not two letters.
    if (!map_code_valid(list, i)) continue;
    char name[8] = {list[2 * i], list[2 * i + 1]};
    std::memcpy(name + 2, kKvlExtension, sizeof kKvlExtension);
    // A file that is not found leaves null here, and later files keep the index of their own code,
    // so users of the table must test each slot.
    slots[i] = map_open_library(name);
  }
}

void map_open_boundaries() {
  KvlFiles& k = map_kvl_files();
  map_open_kvl_files(nullptr, k.slots, 'o');
  if (k.boundary != nullptr) kf_close(k.boundary);
  k.boundary = map_open_library(kBoundaryFileName);
}

void map_close_map_files() {
  KvlFiles& k = map_kvl_files();
  map_open_kvl_files(nullptr, k.slots, 'c');
  if (k.boundary != nullptr) kf_close(k.boundary);
  k.boundary = nullptr;
}

int map_city_position(const char* city, const char* state, std::int32_t& latitude, std::int32_t& longitude) {
  char key[30] = {};
  // Both arguments are fixed-width fields, read without looking for a terminator: `city` needs 20
  // readable bytes. After the trimming below, "AD" and a blank-padded "ENCAMP" form the key
  // "ADENCAMP".
  std::memcpy(key, state, 2);
  std::memcpy(key + 2, city, 20);
  int n = 22;
  while (n > 0 && (key[n - 1] == ' ' || key[n - 1] == '\0')) key[--n] = '\0';
  std::string index_file;
  float lon = 0, lat = 0;
  if (gcd_city_lookup(index_file, key, lon, lat) < 1) {
    show(kMsgCityNotFound);
    return 0;
  }
  auto world = [](double degrees) {
    // The range is tested in double because casting a value outside 32 bits is undefined. The test
    // is negated so that NaN, which fails both comparisons, gives 0 too. 42.5625 becomes 425625.
    const double v = std::trunc(degrees * 10000.0);
    if (!(v > -2147483647.0 && v < 2147483647.0)) return std::int32_t{0};  // NaN or not on earth
    return static_cast<std::int32_t>(v);
  };
  latitude = world(lat);
  longitude = world(-static_cast<double>(lon));  // the file counts west negative
  return 1;
}
