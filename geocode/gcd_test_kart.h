// A small Kart geocoding index for the tests of the desk's geocoding: N MAIN ST in SPRINGFIELD,
// IL 12345 from 1 to 2 degrees east at 42.5 north (even numbers 1200-1298 on the first side,
// odd 1201-1299 on the second), crossed half-way by WASHINGTONIAN ST, and two short streets
// "CAFÉ ST" (Latin-1) and "CAF ST".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geocode/geo_writer.h"

namespace gcd_testing {

// One degree in the geocoder's units (360 / 2^32 degree).
inline constexpr std::int32_t kDegree = 11930465;

inline GeoWriterSegment kart_segment(const std::string& prefix, const std::string& suffix) {
  GeoWriterSegment s;
  s.prefix = prefix;
  s.suffix = suffix;
  s.city[0] = s.city[1] = "SPRINGFIELD";
  s.zip[0] = s.zip[1] = "12345";
  s.state[0] = s.state[1] = "IL";
  return s;
}

inline GeoWriterPass kart_pass(std::uint16_t sides, std::uint8_t mode, std::vector<std::int32_t> numbers) {
  GeoWriterPass p;
  p.sides = sides;
  p.mode = mode;
  p.numbers = std::move(numbers);
  return p;
}

inline void write_kart_town(const std::string& path) {
  GeoIndexWriter w;
  const std::int32_t y = 85 * kDegree / 2;
  GeoWriterRecord main;
  main.x = {kDegree, kDegree * 3 / 2, 2 * kDegree};
  main.y = {y, y, y};
  main.segments = {kart_segment("N", "ST")};
  main.passes = {kart_pass(0x4000, 1, {1200, 1250, 1300}), kart_pass(0x8000, 8, {1201, 1251, 1301})};
  w.add_record("MAIN", main);
  GeoWriterRecord cross;
  cross.x = {kDegree * 3 / 2, kDegree * 3 / 2};
  cross.y = {y - 1000, y};
  cross.segments = {kart_segment("", "ST")};
  cross.passes = {kart_pass(0xC000, 6, {1, 101})};
  w.add_record("WASHINGTONIAN", cross);
  for (const char* name : {"CAF\xC9", "CAF"}) {
    GeoWriterRecord r;
    r.x = {0, 100};
    r.y = {y + 5000, y + 5000};
    r.segments = {kart_segment("", "ST")};
    r.passes = {kart_pass(0xC000, 6, {1, 99})};
    w.add_record(name, r);
  }
  std::string error;
  EXPECT_TRUE(w.write(path, &error)) << error;
}

}  // namespace gcd_testing
