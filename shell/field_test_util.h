// Shared pieces of the field tests: a fixture that puts the field settings and the clock in a
// known state, blank-padded field texts, and a kilometre geometry for grid references that
// follows the desk's distance and point-offset formulas with a cosine from the C library.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <numbers>
#include <ctime>
#include <optional>
#include <string>

#include "platform/dos/dos_clock.h"
#include "shell/field_format.h"

namespace fieldtest {

// Takes the calendar month as 1 to 12 and the full year; the tm fields want the month from 0 and
// the year from 1900. A tm_isdst of -1 leaves mktime to decide whether daylight saving applies on
// that date.
inline std::time_t local_time(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// `text` blank-padded (or cut) to `width` characters.
inline std::string field(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Cosine times 10000, for a latitude in ten-thousandths of a degree: 600000 is 60 degrees and
// gives 5000. The sign is dropped, so both hemispheres scale alike.
inline std::int16_t cosine_scale(std::int32_t latitude) {
  const double degrees = std::abs(latitude) / 10000.0;
  return static_cast<std::int16_t>(std::lround(10000.0 * std::cos(degrees * std::numbers::pi / 180.0)));
}

// Square root rounded to the nearest whole number. The floating-point estimate may be off by a
// little, so the two loops first settle r as the floor: 6 gives 2 and 7 gives 3.
inline std::int64_t isqrt(std::int64_t v) {
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return (v - r * r) <= ((r + 1) * (r + 1) - v) ? r : r + 1;
}

inline std::uint16_t km_distance(std::int32_t lon1, std::int32_t lat1, std::int32_t lon2,
                                 std::int32_t lat2) {
  const std::int64_t f = 89829, e = 4001;
  const std::int64_t dlat = std::min<std::int64_t>(std::llabs(std::int64_t{lat1} - lat2), 500000);
  const std::int64_t dlon = std::min<std::int64_t>(std::llabs(std::int64_t{lon1} - lon2), 600000);
  // Tenths of a kilometre: one degree, 10000, gives 1111. With y capped here at 26000 and x below
  // at 36000, the root stays under 44408 and fits 16 bits.
  const std::int64_t y = std::min<std::int64_t>((dlat * e + 18000) / 36000, 26000);
  const std::int64_t s = cosine_scale(static_cast<std::int32_t>((std::int64_t{lat1} + lat2) >> 1));
  // From 20 degrees apart the cosine loses its last digit and the result is a multiple of ten.
  // With s at 5000, 199999 gives 11132 but 200000 gives 11130.
  std::int64_t x = dlon < 200000 ? (dlon * s + f / 2) / f : (f / 2 + dlon * (s / 10)) / f * 10;
  x = std::min<std::int64_t>(x, 36000);
  return static_cast<std::uint16_t>(isqrt(x * x + y * y));
}

// The last offset call, so tests can see what the parser asked for.
struct OffsetCall {
  std::int32_t lon = 0, lat = 0, packed = 0;
  int count = 0;
};
inline OffsetCall& last_offset() {
  static OffsetCall call;
  return call;
}

inline void km_offset(std::int32_t lon, std::int32_t lat, std::int32_t packed, std::int32_t* out_lon,
                      std::int32_t* out_lat) {
  OffsetCall& c = last_offset();
  c.lon = lon;
  c.lat = lat;
  c.packed = packed;
  ++c.count;
  // The low half holds east and the high half north, both signed tenths of a kilometre: 0xFFF60014
  // means 20 east and 10 south. Longitude grows westward, so going east subtracts.
  const std::int64_t east = static_cast<std::int16_t>(static_cast<std::uint32_t>(packed) & 0xFFFF);
  const std::int64_t north = static_cast<std::int16_t>(static_cast<std::uint32_t>(packed) >> 16);
  const std::int64_t new_lat = lat + north * 36000 / 4001;
  const std::int64_t w = cosine_scale(static_cast<std::int32_t>((lat + new_lat) >> 1));
  *out_lat = static_cast<std::int32_t>(new_lat);
  *out_lon = static_cast<std::int32_t>(lon - east * 89829 / w);
}

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fld_settings() = FieldSettings{};
    last_offset() = OffsetCall{};
    set_today(2026, 3, 15);
  }
  // The clock and the settings outlive a single test, so both go back here, or tests outside this
  // fixture would inherit them.
  void TearDown() override {
    dos::set_fixed_time(std::nullopt);
    fld_settings() = FieldSettings{};
  }
  static void set_today(int y, int mo, int d, int h = 10, int mi = 20, int s = 30) {
    dos::set_fixed_time(local_time(y, mo, d, h, mi, s));
    fld_forget_today();
  }
  // SetUp clears the settings before each test, so a test that needs grid references has to call
  // this itself.
  static void use_grid() {
    fld_settings().edition_letter = 'U';
    fld_settings().grid.distance = km_distance;
    fld_settings().grid.offset_point = km_offset;
  }
};

}  // namespace fieldtest
