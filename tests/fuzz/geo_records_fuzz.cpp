// The input is the data of one street record of a geocoding index: its header, coordinate,
// code and address streams are decoded as the searches decode them. The input is copied into a
// buffer of exactly its size so that a read past it is caught.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geocode/geo_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  GeoSegmentRecord rec;
  if (!geoDecodeRecordHeader(bytes.data(), bytes.size(), &rec)) return 0;
  std::int32_t out[kGeoArrayCapacity];
  const std::int32_t points = rec.points();
  for (std::int32_t first = 0; first < points && first < 400; first += kGeoArrayCapacity - 1)
    for (int axis = 0; axis < 2; ++axis) {
      int n = geoRecordPoints(rec, first, kGeoArrayCapacity, axis, out);
      if (n > kGeoArrayCapacity) std::abort();
    }
  std::int32_t a, b;
  for (std::int32_t s = 0; s < points && s < 64; ++s) {
    for (int field : {kGeoFieldCity, kGeoFieldZip, kGeoFieldState}) geoRecordCodes(rec, s, field, &a, &b);
    for (int field : {kGeoFieldPrefix, kGeoFieldSuffix}) geoRecordCode(rec, s, field, &a);
  }
  GeoRangeList ranges;
  geoRangesHolding(rec, 1234, 0, &ranges);
  if (ranges.stored() > kGeoArrayCapacity) std::abort();
  geoMergeRanges(&ranges);
  geoRangesHolding(rec, 7, 50, &ranges);
  geoRangesTouching(rec, 0, points, &ranges);
  geoMergeRanges(&ranges);
  return 0;
}
